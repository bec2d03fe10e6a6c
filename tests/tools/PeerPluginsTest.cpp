// Third-party VST 2.4 instruments that Debian ships, driven by our host as
// real peers of the binary interface: one exports VSTPluginMain, the other
// only main. Each renders a note that must come out audible and finite.

#include "tools/testhost/AudioStats.h"
#include "tools/testhost/VstHostedPlugin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <unistd.h>

// GCC tells of AddressSanitizer by a macro, clang by a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define PEERS_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PEERS_UNDER_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

namespace fs = std::filesystem;
using lumo::host::AudioChannels;
using lumo::host::VstHostedPlugin;

// Peers write their settings under HOME (and open a data folder there):
// give this test process a fresh one before anything is loaded.
class TemporaryHome {
public:
  TemporaryHome() {
    std::string pattern = (fs::temp_directory_path() / "lumo-peer-home-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    fs::create_directories(path_ / ".local" / "share");
    fs::create_directories(path_ / ".config");
    ::setenv("HOME", path_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (path_ / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (path_ / ".local" / "share").c_str(), 1);
  }
  ~TemporaryHome() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }

private:
  fs::path path_;
};

struct Peer {
  const char* path;
  const char* entry;  // the entry point it exports
};

void PrintTo(const Peer& peer, std::ostream* os) { *os << peer.path; }

class PeerPlugin : public ::testing::TestWithParam<Peer> {};

TEST_P(PeerPlugin, RendersANoteAndClosesCleanly) {
  const Peer peer = GetParam();
  if (!fs::exists(peer.path))
    GTEST_SKIP() << peer.path << " is not installed (scripts/install-deps.sh installs amsynth and zynaddsubfx-vst)";
  TemporaryHome home;

  lumo::host::HostSettings settings;
#ifdef PEERS_UNDER_ADDRESS_SANITIZER
  // The peers leave allocations behind; kept mapped, the leak checker can
  // attribute them to their module (and the suppression list skip them).
  settings.keepLibraryMapped = true;
#endif
  VstHostedPlugin host(settings);
  ASSERT_TRUE(host.load(peer.path)) << host.error();
  EXPECT_EQ(host.entryName(), peer.entry);
  const auto outputs = static_cast<std::size_t>(host.effect()->numOutputs);
  EXPECT_GE(outputs, 1u);
  EXPECT_FALSE(host.effectName().empty() && host.productString().empty());
  host.open();

  const auto rate = static_cast<std::int64_t>(host.settings().sampleRate);
  host.scheduleMidi(100, 0x90, 60, 110);
  host.scheduleMidi(rate * 6 / 10, 0x80, 60, 64);
  AudioChannels out;
  host.prepareOutput(rate, out);
  ASSERT_EQ(out.size(), outputs);
  std::vector<const float*> prepared;
  for (const auto& channel : out) prepared.push_back(channel.data());
  host.render(rate, out);
  host.close();

  ASSERT_EQ(out.size(), outputs);
  for (std::size_t c = 0; c < outputs; ++c) EXPECT_EQ(out[c].data(), prepared[c]) << "the render reallocated";
  double loudest = 0.0;
  for (const auto& channel : out) {
    ASSERT_EQ(channel.size(), static_cast<std::size_t>(rate));
    const auto stats = lumo::host::measure(channel);
    EXPECT_EQ(stats.nonFinite, 0);
    EXPECT_LE(stats.peak, 4.0) << "implausibly loud";
    loudest = std::max(loudest, stats.peak);
  }
  EXPECT_GT(loudest, 1e-3) << "the note is silent";
  EXPECT_FALSE(host.isLoaded());
}

INSTANTIATE_TEST_SUITE_P(Debian, PeerPlugin,
                         ::testing::Values(Peer{"/usr/lib/vst/amsynth_vst.so", "VSTPluginMain"},
                                           Peer{"/usr/lib/vst/ZynAddSubFX.so", "main"}),
                         [](const ::testing::TestParamInfo<Peer>& info) {
                           return std::string(info.param.entry) == "main" ? "ZynAddSubFX" : "amsynth";
                         });

}  // namespace
