// A plug-in shared object exports its two entry points and nothing else:
// hidden symbols keep copies of the object (and of its static libraries)
// apart and let the host unload it.

#include <gtest/gtest.h>

#include <cstdio>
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

}  // namespace
