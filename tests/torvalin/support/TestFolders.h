#pragma once
// A fresh home, data root and plug-in paths for one test: HOME, LUMO_DATA_DIR,
// VST_PATH and VST3_PATH point into a unique temporary folder (restored and
// removed at the end), so neither the wrapper nor the hosted plug-ins touch
// the user's files, and the wrapper finds exactly the plug-in folder the test
// names.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <unistd.h>

namespace torvalin_test {

namespace fs = std::filesystem;

class TestFolders {
public:
  // vstPath, vst3Path: the values of VST_PATH and VST3_PATH ("" leaves one unset).
  explicit TestFolders(const std::string& vstPath = "", const std::string& vst3Path = "") {
    std::string pattern = (fs::temp_directory_path() / "torvalin-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) mRoot = pattern;
    fs::create_directories(home() / ".config");
    fs::create_directories(dataRoot());
    for (const char* name : {"HOME", "LUMO_DATA_DIR", "VST_PATH", "VST3_PATH", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      const char* value = std::getenv(name);
      mSaved[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    ::setenv("HOME", home().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home() / ".config").c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("LUMO_DATA_DIR", dataRoot().c_str(), 1);
    for (const auto& [name, value] : {std::pair<const char*, const std::string&>{"VST_PATH", vstPath},
                                      std::pair<const char*, const std::string&>{"VST3_PATH", vst3Path}}) {
      if (value.empty())
        ::unsetenv(name);
      else
        ::setenv(name, value.c_str(), 1);
    }
  }

  ~TestFolders() {
    for (const auto& [name, value] : mSaved) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    std::error_code ignored;
    fs::remove_all(mRoot, ignored);
  }

  TestFolders(const TestFolders&) = delete;
  TestFolders& operator=(const TestFolders&) = delete;

  fs::path root() const { return mRoot; }
  fs::path home() const { return mRoot / "home"; }
  fs::path dataRoot() const { return mRoot / "data"; }
  // Where the wrapper's log files go.
  fs::path logFolder() const { return dataRoot() / "logs"; }

  void writeFile(const fs::path& path, const std::string& text) const {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  void writeLogConf(const std::string& text) const { writeFile(dataRoot() / "log.conf", text); }

  static std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

private:
  fs::path mRoot;
  std::map<std::string, std::optional<std::string>> mSaved;
};

}  // namespace torvalin_test
