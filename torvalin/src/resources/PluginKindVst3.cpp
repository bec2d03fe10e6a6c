// A build that hosts a VST 3 module (".vst3" bundle) in the instrument's place.
#include "torvalin/src/resources/ProductConstants.h"

const char* const Corvane::kPluginKind = "vst3";
