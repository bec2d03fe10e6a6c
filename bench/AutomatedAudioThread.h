#pragma once
// The host's audio thread of bench_host_automation: a real-time thread (when
// the system permits) that plays 64-frame blocks at 48 kHz on the clock, and
// before every block sets four parameters outside processReplacing, as hosts
// play automation (or every host parameter, or none); optionally it also sets
// one from inside the plug-in's audioMasterGetTime request, as hosts that
// hand automation over from there do. It holds a chord (struck again after every change that replaced the
// sound, which releases it), measures every call it makes into the plug-in
// (CallProbe.h) and checks after each block that what it set holds.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/CallProbe.h"
#include "platform/vst2/VstInterface.h"

namespace lumo::bench {

// What the host's other threads tell the audio thread.
struct HostActivity {
  std::atomic<bool> stop{false};
  // Changes that replace the sound as a whole (preset loads, chunks, the
  // tool bar's preset steps): counted when they start and when they end.
  std::atomic<uint64_t> replacementsStarted{0};
  std::atomic<uint64_t> replacementsDone{0};
  std::atomic<long> presetLoads{0};
};

struct AudioThreadSettings {
  double sampleRate = 48000.0;
  int blockFrames = 64;
  double seconds = 60.0;
  bool callPlugin = true;      // false: the same loop, measuring empty calls only
  bool automateInside = true;  // also set a parameter from inside audioMasterGetTime
  // Parameters set before every block: the four (kFourAutomated), every
  // host parameter (kEveryParameter: the four as ever, the others in smooth
  // ramps around their values at the start), or none (0: nor inside).
  int automatedOutside = 4;
  // Above 0: the sets (outside and inside) are made in every other run of
  // this many blocks only, and processReplacing is also totalled apart for
  // the blocks of either kind.
  int alternateBlocks = 0;
  bool realTime = true;        // ask for SCHED_FIFO
  // The host sets the sound on this thread between two blocks every
  // `soundEvery` blocks (0: never): a chunk (the two of `chunks` in turn)
  // or its program.
  enum class SoundSet { None, Chunk, Program };
  SoundSet soundSet = SoundSet::None;
  int soundEvery = 0;
  std::vector<std::uint8_t> chunks[2];
  // The engine blocks the plug-in has rendered so far, asked on the audio
  // thread (null: not known, for a plug-in of another build): a callback
  // that rendered none left its block out.
  std::function<int64_t()> renderedBlocks;
};

// Values the host set and what became of them.
struct SetOutcomes {
  long set = 0;
  long held = 0;
  long superseded = 0;    // a replacement started after the set
  long lost = 0;          // neither held nor superseded
  long lostUnderWay = 0;  // of those: a replacement was under way when the value was set
};

struct AudioThreadReport {
  std::string scheduling;
  long blocks = 0;
  long overBudget = 0;
  int64_t longestBlock = 0;  // the plug-in's calls of one block, sets to the end of processReplacing
  // Exact zeros while the chord sounds: blocks the plug-in left out (when
  // its rendered blocks are known), else every block of zeros from a block
  // heard after the strike until the chord is struck again.
  long silentBlocks = 0;
  long cuts = 0;             // the sound cut off to exact zeros after a heard block
  long cutBlocks = 0;        // the blocks of zeros of those cuts
  CallTotals setOutside, events, process, get, empty;
  CallTotals soundSets;  // setChunk or setProgram between blocks
  CallTotals processAfterSets, processWithoutSets;  // with alternateBlocks
  SetOutcomes outside, inside;

  CallTotals pluginCalls() const {
    CallTotals all = setOutside;
    all.add(events);
    all.add(process);
    all.add(get);
    all.add(soundSets);
    return all;
  }
};

class AutomatedAudioThread {
 public:
  AutomatedAudioThread(AudioThreadSettings settings, HostActivity& activity);
  AutomatedAudioThread(const AutomatedAudioThread&) = delete;
  AutomatedAudioThread& operator=(const AutomatedAudioThread&) = delete;

  // The two chunks the host sets in turn (SoundSet::Chunk), before it plays.
  void setChunksToSet(std::vector<std::uint8_t> first, std::vector<std::uint8_t> second) {
    settings_.chunks[0] = std::move(first);
    settings_.chunks[1] = std::move(second);
  }

  // Give this as the host's time-request hook (HostSettings::onTimeRequest).
  static void onTimeRequest(void* self);

  // Plays the blocks on the calling thread (made real-time when permitted)
  // until the settings' time is up or activity.stop is set.
  AudioThreadReport run(AEffect* effect);

 private:
  struct PendingSet {
    int index = -1;
    float value = 0.0f;
    uint64_t startedAtSet = 0;
    bool underWay = false;
    long block = -1;
  };

  void play();
  void setOutside(int slot, int index, float value, bool afterStart, bool checked = true);
  void checkSet(PendingSet& pending, SetOutcomes& outcomes, bool afterStart);
  void setInside();
  void setSound(bool afterStart);
  // `leftOut`: the plug-in rendered nothing (false when not known).
  void takeSilence(const float* left, const float* right, int frames, bool leftOut);

  AudioThreadSettings settings_;
  HostActivity& activity_;
  AEffect* effect_ = nullptr;
  AudioThreadReport report_;
  static constexpr int kMostAutomated = 48;
  PendingSet outside_[kMostAutomated];
  float startValues_[kMostAutomated] = {};
  bool holds_[kMostAutomated] = {};  // the parameter holds a value set (checked after each block)
  PendingSet inside_;
  long currentBlock_ = 0;
  bool insideDue_ = false;
  bool lastBlockAudible_ = false;
  bool heardSinceStrike_ = false;
  bool inCut_ = false;
  uint64_t replacementsSeen_ = 0;
  long soundSets_ = 0;
};

}  // namespace lumo::bench
