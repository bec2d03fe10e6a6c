// A plug-in shared object exports its two entry points and nothing else:
// hidden symbols keep copies of the object (and of its static libraries)
// apart and let the host unload it.

#include "tools/testhost/VstHostedPlugin.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

namespace {

// Names of the defined dynamic symbols, without those the linker adds to
// every shared object.
std::set<std::string> exportedSymbols(const std::string& path, bool& ok) {
  const std::string command = "nm -D --defined-only '" + path + "' 2>/dev/null";
  std::set<std::string> names;
  FILE* pipe = ::popen(command.c_str(), "r");
  ok = pipe != nullptr;
  if (pipe == nullptr) return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream fields(line);
    std::string address;
    std::string type;
    std::string name;
    if (!(fields >> address >> type >> name)) continue;
    static const std::set<std::string> linkerDefined = {"_init", "_fini", "_edata", "_end", "__bss_start"};
    if (linkerDefined.count(name) == 0) names.insert(name);
  }
  ok = ::pclose(pipe) == 0;
  return names;
}

void expectOnlyEntryPoints(const std::string& path) {
  bool ok = false;
  const std::set<std::string> names = exportedSymbols(path, ok);
  if (!ok) GTEST_SKIP() << "nm could not read " << path;
  EXPECT_EQ(names, (std::set<std::string>{"VSTPluginMain", "main"})) << path;
}

TEST(PluginExports, ProbePluginExportsOnlyItsEntryPoints) { expectOnlyEntryPoints(LUMO_PROBE_PLUGIN); }

TEST(PluginExports, InstrumentExportsOnlyItsEntryPoints) {
#ifdef LUMO_INSTRUMENT_PLUGIN
  expectOnlyEntryPoints(LUMO_INSTRUMENT_PLUGIN);
#else
  GTEST_SKIP() << "the instrument plug-in is not part of this build";
#endif
}

// Two rounds of load, render, close: after each close the object must be
// gone from the process (a symbol the loader cannot unload would pin it).
void expectUnloadedAfterClose(const std::string& path) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    lumo::host::VstHostedPlugin host;
    ASSERT_TRUE(host.load(path)) << host.error();
    host.open();
    lumo::host::AudioChannels out;
    host.render(2048, out);
    host.close();
    void* still = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still, nullptr) << path << " stays loaded after close";
    if (still != nullptr) ::dlclose(still);
  }
}

TEST(PluginUnload, ProbePluginUnloadsOnClose) { expectUnloadedAfterClose(LUMO_PROBE_PLUGIN); }

TEST(PluginUnload, InstrumentUnloadsOnClose) {
#ifdef LUMO_INSTRUMENT_PLUGIN
  namespace fs = std::filesystem;
  // The instrument creates its data folder: keep it away from the real one.
  const fs::path data = fs::temp_directory_path() / ("lumo-unload-data-" + std::to_string(::getpid()));
  fs::create_directories(data);
  ::setenv("LUMO_DATA_DIR", data.c_str(), 1);
  expectUnloadedAfterClose(LUMO_INSTRUMENT_PLUGIN);
  std::error_code ignored;
  fs::remove_all(data, ignored);
#else
  GTEST_SKIP() << "the instrument plug-in is not part of this build";
#endif
}

}  // namespace
