#pragma once
// Binding a VST 2.4 plug-in file at run time, and the bring-up checks that
// exercise a freshly opened plug-in when the log asks for them ("bundle" at
// debug): they write its properties into the log (category "init") and push
// five silent buffers through it, leaving it suspended.

#include "platform/vst2/VstInterface.h"
#include "torvalin/src/vst2/CDynamicLibrary.h"

#include <memory>
#include <string>

using VstPluginEntryProc = AEffect* (*)(audioMasterCallback);

// Puts a new library into the slot (releasing the old), loads the path and
// answers its entry point: "VSTPluginMain", else "main", else "main_macho";
// null when it does not load or exports none of them.
VstPluginEntryProc LoadPluginEntry(std::unique_ptr<CDynamicLibrary>& slot, const std::string& path);

bool CheckPlatform();
void RunInitChecks(CDynamicLibrary* library, AEffect* effect);
void CheckEffectProperties(AEffect* effect);
void CheckEffectProcessing(AEffect* effect);
