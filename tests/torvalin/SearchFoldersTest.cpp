// Where the wrapper looks for the hosted plug-in and for "log.conf": the
// fixed plug-in folders and the data root, never the current directory.

#include "tests/torvalin/support/ProbeFixture.h"

#include <unistd.h>

namespace {

using namespace torvalin_test;

class SearchFolders : public ::testing::Test {
protected:
  // Switches to a fresh work folder, so the current directory holds a probe and a log.conf that
  // the wrapper must ignore. TearDown returns to the saved directory.
  void SetUp() override {
    ASSERT_TRUE(probe.loaded());
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    previous = cwd;
    work = folders.root() / "work";
    fs::create_directories(work / "relative");
    ASSERT_EQ(::chdir(work.c_str()), 0);
  }
  void TearDown() override { (void)::chdir(previous.c_str()); }

  // The probe under the instrument's name in a folder.
  void placeProbe(const fs::path& folder) const {
    fs::create_directories(folder);
    fs::create_symlink(TORVALIN_PROBE_PLUGIN, folder / "Lumo V2.so");
  }

  // Loads the wrapper anew on each call, so each count reflects the folders as they are at that
  // moment. Zero means no instance was created.
  std::size_t parametersOfAnInstance() {
    LoadedWrapper wrapper(TORVALIN_MODULE);
    auto effect = wrapper.instance();
    return effect ? effect->parameterIDs().size() : 0;
  }

  TestFolders folders;
  ProbeLibrary probe{TORVALIN_PROBE_PLUGIN};
  std::string previous;
  fs::path work;
};

TEST_F(SearchFolders, ThePluginIsFoundOnlyInPluginFolders) {
  placeProbe(work);
  placeProbe(work / "relative");
  ::setenv("VST_PATH", "relative", 1);
  // One parameter means only the bypass, so no plug-in was found.
  EXPECT_EQ(parametersOfAnInstance(), 1u) << "neither the current directory nor a relative VST_PATH entry";

  placeProbe(folders.home() / ".vst");
  // Five parameters are the bypass plus the probe's four.
  EXPECT_EQ(parametersOfAnInstance(), 5u) << "~/.vst is a plug-in folder";
}

TEST_F(SearchFolders, LogConfIsReadFromTheDataRootNotTheCurrentDirectory) {
  folders.writeFile(work / "log.conf", "OutputFile " + (folders.logFolder() / "from-cwd.log").string() +
                                           "\nfakehost debug\n");
  parametersOfAnInstance();
  EXPECT_FALSE(fs::exists(folders.logFolder() / "from-cwd.log"));

  folders.writeLogConf("OutputFile " + (folders.logFolder() / "from-root.log").string() + "\nfakehost debug\n");
  parametersOfAnInstance();
  // The log from the data root carries the wrapper's "VST file not found" message, since no
  // plug-in folder it searched held the probe.
  EXPECT_NE(TestFolders::readFile(folders.logFolder() / "from-root.log").find("VST file not found on"),
            std::string::npos);
}

}  // namespace
