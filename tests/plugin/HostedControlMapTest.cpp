// A control map file heard through the built instrument in our test host:
// a controller mapped to the cutoff darkens and brightens a held chord, and
// its glide takes the same number of engine blocks whatever the host's
// block size.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ControlMapFiles.h"
#include "tests/support/TestDataFolder.h"
#include "tools/testhost/VstHostedPlugin.h"

namespace {

using lumo::host::AudioChannels;
using lumo::host::HostSettings;
using lumo::host::VstHostedPlugin;

constexpr int kCutOff = 26;
constexpr int kFilterEnvelopeAmount = 28;
constexpr int kEngineBlock = 44;
constexpr std::int64_t kBlocksFromZeroToOne = 939;

class HostedControlMap : public ::testing::Test {
 protected:
  void SetUp() override {
    lumo::testing::writeBytes(
        data.file("control").getChildFile("Filter.xml"),
        lumo::testing::controlMapXml("Filter", 0, lumo::testing::controllerXml(74, kCutOff)));
  }
  static void start(VstHostedPlugin& host) {
    ASSERT_TRUE(host.load(LUMO_INSTRUMENT_PLUGIN)) << host.error();
    host.open();
  }

  lumo::testing::TestDataFolder data;
};

// A stretch of one channel.
struct Window {
  const std::vector<float>& samples;
  std::size_t from, to;

  double rms() const {
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from));
  }
  // How much the signal changes from sample to sample: the treble.
  double treble() const {
    double sum = 0.0;
    for (std::size_t i = from + 1; i < to; ++i) {
      const double d = double(samples[i]) - double(samples[i - 1]);
      sum += d * d;
    }
    return std::sqrt(sum / double(to - from - 1));
  }
  // Treble for the level: how bright the sound is, however loud.
  double brightness() const { return treble() / rms(); }
};

TEST_F(HostedControlMap, AControllerRampDarkensThenBrightensTheSound) {
  VstHostedPlugin host;
  start(host);
  constexpr std::int64_t kSecond = 44100;
  host.setParameter(kCutOff, 0.5f);
  host.setParameter(kFilterEnvelopeAmount, 0.0f);  // the cutoff alone shapes the sound
  for (int note : {48, 55, 60}) host.scheduleMidi(0, 0x90, std::uint8_t(note), 100);
  // At 0.5 s the controller drops to 0; from 2 s to 3 s it rises to 127.
  host.scheduleMidi(kSecond / 2, 0xB0, 74, 0);
  for (int value = 0; value <= 127; ++value)
    host.scheduleMidi(2 * kSecond + value * kSecond / 128, 0xB0, 74, std::uint8_t(value));
  AudioChannels out;
  host.render(4 * kSecond, out);

  const auto& left = out[0];
  const auto window = [&](double from, double to) {
    return Window{left, std::size_t(from * kSecond), std::size_t(to * kSecond)};
  };
  const Window before = window(0.3, 0.5);
  const Window dark = window(1.7, 2.0);
  const Window bright = window(3.7, 4.0);
  ASSERT_GT(before.rms(), 0.01) << "the chord sounds";
  EXPECT_LT(dark.treble(), before.treble() * 0.05) << "the controller at 0 closes the filter";
  // While the controller rises the sound brightens step by step.
  double previous = 0.0;
  for (double t = 2.2; t < 3.0; t += 0.2) {
    const double brightness = window(t, t + 0.2).brightness();
    EXPECT_GT(brightness, previous) << "at " << t << " s";
    previous = brightness;
  }
  EXPECT_GT(bright.brightness(), before.brightness() * 2.0) << "at 127 the filter stands wide open";
  EXPECT_FLOAT_EQ(host.getParameter(kCutOff), 1.0f);
}

TEST_F(HostedControlMap, TheGlideTakesTheSameBlocksForEveryHostBlockSize) {
  for (int blockSize : {32, 44, 512}) {
    SCOPED_TRACE(blockSize);
    HostSettings settings;
    settings.blockSize = blockSize;
    VstHostedPlugin host(settings);
    start(host);
    host.setParameter(kCutOff, 0.0f);
    host.scheduleMidi(0, 0xB0, 74, 127);
    // The engine renders a block whenever its output runs dry: after F
    // frames it has rendered ceil(F / 44) blocks, each after one glide step.
    AudioChannels out;
    std::int64_t firstAtTarget = -1;
    while (host.framesRendered() < (kBlocksFromZeroToOne + 40) * kEngineBlock) {
      host.render(blockSize, out);
      const std::int64_t blocks = (host.framesRendered() + kEngineBlock - 1) / kEngineBlock;
      const float cutoff = host.getParameter(kCutOff);
      if (blocks < kBlocksFromZeroToOne)
        ASSERT_LT(cutoff, 1.0f) << "after " << blocks << " blocks";
      else if (firstAtTarget < 0 && cutoff == 1.0f)
        firstAtTarget = blocks;
    }
    EXPECT_GE(firstAtTarget, kBlocksFromZeroToOne);
    EXPECT_LT(firstAtTarget, kBlocksFromZeroToOne + (blockSize + kEngineBlock - 1) / kEngineBlock + 1)
        << "on the target in the host block that renders the 939th engine block";
  }
}

}  // namespace
