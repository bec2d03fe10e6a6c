#pragma once
// Creates the host object for the build's plug-in kind: "vst" hosts a VST 2.4
// plug-in, "vst3" a VST 3 module (a ".vst3" bundle folder).

#include "torvalin/src/IFakeHost.h"

#include <memory>
#include <string>

// The plug-in file's extension for a kind ("so" for "vst", else the kind itself).
std::string PluginFileExtension(const std::string& kind);

// Null for a kind without a host class.
std::unique_ptr<IFakeHost> CreateFakeHost(const std::string& kind, AAX_CEffectParameters* owner,
                                          const std::string& path);
