// State chunks a host sets one after another while notes play: a chunk sets
// the whole sound, its motion curves included, and nothing of the chunk
// before (a curve, a track's output, a voice, a glide) lasts into it. Each
// sound is compared with itself played alone, in a fresh instance, with the
// same notes.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plugin/LumoBrakV.h"
#include "plugin/model/ProgramRecord.h"
#include "tests/support/MidiEventList.h"
#include "tests/support/NonFiniteValues.h"
#include "tests/support/PluginFixture.h"

using namespace lumo::plugin;

namespace {

constexpr int kBlock = 128;

class ChunkSequence : public lumo::testing::PluginTest {
 protected:
  static ProgramRecord defaultSound() {
    ProgramRecord r;
    std::memset(&r, 0, sizeof r);
    r.setDefaults();
    return r;
  }
  // The motion recorder on, curve 1 routed to `destination` (0 oscillator
  // 1's pitch, 2 its level in the mixer).
  static ProgramRecord curveRoutedTo(float destination) {
    ProgramRecord r = defaultSound();
    r.motionRecorderOn = 1.0f;
    r.curves[0].destination = destination;
    return r;
  }

  static std::unique_ptr<LumoBrakV> started() {
    auto plugin = make();
    plugin->setSampleRate(44100.0f);
    plugin->setBlockSize(kBlock);
    plugin->resume();
    peakOf(*plugin, kBlock);  // the engine takes what construction handed over
    return plugin;
  }
  // The peak of both channels over `frames` frames.
  static float peakOf(LumoBrakV& plugin, int frames) {
    float left[kBlock], right[kBlock];
    float peak = 0.0f;
    for (int done = 0; done < frames; done += kBlock) {
      float* outs[2] = {left, right};
      plugin.processReplacing(nullptr, outs, kBlock);
      for (int i = 0; i < kBlock; ++i)
        peak = std::isfinite(left[i]) && std::isfinite(right[i])
                   ? std::max({peak, std::fabs(left[i]), std::fabs(right[i])})
                   : std::numeric_limits<float>::infinity();
    }
    return peak;
  }
  // A chord, keys held from before let go first.
  static void playNotes(LumoBrakV& plugin) {
    lumo::testing::MidiEventList notes;
    notes.add(0, 0x80, 48, 0);
    notes.add(0, 0x80, 60, 0);
    notes.add(0, 0x90, 48, 100);
    notes.add(0, 0x90, 60, 100);
    plugin.processEvents(notes.get());
  }
  static void set(LumoBrakV& plugin, ProgramRecord record) {
    ASSERT_EQ(plugin.setChunk(&record, VstInt32(sizeof record), false), 0);
  }
  // The peak of a sound alone in a fresh instance, over `frames` frames of its notes.
  static float aloneOf(const ProgramRecord& record, int frames) {
    auto plugin = started();
    set(*plugin, record);
    playNotes(*plugin);
    return peakOf(*plugin, frames);
  }
};

// A first curve point far out of range played into oscillator 1's pitch;
// then the default sound, ten seconds of silence, and a sound that records
// curve 1 routed to oscillator 1's level. The track's output of the first
// sound used to stay (a recording track writes none) and raise that level
// by 10^2.2 as soon as a key went down: +28 dBFS where the sound alone
// peaks near 0.2.
TEST_F(ChunkSequence, ATracksOutputEndsWithTheChunkThatPlayedIt) {
  ProgramRecord playing = curveRoutedTo(0.0f);
  playing.curves[0].points[0] = 2.73e10f;
  ProgramRecord recording = curveRoutedTo(2.0f);
  recording.curves[0].recordArm = 1.0f;
  const int frames = 8192;

  auto plugin = started();
  set(*plugin, playing);
  playNotes(*plugin);
  peakOf(*plugin, 1024);  // still between the first two points
  set(*plugin, defaultSound());
  EXPECT_EQ(peakOf(*plugin, 441000), 0.0f) << "ten seconds of silence";
  set(*plugin, recording);
  playNotes(*plugin);
  const float peak = peakOf(*plugin, frames);

  const float louder = std::max(aloneOf(recording, frames), aloneOf(defaultSound(), frames));
  ASSERT_GT(louder, 0.01f);
  EXPECT_LE(peak, 2.0f * louder);
}

// A curve point holds what the curve editor draws, -1..1 (the recorder
// writes less: a value less one half). A chunk's points are held to it: a
// point of 100 sounds as a point of 1 does, not 10^2 times louder into
// oscillator 1's level.
TEST_F(ChunkSequence, ACurvePointIsHeldToTheRangeTheEditorDraws) {
  struct Case {
    float given, held;
  };
  using lumo::testing::kInf;
  const Case cases[] = {{100.0f, 1.0f},  {-100.0f, -1.0f}, {0.4f, 0.4f},  {-1.0f, -1.0f},
                        {kInf, 0.0f},    {-kInf, 0.0f},    {lumo::testing::kNaN, 0.0f}};
  auto plugin = started();
  for (const Case& c : cases) {
    ProgramRecord record = curveRoutedTo(2.0f);
    record.curves[0].points[0] = c.given;
    record.curves[3].points[383] = c.given;
    set(*plugin, record);
    EXPECT_EQ(plugin->currentRecord()->curves[0].points[0], c.held) << c.given;
    EXPECT_EQ(plugin->currentRecord()->curves[3].points[383], c.held) << c.given;
  }

  ProgramRecord pointOf100 = curveRoutedTo(2.0f);
  pointOf100.curves[0].points[0] = 100.0f;
  ProgramRecord pointOf1 = curveRoutedTo(2.0f);
  pointOf1.curves[0].points[0] = 1.0f;
  const float heard = aloneOf(pointOf100, 8192);
  EXPECT_NEAR(heard, aloneOf(pointOf1, 8192), 1e-3f * heard);
}

// A recording pass the audio thread could not hand to the record (another
// thread owned it) belongs to the sound it was made for. A chunk set after
// it, whose curve is the one the pass began from (no data), keeps its own
// curve: the pass used to land in it at the next callback.
TEST_F(ChunkSequence, ARecordingOfTheSoundBeforeNeverReachesTheNextChunk) {
  ProgramRecord recording = curveRoutedTo(2.0f);
  recording.curves[0].recordArm = 1.0f;
  auto plugin = started();
  set(*plugin, recording);
  playNotes(*plugin);
  peakOf(*plugin, kBlock);  // the key press starts the pass
  plugin->setParameter(CUT_OFF, 0.8f);  // the parameter it records
  {
    std::atomic<bool> owned{false}, rendered{false};
    std::thread owner([&] {
      const RecordLock record = plugin->liveProgram().lockRecord();
      owned = true;
      while (!rendered) std::this_thread::yield();
    });
    while (!owned) std::this_thread::yield();
    peakOf(*plugin, 8192);  // about four points recorded, none handed over
    rendered = true;
    owner.join();
  }
  ProgramRecord next = curveRoutedTo(2.0f);
  set(*plugin, next);
  peakOf(*plugin, 4 * kBlock);
  EXPECT_FALSE(plugin->currentRecord()->curveHasData(0));
}

// What runs free carries no sound into the next chunk either: an LFO that
// raises oscillator 1's level 10^2 times at the top of its slow sine starts
// a chunk set a quarter period into the same sound at the bottom of it
// again, as it does in a fresh instance.
TEST_F(ChunkSequence, AChunkSetDuringPlaybackStartsAsInAFreshInstance) {
  ProgramRecord swelling = defaultSound();
  swelling.modulationMatrixOpen = 1.0f;
  swelling.modulation[0] = {2.0f, 8.0f, 1.0f};  // the LFO into oscillator 1's level, fully
  swelling.lfoRate = 0.2f;                      // 0.25 Hz
  swelling.lfoWaveExt = 0.0f;                   // sine
  const int frames = 2048;

  auto plugin = started();
  set(*plugin, swelling);
  playNotes(*plugin);
  peakOf(*plugin, 44032);  // a quarter period: the top of the sine
  set(*plugin, swelling);
  playNotes(*plugin);
  const float peak = peakOf(*plugin, frames);

  const float alone = aloneOf(swelling, frames);
  ASSERT_GT(alone, 0.01f);
  EXPECT_NEAR(peak, alone, 0.1f * alone);
}

// A sound of scrambled bytes (every value held to its range): an amplifier
// that holds its notes at full decay, a filter at its lowest cutoff and full
// emphasis opened by a short contour. Its first note's onset depends on the
// cutoff each voice starts from, and its release on the hold; a note played
// before the chunk left both behind (the cutoff of its end, a release switch
// change still on its way), so the same chunk set again sounded at less than
// half its level and released at once. Its first note peaks at 1.6 to 1.8
// (NewSoundTest.cpp: struck in the block of the chunk or later).
TEST_F(ChunkSequence, AChunkSetAgainAfterANotePlaysItAsAFreshInstanceDoes) {
  std::ifstream file(LUMO_PLUGIN_FIXTURES "/scrambled_sound.chunk", std::ios::binary);
  std::vector<char> chunk{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_EQ(chunk.size(), sizeof(ProgramRecord));
  constexpr int kHostBlock = 512;
  auto plugin = make();
  plugin->setSampleRate(44100.0f);
  plugin->setBlockSize(kHostBlock);
  plugin->resume();
  const auto peakOfBlocks = [&](int blocks) {
    float left[kHostBlock], right[kHostBlock];
    float peak = 0.0f;
    for (int block = 0; block < blocks; ++block) {
      float* outs[2] = {left, right};
      plugin->processReplacing(nullptr, outs, kHostBlock);
      for (int i = 0; i < kHostBlock; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    }
    return peak;
  };
  const auto key = [&](bool down) {
    lumo::testing::MidiEventList note;
    note.add(0, down ? 0x90 : 0x80, 60, down ? 100 : 0);
    plugin->processEvents(note.get());
  };
  struct Heard {
    float onset, held;  // the first three blocks; blocks 20 to 39 after the key's release
  };
  std::vector<Heard> heard;
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(plugin->setChunk(chunk.data(), VstInt32(chunk.size()), false), 0);
    key(true);
    const float onset = peakOfBlocks(3);
    key(false);
    peakOfBlocks(20);
    heard.push_back({onset, peakOfBlocks(20)});
  }
  EXPECT_NEAR(heard[0].onset, 1.7f, 0.15f * 1.7f) << "in a fresh instance";
  for (int round = 1; round < 3; ++round) {
    SCOPED_TRACE("set again, time " + std::to_string(round));
    EXPECT_NEAR(heard[round].onset, heard[0].onset, 0.15f * heard[0].onset);
    EXPECT_NEAR(heard[round].held, heard[0].held, 0.15f * heard[0].held);
  }
  // The amplifier at full decay holds the released note: still sounding.
  EXPECT_GT(heard[0].held, 0.1f);
}

}  // namespace
