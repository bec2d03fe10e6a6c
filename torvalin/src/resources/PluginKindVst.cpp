// The product hosts the instrument as a VST 2.4 plug-in.
#include "torvalin/src/resources/ProductConstants.h"

const char* const Corvane::kPluginKind = "vst";
