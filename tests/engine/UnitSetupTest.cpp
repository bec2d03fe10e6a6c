// Every unit that allocates per-block buffers sets up with the same rules:
// a block of 1..4096 samples (the mixer 2..4096) and a history of 0..4096
// (the LFO and the rows at least 1); anything else is refused before any
// allocation, and a usable setup after a refused one succeeds.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/units/amplifier/OutputAmp.h"
#include "engine/units/envelope/EnvelopeGenerator.h"
#include "engine/units/filter/LadderFilter.h"
#include "engine/units/lfo/Lfo.h"
#include "engine/units/mixer/SourceMixer.h"
#include "engine/units/motion/MotionRecorderTrack.h"
#include "engine/units/noise/NoiseGenerator.h"
#include "engine/units/rows/ModulationRows.h"

namespace {

// Sets the unit up from a record with this block and history; init's result.
using SetUp = std::function<int(int block, int history)>;

template <class Record>
Record geometry(int block, int history) {
  Record r{};
  r.voiceCount = 32;
  r.blockLength = block;
  r.historyLength = history;
  return r;
}

struct UnitCase {
  std::string name;
  SetUp setUp;
  int minBlock = 1;
  int minHistory = 0;
  bool takesHistory = true;
};

TEST(UnitSetup, UnusableBlocksAndHistoriesAreRefusedAndUsableOnesTaken) {
  CEnvelopeGenerator envelope;
  CSourceMixer mixer;
  CNoiseGenerator noise;
  COutputAmp amplifier;
  CLadderFilter filter;
  CLfo lfo;
  CModulationRows rows;
  CMotionRecorderTrack track(0, nullptr);
  const std::vector<UnitCase> units = {
      {"envelope", [&](int n, int h) { return envelope.init(geometry<EnvelopeMessage>(n, h), CEnvelopeGenerator::kMsgVoiceCount, 44100); }},
      {"mixer", [&](int n, int h) { return mixer.init(geometry<MixerMessage>(n, h), CSourceMixer::kMsgVoiceCount, 44100); }, 2},
      {"noise", [&](int n, int h) { return noise.init(geometry<NoiseMessage>(n, h), CNoiseGenerator::kMsgSetup, 44100); }},
      {"amplifier", [&](int n, int h) { return amplifier.init(geometry<AmpMessage>(n, h), COutputAmp::kMsgSetup, 44100); }},
      {"filter", [&](int n, int h) { return filter.init(geometry<FilterMessage>(n, h), 44100); }},
      {"lfo", [&](int n, int h) { return lfo.init(geometry<LfoMessage>(n, h), CLfo::kSetupFromMessage, 44100); }, 1, 1},
      {"rows", [&](int n, int h) { return rows.init(geometry<RowMessage>(n, h), CModulationRows::kSetupFromMessage, 44100); }, 1, 1},
      // The track keeps a history of its own.
      {"motion track", [&](int n, int) { return track.init(n); }, 1, 0, false},
  };
  for (const UnitCase& unit : units) {
    SCOPED_TRACE(unit.name);
    EXPECT_EQ(unit.setUp(unit.minBlock - 1, 9), 1);
    EXPECT_EQ(unit.setUp(-44, 9), 1);
    EXPECT_EQ(unit.setUp(4097, 9), 1);
    if (unit.takesHistory) {
      EXPECT_EQ(unit.setUp(44, unit.minHistory - 1), 1);
      EXPECT_EQ(unit.setUp(44, 4097), 1);
    }
    EXPECT_EQ(unit.setUp(unit.minBlock, unit.minHistory), 0);
    EXPECT_EQ(unit.setUp(4096, 4096), 0);
    EXPECT_EQ(unit.setUp(44, 9), 0);
  }
}

}  // namespace
