// MIDI the host sends while a sound it set on its audio thread is still to
// land: kept, and played once the sound is in place as it would have
// played without the wait. Every message that ends notes ends them however
// many came with it; a note keeps its length; a note-on dated past its
// block is dropped and a MIDI clock re-sends no setting of the sound before;
// the latest of two chunks lands; a note released once the sound is in
// place ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"
#include "presets/LibraryLock.h"
#include "tests/plugin/AudioThreadSoundFixture.h"
#include "tests/plugin/RenderingHost.h"
#include "tests/support/MidiEventList.h"

using namespace lumo::plugin;
using lumo::testing::HostCalls;
using lumo::testing::MidiEventList;
using lumo::testing::SoundCardPace;

namespace {

using namespace lumo::testing::audio_thread_sound;

// A saw held at full level, let go quickly.
const std::vector<std::pair<int, float>> kHeldSaw = {{LEVEL_OSC1, 1.0f},        {LEVEL_OSC2, 0.0f},
                                                     {LEVEL_OSC3, 0.0f},        {LEVEL_NOISE, 0.0f},
                                                     {VOLUME, 0.8f},            {CUT_OFF, 0.8f},
                                                     {LEVEL_SUSTAIN_VCA, 1.0f}, {TEMPS_ATTAQUE_VCA, 0.0f},
                                                     {TEMPS_DECAY_VCA, 0.0f}};

float loudestIn(const std::vector<float>& sound, std::size_t from = 0) {
  float peak = 0.0f;
  for (std::size_t i = from; i < sound.size(); ++i) peak = std::max(peak, std::fabs(sound[i]));
  return peak;
}

// Frames from the first to the last left-channel sample above a tenth of
// the render's peak (a stereo render in blocks of `block`).
int soundingSpan(const std::vector<float>& stereo, VstInt32 block) {
  const float threshold = 0.1f * loudestIn(stereo);
  int first = -1, last = -1;
  for (std::size_t i = 0; i < stereo.size(); ++i) {
    const std::size_t inBlock = i % (2 * std::size_t(block));
    if (inBlock >= std::size_t(block) || std::fabs(stereo[i]) <= threshold) continue;
    const int frame = int(i / (2 * std::size_t(block)) * std::size_t(block) + inBlock);
    if (first < 0) first = frame;
    last = frame;
  }
  return first < 0 ? 0 : last - first + 1;
}

class KeptMidi : public AudioThreadSound {
 protected:
  // Runs `calls` on the host's audio thread, real-time scheduled; false
  // (and nothing run) where the system refuses that.
  bool onARealTimeThread(const std::function<void()>& calls) {
    if (!realTime) {
      std::printf("[ NOTE ] the system refuses real-time scheduling: a plain thread renders offline\n");
      return false;
    }
    std::thread([&] {
      lumo::testing::scheduleInRealTime();
      calls();
    }).join();
    return true;
  }
};

// Keys held, then in one call a crowd of messages and what ends the keys:
// their note-offs, all notes off or all sound off. With no new sound, and
// while a program the host set on its audio thread is still to land (the
// record another thread's); the crowd is controllers (more than the list
// kept for a sound holds) or notes struck and let go (more than the note
// queue and the engine take in a block). Every key ends.
TEST_F(KeptMidi, EveryMessageThatEndsNotesEndsThemHoweverManyCameWithIt) {
  const std::vector<unsigned char> saw = chunkWith(kHeldSaw);
  ASSERT_FALSE(saw.empty());
  const unsigned char keys[] = {48, 60, 72};
  struct Ender {
    const char* what;
    std::function<void(MidiEventList&)> add;
  };
  const Ender enders[] = {
      {"their note-offs", [&](MidiEventList& events) {
         for (unsigned char key : keys) events.add(20, 0x80, key, 0);
       }},
      {"all notes off", [](MidiEventList& events) { events.add(20, 0xB0, 123, 0); }},
      {"all sound off", [](MidiEventList& events) { events.add(20, 0xB0, 120, 0); }},
  };
  struct Crowd {
    const char* what;
    std::function<void(MidiEventList&)> add;
  };
  const Crowd crowds[] = {
      {"300 controllers", [](MidiEventList& events) {
         for (int i = 0; i < 300; ++i) events.add(10, 0xB0, 74, static_cast<unsigned char>(i % 128));
       }},
      {"150 other notes struck and let go", [](MidiEventList& events) {
         for (int i = 0; i < 150; ++i) {
           events.add(10, 0x90, static_cast<unsigned char>(80 + i % 40), 90);
           events.add(10, 0x80, static_cast<unsigned char>(80 + i % 40), 0);
         }
       }},
  };
  for (const bool awaited : {false, true})
    for (const Crowd& crowd : crowds)
      for (const Ender& ender : enders) {
        SCOPED_TRACE(std::string(awaited ? "a program set on the audio thread still to land" : "no new sound") +
                     ", " + crowd.what + ", " + ender.what);
        auto plugin = started();
        ASSERT_NE(plugin, nullptr);
        const HostCalls host(*plugin);
        host.setChunk(saw);
        float held = 0.0f;
        const auto calls = [&] {
          MidiEventList strike;
          for (unsigned char key : keys) strike.add(0, 0x90, key, 100);
          host.effect->dispatcher(host.effect, effProcessEvents, 0, 0, strike.get(), 0.0f);
          std::vector<float> sound;
          for (int block = 0; block < 10; ++block) host.render(kSoundBlock, &sound);
          held = loudestIn(sound);
          std::optional<RecordHolder> holder;
          if (awaited) {
            holder.emplace(*plugin);
            host.setProgram(0);
          }
          MidiEventList events;
          crowd.add(events);
          ender.add(events);
          host.effect->dispatcher(host.effect, effProcessEvents, 0, 0, events.get(), 0.0f);
          for (int block = 0; block < 3; ++block) host.render(kSoundBlock);
          holder.reset();
          waitFor([&] { return plugin->waitForPresetWorker(0); });
          for (int block = 0; block < 100; ++block) host.render(kSoundBlock);
        };
        if (!awaited)
          calls();
        else if (!onARealTimeThread(calls))
          continue;
        ASSERT_GT(held, 0.05f) << "the keys sounded";
        EXPECT_EQ(plugin->engine().heldCount(), 0) << "keys still held";
        std::vector<float> last;
        host.render(kSoundBlock, &last);
        EXPECT_LT(loudestIn(last), 0.01f * held) << "still sounding";
      }
}

// A note of 9 ms (432 frames) struck and released in the 512-frame block of
// a chunk set on the audio thread, the host's blocks paced as by a sound
// card: it sounds as long and as loud as the same note a while after the
// chunk (it used to be struck and released at one frame, and never heard).
TEST_F(KeptMidi, AKeptNoteKeepsItsLength) {
  constexpr VstInt32 kBlock = 512;
  const std::vector<unsigned char> saw = chunkWith(kHeldSaw);
  ASSERT_FALSE(saw.empty());
  const auto render = [&](int blocksBetween) {
    std::vector<float> sound;
    auto plugin = started(kBlock);
    if (plugin == nullptr) return sound;
    const HostCalls host(*plugin);
    onARealTimeThread([&] {
      SoundCardPace pace(kSoundRate);
      host.render(kBlock);
      pace.played(kBlock);
      host.setChunk(saw);
      for (int block = 0; block < blocksBetween; ++block) {
        host.render(kBlock);
        pace.played(kBlock);
      }
      MidiEventList note;
      note.add(0, 0x90, 60, 100);
      note.add(432, 0x80, 60, 0);
      host.effect->dispatcher(host.effect, effProcessEvents, 0, 0, note.get(), 0.0f);
      for (int block = 0; block < 20; ++block) {
        host.render(kBlock, &sound);
        pace.played(kBlock);
      }
    });
    return sound;
  };
  if (!realTime) GTEST_SKIP() << "the system refuses real-time scheduling";
  const std::vector<float> later = render(5);
  ASSERT_GT(loudestIn(later), 0.05f);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::vector<float> kept = render(0);
    EXPECT_NEAR(loudestIn(kept), loudestIn(later), 0.25f * loudestIn(later));
    // Within an engine block (44 frames) either way.
    EXPECT_NEAR(soundingSpan(kept, kBlock), soundingSpan(later, kBlock), 44.0);
    std::printf("[ figures  ] a 9 ms note kept behind a chunk: peak %.3f, sounding %d frames (%d a while after)\n",
                double(loudestIn(kept)), soundingSpan(kept, kBlock), soundingSpan(later, kBlock));
  }
}

// A note-on dated past the end of its block is dropped; one in it sounds:
// while a chunk set on the audio thread is still to land as without it.
TEST_F(KeptMidi, ANoteOnDatedPastItsBlockIsDroppedWhetherASoundIsAwaitedOrNot) {
  const std::vector<unsigned char> saw = chunkWith(kHeldSaw);
  ASSERT_FALSE(saw.empty());
  struct Case {
    const char* what;
    int frame;
    bool heard;
  };
  const Case cases[] = {{"in the block", 60, true}, {"past its end", kSoundBlock + 472, false}};
  for (const bool awaited : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(awaited ? "behind a chunk still to land" : "no new sound") + ", " + c.what);
      auto plugin = started();
      ASSERT_NE(plugin, nullptr);
      const HostCalls host(*plugin);
      if (!awaited) host.setChunk(saw);
      std::vector<float> sound;
      const auto calls = [&] {
        std::optional<RecordHolder> holder;
        if (awaited) {
          holder.emplace(*plugin);
          host.setChunk(saw);
        }
        host.midi(c.frame, 0x90, 60, 100);
        for (int block = 0; block < 3; ++block) host.render(kSoundBlock);
        holder.reset();
        waitFor([&] { return plugin->waitForPresetWorker(0); });
        for (int block = 0; block < 40; ++block) host.render(kSoundBlock, &sound);
      };
      if (!awaited)
        calls();
      else if (!onARealTimeThread(calls))
        continue;
      if (c.heard)
        EXPECT_GT(loudestIn(sound), 0.05f);
      else
        EXPECT_EQ(loudestIn(sound), 0.0f);
    }
}

// A MIDI clock sent while a chunk set on the audio thread waits behind a
// program change's load (the library another thread's): once the chunk has
// landed, its tempo-synchronised switches are the chunk's, not those of
// the sound before, which the clock's new tempo re-sent.
TEST_F(KeptMidi, AClockSentWhileAChunkWaitsLeavesItsTempoSwitches) {
  std::vector<unsigned char> chunk;
  {
    auto maker = started();
    ASSERT_NE(maker, nullptr);
    for (const int index : {ARP_SYNC, SYNC_DELAI, LFO_SYNC}) maker->setParameter(index, 1.0f);
    maker->setParameter(CUT_OFF, kChunkCutoff);
    chunk = HostCalls(*maker).getChunk();
  }
  ASSERT_FALSE(chunk.empty());
  auto plugin = started();
  ASSERT_NE(plugin, nullptr);
  const HostCalls host(*plugin);
  for (const int index : {ARP_SYNC, SYNC_DELAI, LFO_SYNC}) ASSERT_EQ(plugin->getParameter(index), 0.0f) << index;
  std::optional<lumo::presets::LibraryLock> library;
  library.emplace();
  bool loadWaited = false;
  // The blocks keep a sound card's pace: a host that renders faster than
  // real time and does not say so is served as an offline renderer.
  if (!onARealTimeThread([&] {
        SoundCardPace pace(kSoundRate);
        host.midi(0, 0xC0, 1);
        host.render(kSoundBlock);
        pace.played(kSoundBlock);
        loadWaited = waitFor([] { return lumo::presets::LibraryLock::aBriefWaiterWaits(); });
        host.setChunk(chunk);
        for (int block = 0; block < 24; ++block) {
          if (block % 3 == 0) host.midi(0, 0xF8, 0);
          host.render(kSoundBlock);
          pace.played(kSoundBlock);
        }
      }))
    GTEST_SKIP();
  library.reset();
  ASSERT_TRUE(loadWaited);
  ASSERT_TRUE(settled(*plugin, host));
  ASSERT_FLOAT_EQ(host.get(CUT_OFF), kChunkCutoff) << "the chunk landed";
  for (const int index : {ARP_SYNC, SYNC_DELAI, LFO_SYNC}) EXPECT_EQ(plugin->getParameter(index), 1.0f) << index;
}

// Two chunks set on the audio thread while the worker is busy (a program
// change's load waiting for the library): the later one lands.
TEST_F(KeptMidi, TheLaterOfTwoChunksSetWhileTheWorkerIsBusyLands) {
  const std::vector<unsigned char> first = chunkWith({{CUT_OFF, 0.21f}});
  const std::vector<unsigned char> second = chunkWith({{CUT_OFF, 0.22f}});
  auto plugin = started();
  ASSERT_NE(plugin, nullptr);
  const HostCalls host(*plugin);
  std::optional<lumo::presets::LibraryLock> library;
  library.emplace();
  bool loadWaited = false;
  if (!onARealTimeThread([&] {
        host.midi(0, 0xC0, 1);
        host.render(kSoundBlock);
        loadWaited = waitFor([] { return lumo::presets::LibraryLock::aBriefWaiterWaits(); });
        host.setChunk(first);
        host.setChunk(second);
        host.render(kSoundBlock);
      }))
    GTEST_SKIP();
  library.reset();
  ASSERT_TRUE(loadWaited);
  ASSERT_TRUE(settled(*plugin, host));
  EXPECT_FLOAT_EQ(host.get(CUT_OFF), 0.22f) << "the later chunk";
}

// A note struck after a chunk set on the audio thread; the chunk lands
// between two blocks (the record was another thread's until then), and the
// note's release comes in the block after, before the note has played: the
// note sounds, then ends.
TEST_F(KeptMidi, ANoteReleasedInTheBlockAfterTheSoundLandsEnds) {
  const std::vector<unsigned char> saw = chunkWith(kHeldSaw);
  auto plugin = started();
  ASSERT_NE(plugin, nullptr);
  const HostCalls host(*plugin);
  std::vector<float> first, last;
  if (!onARealTimeThread([&] {
        std::optional<RecordHolder> holder;
        holder.emplace(*plugin);
        host.setChunk(saw);
        host.midi(0, 0x90, 60, 100);
        host.render(kSoundBlock);
        holder.reset();
        waitFor([&] { return plugin->waitForPresetWorker(0); });
        host.midi(100, 0x80, 60, 0);
        host.render(kSoundBlock, &first);
        for (int block = 0; block < 100; ++block) {
          last.clear();
          host.render(kSoundBlock, &last);
        }
      }))
    GTEST_SKIP();
  const float held = loudestIn(first);
  ASSERT_GT(held, 0.05f) << "the note was never heard";
  EXPECT_EQ(plugin->engine().heldCount(), 0);
  EXPECT_LT(loudestIn(last), 0.01f * held) << "still sounding";
}

}  // namespace
