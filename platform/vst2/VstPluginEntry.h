#pragma once
// The factory every plug-in shared object defines: creates the plug-in object
// for one host slot, or answers null when it cannot (the host then gets no
// effect). VstPluginEntry.cpp calls it from the exported entry points.

#include "platform/vst2/AudioEffect.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster);
