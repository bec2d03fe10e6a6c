// The factory the VST entry points call for every new plug-in slot.

#include "plugin/LumoBrakV.h"
#include "platform/vst2/VstPluginEntry.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
  // A host that does not answer the version query gets nothing.
  if (audioMaster == nullptr || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  auto* plugin = new LumoBrakV(audioMaster);
  if (plugin->constructionFailed()) {
    delete plugin;
    return nullptr;
  }
  return plugin;
}
