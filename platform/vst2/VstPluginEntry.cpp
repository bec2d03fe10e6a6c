// The exported entry of a VST 2.4 plug-in shared object. Hosts look for
// "VSTPluginMain" and older ones for "main": both names lead to the same
// function. This file is compiled into each plug-in module (never into a
// library an executable links, where a symbol "main" would clash).

#include "platform/vst2/VstPluginEntry.h"

#define LUMO_VST_EXPORT __attribute__((visibility("default")))

extern "C" {
LUMO_VST_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster);
// The C++ front end reserves the name main; the assembler label gives the
// symbol that name without declaring ::main.
LUMO_VST_EXPORT AEffect* lumoVstLegacyMain(audioMasterCallback audioMaster) __asm__("main");
}

AEffect* VSTPluginMain(audioMasterCallback audioMaster) {
  if (audioMaster == nullptr) return nullptr;
  try {
    AudioEffect* effect = createEffectInstance(audioMaster);
    return effect != nullptr ? effect->getAeffect() : nullptr;
  } catch (...) {
    // Nothing may unwind into the host; a failed construction is no effect.
    return nullptr;
  }
}

AEffect* lumoVstLegacyMain(audioMasterCallback audioMaster) { return VSTPluginMain(audioMaster); }
