/*
 * Maps the build's plug-in kind to its host class and its file extension; any other kind gets no
 * host.
 */
#include "torvalin/src/FakeHostFactory.h"

#include "torvalin/src/vst2/CFakeHostVST2.h"
#include "torvalin/src/vst3/CFakeHostVST3.h"

// For example, "vst3" gives "vst3".
std::string PluginFileExtension(const std::string& kind) { return kind == "vst" ? "so" : kind; }

std::unique_ptr<IFakeHost> CreateFakeHost(const std::string& kind, AAX_CEffectParameters* owner,
                                          const std::string& path) {
  if (kind == "vst") return std::make_unique<CFakeHostVST2>(owner, path);
  if (kind == "vst3") return std::make_unique<torvalin::vst3::CFakeHostVST3>(owner, path);
  return nullptr;
}
