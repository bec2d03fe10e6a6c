#pragma once
// The effect description the host reads before any instance exists: name,
// category, the two creation procedures, the algorithm context's fields, the
// audio and MIDI topology and the identifying properties.

#include "platform/aax/AAX_IDescriptors.h"

AAX_Result Torvalin_GetPlugInDescription(AAX_IEffectDescriptor* effect);
AAX_Result Torvalin_DescribeAlgorithmComponent(AAX_IComponentDescriptor* component);
