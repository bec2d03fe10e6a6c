// A third-party VST 2.4 instrument (Debian's amsynth) in the place of the
// instrument: the product wrapper refuses it by its vendor and closes it; a
// wrapper built to accept any plug-in plays it.

#include "tests/torvalin/support/LoadedWrapper.h"
#include "tests/torvalin/support/TestFolders.h"
#include "tools/testhost/AudioStats.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

using namespace torvalin_test;
using lumo::host::AudioChannels;

constexpr const char* kPeer = "/usr/lib/vst/amsynth_vst.so";

class PeerInstrument : public ::testing::Test {
protected:
  void SetUp() override {
    if (!fs::exists(kPeer)) GTEST_SKIP() << kPeer << " is not installed (scripts/install-deps.sh installs amsynth)";
    // The peer, under the name the wrapper looks for, in the only plug-in folder.
    fs::create_directories(pluginFolder());
    fs::create_symlink(kPeer, pluginFolder() / "Lumo V2.so");
    ::setenv("VST_PATH", pluginFolder().c_str(), 1);
    // The peer leaves allocations behind; kept mapped after the wrapper
    // releases it, the leak checker can attribute them to their module (and
    // the suppression list skip them).
    ::dlopen(kPeer, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  }
  fs::path pluginFolder() const { return folders.root() / "vst"; }

  TestFolders folders;
};

TEST_F(PeerInstrument, IsRefusedByVendorInTheProduct) {
  LoadedWrapper wrapper(TORVALIN_MODULE);
  auto effect = wrapper.instance();
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->parameterIDs(), std::vector<std::string>{kBypassID});
  AudioChannels out;
  effect->render(512, out);  // no plug-in: nothing is processed, nothing breaks
  EXPECT_EQ(out[0], std::vector<float>(512, 0.0f));
}

TEST_F(PeerInstrument, PlaysInAWrapperThatAcceptsAnyPlugin) {
  LoadedWrapper wrapper(TORVALIN_ANYVENDOR_MODULE);
  auto effect = wrapper.instance();
  ASSERT_NE(effect, nullptr);
  EXPECT_GT(effect->parameterIDs().size(), 1u) << "the peer's parameters are mirrored";
  effect->scheduleMidi({{0, {0x90, 60, 110}}});
  AudioChannels out;
  effect->render(22050, out);
  for (int c = 0; c < 2; ++c) {
    const lumo::host::ChannelStats stats = lumo::host::measure(out[c]);
    EXPECT_EQ(stats.nonFinite, 0);
    EXPECT_GT(stats.peak, 0.001) << "channel " << c << " sounds";
  }
}

}  // namespace
