#pragma once
// The wrapper's search folders, built once per module load.
//
// Resource folders ("log.conf"), in this order: the wrapper module's own
// folder, its "resources" subfolder, the data root, the data root's
// "resources" subfolder.
//
// Plug-in folders (the hosted plug-in file), the Linux conventions of the
// build's plug-in kind in this order: for VST 2.4 every absolute folder of
// $VST_PATH (colon-separated), ~/.vst, /usr/local/lib/vst, /usr/lib/vst; for
// VST 3 every absolute folder of $VST3_PATH, ~/.vst3, /usr/local/lib/vst3,
// /usr/lib/vst3.
//
// Neither list holds the current directory or a relative folder: a file
// found there could change what the wrapper loads or where it writes. The
// relative entries of the path variable are kept aside, so that the wrapper
// can tell a user it ignored them.

#include "torvalin/src/resources/CSingleton.h"

#include <string>
#include <vector>

namespace Corvane {

class Resources : public CSingleton<Resources> {
public:
  // Builds both lists; false (resource folders left empty) when the module's
  // own path is unknown.
  bool Init();
  // The first readable regular file name in the resource folders.
  bool FindFile(const std::string& name, std::string& found);

  const std::vector<std::string>& Folders() const { return mFolders; }
  const std::vector<std::string>& PluginFolders() const { return mPluginFolders; }
  // The entries of the path variable that were not absolute folders, as written.
  const std::vector<std::string>& IgnoredPluginEntries() const { return mIgnoredPluginEntries; }
  // "VST_PATH", or "VST3_PATH" in a build of kind "vst3".
  static const char* PluginPathVariable();

  // The plug-in folders of the current environment (each ends with "/").
  static std::vector<std::string> VstPluginFolders();
  static std::vector<std::string> Vst3PluginFolders();

private:
  friend class CSingleton<Resources>;
  Resources() = default;

  std::vector<std::string> mFolders;        // each ends with "/"
  std::vector<std::string> mPluginFolders;  // each ends with "/"
  std::vector<std::string> mIgnoredPluginEntries;
};

}  // namespace Corvane
