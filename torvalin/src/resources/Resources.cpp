/*
 * Builds the wrapper's resource and plug-in search folders from the environment, the module's own
 * location and the data root, and finds files in them. Init fills the three member lists. FindFile
 * calls Init itself while the resource list is empty, then returns the first readable regular file
 * in folder order. AddFolder is the single gate for both lists: it drops relative entries, appends
 * "/" and skips duplicates, so every stored folder is absolute and unique.
 */
#include "torvalin/src/resources/Resources.h"

#include "torvalin/src/log/CLog.h"
#include "torvalin/src/resources/DataRoot.h"
#include "torvalin/src/resources/PathHelpers.h"
#include "torvalin/src/resources/ProductConstants.h"

#include <algorithm>
#include <cstdlib>

namespace Corvane {

namespace {

constexpr const char* kCategory = "description";

bool IsAbsolute(const std::string& folder) { return !folder.empty() && folder.front() == '/'; }

void AddFolder(std::vector<std::string>& folders, std::string folder) {
  if (!IsAbsolute(folder)) return;  // relative folders depend on the current directory
  // Example: "/usr/lib/vst" and "/usr/lib/vst/" both become "/usr/lib/vst/" and are stored once.
  if (folder.back() != '/') folder += '/';
  if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
}

std::vector<std::string> EntriesOf(const char* variable) {
  std::vector<std::string> entries;
  // Empty entries vanish: "a::/b" yields "a" and "/b". An unset variable yields nothing.
  if (const char* path = std::getenv(variable); path != nullptr) SplitString(path, ":", entries);
  return entries;
}

// The absolute folders of a path variable, then ~/.<name>, /usr/local/lib/<name>, /usr/lib/<name>.
std::vector<std::string> PluginFoldersOf(const char* variable, const std::string& name) {
  std::vector<std::string> folders;
  for (const auto& entry : EntriesOf(variable)) AddFolder(folders, entry);
  AddFolder(folders, GetHomeFolder() + "/." + name);
  AddFolder(folders, "/usr/local/lib/" + name);
  AddFolder(folders, "/usr/lib/" + name);
  return folders;
}

std::vector<std::string> RelativeEntriesOf(const char* variable) {
  std::vector<std::string> relative;
  for (const auto& entry : EntriesOf(variable))
    if (!IsAbsolute(entry)) relative.push_back(entry);
  return relative;
}

}  // namespace

std::vector<std::string> Resources::VstPluginFolders() { return PluginFoldersOf("VST_PATH", "vst"); }

std::vector<std::string> Resources::Vst3PluginFolders() { return PluginFoldersOf("VST3_PATH", "vst3"); }

const char* Resources::PluginPathVariable() { return std::string(kPluginKind) == "vst3" ? "VST3_PATH" : "VST_PATH"; }

bool Resources::Init() {
  // The plug-in lists are set before the module check, so they are filled even when Init returns
  // false.
  mPluginFolders = std::string(kPluginKind) == "vst3" ? Vst3PluginFolders() : VstPluginFolders();
  mIgnoredPluginEntries = RelativeEntriesOf(PluginPathVariable());
  for (const auto& folder : mPluginFolders) LogInfo(kCategory, "[CONF] Plug-in folder : ", folder);
  for (const auto& entry : mIgnoredPluginEntries)
    LogWarning(kCategory, "[CONF] Not an absolute folder, ignored : ", PluginPathVariable(), " entry ", entry);
  const std::string root = GetDataRoot();
  LogInfo(kCategory, "[CONF] Data Path : ", root);
  const std::string module = GetModulePath();
  LogNotice(kCategory, "[CONF] GetDyLibFullPath filename:", module);
  // mFolders is left as it was; while it is empty, each FindFile call retries Init.
  if (module.empty()) {
    LogNotice(kCategory, "[CONF] DyLibFullPath not found - Path : ", module);
    return false;
  }
  LogNotice(kCategory, "[CONF] productname:", RemoveExtension(GetFileName(module)));
  const std::string dir = GetDirectoryPath(module) + "/";
  LogNotice(kCategory, "[CONF] Get Current Binary Folder absolute path:", dir);
  LogNotice(kCategory, "[CONF] Get Program Data Product Absolute path:", root + "/");

  // The order sets precedence in FindFile: a file beside the module wins over one in the data
  // root.
  std::vector<std::string> folders;
  AddFolder(folders, dir);
  AddFolder(folders, dir + "resources/");
  AddFolder(folders, root + "/");
  AddFolder(folders, root + "/resources/");
  mFolders = folders;
  return true;
}

bool Resources::FindFile(const std::string& name, std::string& found) {
  // If Init fails, the loop below runs zero times and the warning lists no candidates.
  if (mFolders.empty()) Init();
  std::string tried;
  for (const auto& folder : mFolders) {
    const std::string candidate = folder + name;
    if (IsReadableRegularFile(candidate)) {
      found = candidate;
      LogInfo(kCategory, "[CONF] File found on ", candidate);
      return true;
    }
    tried += candidate + "\n";
  }
  LogWarning(kCategory, "[CONF] File not found on ", tried);
  return false;
}

}  // namespace Corvane
