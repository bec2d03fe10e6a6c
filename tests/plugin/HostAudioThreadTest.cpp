// The host's real-time audio thread meeting the plug-in's other threads:
// the host sets parameters before each block (outside processReplacing) and
// from inside its answer to audioMasterGetTime, reads them and renders,
// while its GUI thread loads presets, sets chunks and programs. The audio
// thread's calls must not allocate, map memory or sleep (a voluntary context
// switch inside our call: a lock another thread holds, a condition, a file);
// no host callback may come while a lock of ours is held (the host's own
// lock, which its audio thread holds around its parameter calls, would close
// the circle); and a value the host sets must hold.

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"
#include "tests/plugin/PresetLibraryFixture.h"
#include "tests/support/MidiEventList.h"
#include "tests/support/ThreadHeapCalls.h"
#include "tests/support/ThreadMemoryMaps.h"

namespace {

using namespace lumo::plugin;
using Clock = std::chrono::steady_clock;

constexpr VstInt32 kMakerCall = ('C' << 24) | ('r' << 16) | ('v' << 8) | 'X';
constexpr float kLoadPresetAt = 13.0f;
// Far beyond what any call here takes, even under a sanitizer on a busy
// machine: reached only when a thread can never go on.
constexpr auto kGenerous = std::chrono::seconds(10);
constexpr int kBlock = 64;
// The presets the GUI thread loads: Keys/Bass 2 to 7, identifiers
// bank x 1000000 + sub-bank x 1000 + preset + 1001001.
constexpr int kFirstLoaded = 2, kLoadedCount = 6;
// Values a load or the chunk writes lie below this; the host sets values above it.
constexpr float kReplacedBelow = 0.5f;
// The thread sanitizer guards every atomic operation with a mutex of its own
// runtime, so an audio thread's atomic load can sleep behind another thread's
// store there; in the build a host loads there is no such mutex. Sleeps are
// counted only without it (the other builds run these tests too).
#if defined(__SANITIZE_THREAD__)
constexpr bool kSleepsAreOurs = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kSleepsAreOurs = false;
#else
constexpr bool kSleepsAreOurs = true;
#endif
#else
constexpr bool kSleepsAreOurs = true;
#endif

// Page faults are ours only without a sanitizer: its shadow memory faults
// on the first touch of every page the program touches.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kFaultsAreOurs = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
constexpr bool kFaultsAreOurs = false;
#else
constexpr bool kFaultsAreOurs = true;
#endif
#else
constexpr bool kFaultsAreOurs = true;
#endif

// The host's side of the plug-in's callback, as a host with a real-time
// audio thread has it. One per process; every test sets it afresh.
struct AutomatingHost {
  static inline thread_local bool onAudioThread = false;
  // Held by the host's audio thread around each of its parameter calls, as
  // hosts guard their automation lanes; their answer to audioMasterAutomate
  // takes it too.
  static inline std::mutex automationLock;
  // Run inside every request the plug-in makes from a thread other than the audio thread.
  static inline std::function<void(VstInt32 opcode)> duringOtherRequest;
  // Run inside audioMasterGetTime asked on the audio thread.
  static inline std::function<void()> duringTimeRequest;
  static inline VstTimeInfo timeInfo{};

  static void reset() {
    duringOtherRequest = nullptr;
    duringTimeRequest = nullptr;
    timeInfo = VstTimeInfo{};
    timeInfo.sampleRate = 48000.0;
    timeInfo.tempo = 120.0;
    timeInfo.flags = kVstTransportPlaying | kVstTempoValid;
  }

  static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterGetTime && onAudioThread) {
      if (duringTimeRequest) duringTimeRequest();
      return reinterpret_cast<VstIntPtr>(&timeInfo);
    }
    if (!onAudioThread && duringOtherRequest) duringOtherRequest(opcode);
    return opcode == audioMasterGetTime ? reinterpret_cast<VstIntPtr>(&timeInfo) : 0;
  }
};

std::string requestName(VstInt32 opcode) {
  switch (opcode) {
    case audioMasterAutomate:
      return "audioMasterAutomate";
    case audioMasterIOChanged:
      return "audioMasterIOChanged";
    case audioMasterSizeWindow:
      return "audioMasterSizeWindow";
    case audioMasterUpdateDisplay:
      return "audioMasterUpdateDisplay";
    case audioMasterBeginEdit:
      return "audioMasterBeginEdit";
    case audioMasterEndEdit:
      return "audioMasterEndEdit";
    default:
      return "request " + std::to_string(opcode);
  }
}

// Takes `lock` unless it stays held for `patience`. Tried again and again
// rather than a timed lock, which the thread sanitizer's runtime does not
// see being taken.
bool lockWithin(std::mutex& lock, std::chrono::seconds patience) {
  for (const auto until = Clock::now() + patience; !lock.try_lock();) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// A host's audio thread: real-time scheduling when the system permits it.
void becomeTheAudioThread() {
  AutomatingHost::onAudioThread = true;
  sched_param parameters{};
  parameters.sched_priority = 80;
  ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &parameters);  // refused: plain scheduling
}

// One kind of call of the audio thread, with what its calls did.
struct CallRecord {
  explicit CallRecord(const char* kind) : name(kind) {}
  const char* name;
  int calls = 0, allocations = 0, maps = 0, waits = 0;
  // The first call that allocated, mapped or slept.
  std::string firstAllocation, firstMap, firstWait;

  template <class Call>
  void measure(const char* what, Call&& call) {
    rusage before{}, after{};
    ::getrusage(RUSAGE_THREAD, &before);
    lumo::testing::startCountingThreadAllocations();
    lumo::testing::startCountingThreadMaps();
    call();
    const int mapped = lumo::testing::stopCountingThreadMaps();
    const int allocated = lumo::testing::stopCountingThreadAllocations();
    ::getrusage(RUSAGE_THREAD, &after);
    const long slept = after.ru_nvcsw - before.ru_nvcsw;
    ++calls;
    allocations += allocated;
    maps += mapped;
    note(firstAllocation, allocated, what, "allocations");
    note(firstMap, mapped, what, "maps");
    if (!kSleepsAreOurs) return;
    waits += slept > 0 ? 1 : 0;
    note(firstWait, int(slept), what, "voluntary context switches");
  }
  static void note(std::string& first, int count, const char* what, const char* kind) {
    if (first.empty() && count > 0) first = std::string(what) + ", " + std::to_string(count) + " " + kind;
  }
};

class HostAudioThread : public lumo::testing::PresetLibraryPluginTest {
 protected:
  void SetUp() override {
    AutomatingHost::reset();
    buildLibrary();
    for (int i = kFirstLoaded; i < kFirstLoaded + kLoadedCount; ++i)
      tree.addPreset(0, 0, i, "Bass" + std::to_string(i),
                     "CUT_OFF 0.3" + std::to_string(i) +
                         "\nEMPHASIS 0.2\nLEVEL_OSC1 0.4\nMODULATION01_AMOUNT 0.3\n"
                         "ON_DELAI 1\nDRY_WET_DELAI 0.3\nON_CHORUS 1\n");
    plugin.reset(static_cast<LumoBrakV*>(createEffectInstance(&AutomatingHost::callback)));
    ASSERT_NE(plugin, nullptr);
    effect = plugin->getAeffect();
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, effSetBlockSize, 0, kBlock, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    // The chunk the GUI thread sets: its values lie below the host's.
    const std::vector<std::pair<int, float>> chunkValues = {
        {CUT_OFF, 0.25f},       {EMPHASIS, 0.15f}, {LEVEL_OSC1, 0.3f}, {MODULATION01_AMOUNT, 0.2f},
        {DRY_WET_DELAI, 0.35f}, {ON_DELAI, 1.0f},  {ON_CHORUS, 1.0f}};
    for (const auto& [index, value] : chunkValues) plugin->setParameter(index, value);
    void* data = nullptr;
    const VstInt32 size = plugin->getChunk(&data, false);
    chunk.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    // The engine's pages counted from here on (the plug-in installed its own source).
    lumo::testing::watchEngineMaps();
    render();
  }
  void TearDown() override {
    AutomatingHost::reset();
    plugin.reset();
  }

  void render() {
    float* outputs[2] = {left.data(), right.data()};
    float* inputs[2] = {silence.data(), silence.data()};
    effect->processReplacing(effect, inputs, outputs, kBlock);
  }
  float get(int index) { return effect->getParameter(effect, index); }
  void set(int index, float value) { effect->setParameter(effect, index, value); }

  // What the GUI thread does, each counted as a change that replaces the sound.
  void setChunk() {
    replacing([&] {
      std::vector<unsigned char> copy = chunk;
      effect->dispatcher(effect, effSetChunk, 0, VstIntPtr(copy.size()), copy.data(), 0.0f);
    });
  }
  void loadPreset(int round) {
    const int identifier = 1001001 + kFirstLoaded + round % kLoadedCount;
    replacing([&] { effect->dispatcher(effect, effVendorSpecific, kMakerCall, identifier, nullptr, kLoadPresetAt); });
  }
  template <class Change>
  void replacing(Change change) {
    replacementsStarted.fetch_add(1);
    change();
    replacementsDone.fetch_add(1);
  }

  std::unique_ptr<LumoBrakV> plugin;
  AEffect* effect = nullptr;
  std::vector<unsigned char> chunk;
  std::vector<float> left = std::vector<float>(kBlock), right = std::vector<float>(kBlock),
                     silence = std::vector<float>(kBlock);
  std::atomic<uint64_t> replacementsStarted{0}, replacementsDone{0};
};

// ---- The audio thread's calls allocate, map and wait for nothing ----

TEST_F(HostAudioThread, ItsCallsNeitherAllocateNorMapNorWaitWhileAnotherThreadLoadsAndSetsChunks) {
  lumo::testing::MidiEventList strike, restrike;
  for (unsigned char note : {48, 55, 60, 64}) restrike.add(0, 0x80, note, 0);
  for (unsigned char note : {48, 55, 60, 64}) strike.add(0, 0x90, note, 100), restrike.add(0, 0x90, note, 100);
  VstEvents* strikeList = strike.get();
  VstEvents* restrikeList = restrike.get();

  struct Case {
    const char* what;
    std::function<void(int round)> change;
  };
  const std::vector<Case> cases = {
      {"preset loads by the vendor call", [&](int round) { loadPreset(round); }},
      {"chunks set", [&](int) { setChunk(); }},
      {"preset loads and chunks", [&](int round) { round % 2 ? setChunk() : loadPreset(round); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallRecord setOutside("setParameter"), getters("getParameter"), events("processEvents"),
        process("processReplacing");
    std::atomic<bool> changesDone{false};
    std::thread audio([&] {
      becomeTheAudioThread();
      uint64_t seen = replacementsDone.load();
      // Until the other thread is done, and at least a few delay flips.
      for (int block = 0; block < 20000 && (block < 200 || !changesDone.load()); ++block) {
        // The host's automation: sweeps, and the delay's wet level jumping between 0 and 1.
        const float sweep = float(block % 50) / 50.0f;
        const float wet = (block / 25) % 2 == 0 ? 1.0f : 0.0f;
        setOutside.measure("setParameter(CUT_OFF)", [&] { set(CUT_OFF, 0.2f + 0.6f * sweep); });
        setOutside.measure("setParameter(LEVEL_OSC1)", [&] { set(LEVEL_OSC1, 0.9f - 0.5f * sweep); });
        setOutside.measure("setParameter(MODULATION01_AMOUNT)", [&] { set(MODULATION01_AMOUNT, sweep); });
        setOutside.measure("setParameter(DRY_WET_DELAI)", [&] { set(DRY_WET_DELAI, wet); });
        for (int index : {CUT_OFF, LEVEL_OSC1, MODULATION01_AMOUNT, DRY_WET_DELAI})
          getters.measure("getParameter", [&] { get(index); });
        const uint64_t done = replacementsDone.load();
        if (block == 0 || done != seen) {
          seen = done;  // a change released the chord: strike it again
          VstEvents* list = block == 0 ? strikeList : restrikeList;
          events.measure("processEvents", [&] { effect->dispatcher(effect, effProcessEvents, 0, 0, list, 0.0f); });
        }
        process.measure("processReplacing", [&] { render(); });
        // Paced as by a sound card, so the other thread gets on meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    for (int round = 0; round < 16; ++round) {
      c.change(round);
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    changesDone = true;
    audio.join();
    for (const CallRecord* r : {&setOutside, &getters, &events, &process}) {
      EXPECT_EQ(r->allocations, 0) << r->name << " allocated on the audio thread (" << r->calls
                                   << " calls); first: " << r->firstAllocation;
      EXPECT_EQ(r->maps, 0) << r->name << " mapped memory on the audio thread; first: " << r->firstMap;
      EXPECT_EQ(r->waits, 0) << r->name << " slept on the audio thread in " << r->waits << " of " << r->calls
                             << " calls; first: " << r->firstWait;
    }
  }
}

// ---- The audio thread's calls find their memory there ----

// The memory the audio thread's calls write (the engine's hand-over queue,
// the values' slots, the engine's state and blocks) is mapped as the
// instance is made, and stays the instance's own when the process forks (as
// the GUI toolkit does to run a program as the first editor opens): shared
// with the child, every page would fault at the audio thread's next write.
// The host's audio thread automating before every block takes a few page
// faults in our calls at most in its first second (its own stack and
// buffers, shared with the child too), and none after it.
TEST_F(HostAudioThread, ItsCallsTakeFewPageFaultsInTheFirstSecondAndNoneAfter) {
  if (!kFaultsAreOurs) GTEST_SKIP() << "the sanitizer's shadow memory faults on every first touch";
  // A fresh instance: the fixture's blocks and sets came from this thread.
  plugin.reset(static_cast<LumoBrakV*>(createEffectInstance(&AutomatingHost::callback)));
  ASSERT_NE(plugin, nullptr);
  effect = plugin->getAeffect();
  effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
  effect->dispatcher(effect, effSetBlockSize, 0, kBlock, nullptr, 0.0f);
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
  lumo::testing::MidiEventList chord;
  for (unsigned char note : {48, 55, 60, 64}) chord.add(0, 0x90, note, 100);
  VstEvents* chordList = chord.get();
  // A child that runs nothing of ours: forked and gone, as a toolkit's child
  // that runs a program.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  constexpr int kFirstSecond = 48000 / kBlock, kAfter = 2 * kFirstSecond;
  long firstSecond = 0, after = 0;
  std::string firstAfter;
  std::thread audio([&] {
    becomeTheAudioThread();
    const auto faulting = [&](int block, const char* what, auto&& call) {
      rusage before{}, afterCall{};
      ::getrusage(RUSAGE_THREAD, &before);
      call();
      ::getrusage(RUSAGE_THREAD, &afterCall);
      const long faults = afterCall.ru_minflt - before.ru_minflt + afterCall.ru_majflt - before.ru_majflt;
      (block < kFirstSecond ? firstSecond : after) += faults;
      if (block >= kFirstSecond && faults > 0 && firstAfter.empty())
        firstAfter = std::string(what) + " in block " + std::to_string(block);
    };
    for (int block = 0; block < kFirstSecond + kAfter; ++block) {
      const float sweep = float(block % 50) / 50.0f;
      for (int index = 0; index < kHostParameterCount; ++index)
        faulting(block, "setParameter", [&] { set(index, 0.2f + 0.6f * std::fmod(sweep + 0.01f * float(index), 1.0f)); });
      if (block == 0) faulting(block, "processEvents", [&] {
          effect->dispatcher(effect, effProcessEvents, 0, 0, chordList, 0.0f);
        });
      faulting(block, "getParameter", [&] { get(CUT_OFF); });
      faulting(block, "processReplacing", [&] { render(); });
    }
  });
  audio.join();
  EXPECT_LE(firstSecond, 10) << "page faults in the audio thread's calls of its first second";
  EXPECT_EQ(after, 0) << "page faults after the first second; first: " << firstAfter;
}

// ---- No host callback under a lock of ours ----

TEST_F(HostAudioThread, NoHostCallbackComesWhileALockOfOursIsHeld) {
  struct Case {
    const char* what;
    std::function<void()> change;  // on the GUI thread
  };
  int step = 0;
  const std::vector<Case> cases = {
      {"setChunk", [&] { setChunk(); }},
      {"setProgram", [&] { effect->dispatcher(effect, effSetProgram, 0, 0, nullptr, 0.0f); }},
      {"a preset load by the vendor call", [&] { loadPreset(step++); }},
      {"the editor's next preset",
       [&] { plugin->editorServices().selectPresetInSubBank(plugin->presetSession().currentPresetIndex() + 1); }},
      {"the editor's preset selection",
       [&] { plugin->editorServices().selectPreset(0, 0, kFirstLoaded + step++ % 3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<bool> stop{false};
    std::atomic<long> audioCalls{0};
    std::mutex failuresLock;  // a worker of the plug-in may ask too
    std::vector<std::string> failures;
    const auto fail = [&](const std::string& failure) {
      const std::lock_guard<std::mutex> guard(failuresLock);
      failures.push_back(failure);
    };
    const auto failed = [&] {
      const std::lock_guard<std::mutex> guard(failuresLock);
      return !failures.empty();
    };
    // Every request of the plug-in on the GUI thread: the host's answer takes
    // its automation lock, and the audio thread goes on setting and getting.
    AutomatingHost::duringOtherRequest = [&](VstInt32 opcode) {
      if (failed()) return;  // one is enough: let the change end
      if (!lockWithin(AutomatingHost::automationLock, kGenerous)) {
        fail(requestName(opcode) +
             ": the host's automation lock stayed held (its audio thread waits in our call, which "
             "waits for this request)");
        return;
      }
      AutomatingHost::automationLock.unlock();
      const long seen = audioCalls.load();
      const auto deadline = Clock::now() + kGenerous;
      while (audioCalls.load() < seen + 2 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (audioCalls.load() < seen + 2)
        fail(requestName(opcode) + ": the audio thread could not set and get a parameter while it ran");
    };
    // The host's audio thread: its own lock around its parameter calls, then a block.
    std::thread audio([&] {
      becomeTheAudioThread();
      for (int block = 0; !stop.load(); ++block) {
        {
          const std::lock_guard<std::mutex> lane(AutomatingHost::automationLock);
          set(CUT_OFF, 0.6f + 0.3f * float(block % 10) / 10.0f);
          get(CUT_OFF);
        }
        render();
        audioCalls.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    c.change();
    stop = true;
    audio.join();
    AutomatingHost::duringOtherRequest = nullptr;
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
  }
}

// ---- A value the host set holds ----

TEST_F(HostAudioThread, AValueSetOnTheAudioThreadWhileAnotherThreadIsInTheMiddleOfAChangeHolds) {
  // The GUI thread's change stops in its first request of the host (as a
  // host's answer may take a while); meanwhile the audio thread sets a
  // value, before a block or from inside audioMasterGetTime. The value came
  // after the change began: it must hold after the next block and after
  // the change.
  struct Change {
    const char* what;
    std::function<void()> run;
  };
  const std::vector<Change> changes = {
      {"setProgram", [&] { effect->dispatcher(effect, effSetProgram, 0, 0, nullptr, 0.0f); }},
      {"setChunk", [&] { setChunk(); }},
      {"a preset load by the vendor call", [&] { loadPreset(0); }},
  };
  // How long the change stays stopped: not a limit any call must keep (a
  // change that goes on sooner only makes the case weaker).
  constexpr auto kStopped = std::chrono::seconds(2);
  for (const Change& change : changes)
    for (const bool inside : {false, true}) {
      SCOPED_TRACE(std::string(change.what) + (inside ? ", set inside audioMasterGetTime" : ", set before a block"));
      const int index = inside ? EMPHASIS : CUT_OFF;
      const float value = inside ? 0.83f : 0.87f;
      enum { kRunning, kStoppedInRequest, kValueSet };
      std::atomic<int> phase{kRunning};
      std::atomic<bool> changeOver{false};
      bool insideDue = false, insideMade = false;
      float afterNextBlock = -1.0f, afterChange = -1.0f;
      AutomatingHost::duringOtherRequest = [&](VstInt32) {
        int running = kRunning;
        if (!phase.compare_exchange_strong(running, kStoppedInRequest)) return;
        for (const auto until = Clock::now() + kStopped; phase.load() == kStoppedInRequest && Clock::now() < until;)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      };
      AutomatingHost::duringTimeRequest = [&] {
        if (!insideDue) return;
        insideDue = false;
        set(EMPHASIS, value);
        insideMade = true;
      };
      std::thread audio([&] {
        becomeTheAudioThread();
        while (phase.load() == kRunning && !changeOver.load())
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (inside) {
          // The plug-in asks for the time in its blocks (not in one it leaves silent).
          insideDue = true;
          for (int tries = 0; tries < 50 && !insideMade; ++tries) {
            render();
            if (!insideMade) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        } else {
          set(CUT_OFF, value);
        }
        phase = kValueSet;
        for (int blocks = 0; !insideMade && inside && blocks < 1000; ++blocks) render();
        render();
        afterNextBlock = get(index);
        while (!changeOver.load()) {
          render();
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        render();
        afterChange = get(index);
      });
      change.run();
      changeOver = true;
      audio.join();
      AutomatingHost::duringOtherRequest = nullptr;
      AutomatingHost::duringTimeRequest = nullptr;
      if (inside) {
        ASSERT_TRUE(insideMade) << "the plug-in never asked for the time on the audio thread";
      }
      EXPECT_EQ(afterNextBlock, value) << "after the next block";
      EXPECT_EQ(afterChange, value) << "after the change";
    }
}

// A value the host set, and what became of it after the next block.
// A value the host sets outside the callbacks is handed over to the engine
// and lands at the next block; one it then sets inside the callback (from
// its answer to audioMasterGetTime, or a wheel of the MIDI it sends) reaches
// the engine at once. The later one must be what the engine plays, not be
// overtaken by the earlier one still on its way.
TEST_F(HostAudioThread, AValueSetInsideTheCallbackIsNotOvertakenByOneSetBeforeIt) {
  lumo::testing::MidiEventList chord;
  for (unsigned char note : {48, 55, 60}) chord.add(0, 0x90, note, 100);
  effect->dispatcher(effect, effProcessEvents, 0, 0, chord.get(), 0.0f);
  for (int block = 0; block < 8; ++block) render();
  // The cutoff the first voice runs at once the blocks have taken everything.
  const auto heard = [&] {
    for (int block = 0; block < 8; ++block) render();
    return plugin->engine().inspectVoice(0).filterCutoff;
  };
  set(CUT_OFF, 0.8f);
  const float heardAtLater = heard();
  set(CUT_OFF, 0.3f);
  heard();

  set(CUT_OFF, 0.3f);  // handed over: no callback is running
  AutomatingHost::onAudioThread = true;  // this thread renders: the host answers it as its audio thread
  AutomatingHost::duringTimeRequest = [&] {
    AutomatingHost::duringTimeRequest = nullptr;
    set(CUT_OFF, 0.8f);
  };
  render();
  AutomatingHost::onAudioThread = false;
  EXPECT_EQ(AutomatingHost::duringTimeRequest, nullptr) << "the plug-in asked for the time";
  EXPECT_FLOAT_EQ(get(CUT_OFF), 0.8f);
  EXPECT_EQ(heard(), heardAtLater) << "the engine plays the value set last";
}

struct HostValue {
  int index = -1;
  float value = 0.0f;
  uint64_t startedAtSet = 0;
  bool replacementUnderWay = false;
};

struct Outcomes {
  int set = 0, held = 0, replaced = 0, lost = 0;
  std::string firstLost;
};

TEST_F(HostAudioThread, ValuesSetOnTheAudioThreadWhileAnotherThreadLoadsSetsChunksAndReadsHold) {
  // The host sets the cutoff before every block and the emphasis from inside
  // audioMasterGetTime every other block, values above kReplacedBelow; the
  // GUI thread loads presets, sets the chunk (values below it) and reads
  // the parameters and the chunk, without a pause. After the next block the
  // host's value must be there, or a value of a change that started after
  // it or was under way when it was set (that change may rightly come
  // after it); anything else, the host's older value above all, is lost.
  Outcomes outside, inside;
  HostValue pendingOutside, pendingInside;
  std::atomic<bool> audioDone{false};
  int block = 0;
  bool insideDue = false;
  AutomatingHost::duringTimeRequest = [&] {
    if (!insideDue) return;
    insideDue = false;
    pendingInside = {EMPHASIS, 0.6f + 0.3f * float(block * 13 % 100) / 100.0f, replacementsStarted.load(),
                     replacementsStarted.load() != replacementsDone.load()};
    set(EMPHASIS, pendingInside.value);
    ++inside.set;
  };
  const auto check = [&](HostValue& pending, Outcomes& outcomes) {
    if (pending.index < 0) return;
    const float now = get(pending.index);
    if (now == pending.value) {
      ++outcomes.held;
    } else if (now < kReplacedBelow &&
               (pending.replacementUnderWay || replacementsStarted.load() != pending.startedAtSet)) {
      ++outcomes.replaced;
    } else {
      ++outcomes.lost;
      if (outcomes.firstLost.empty())
        outcomes.firstLost = "set " + std::to_string(pending.value) + ", found " + std::to_string(now) +
                             (pending.replacementUnderWay ? " (a change was under way)" : "");
    }
    pending.index = -1;
  };
  std::thread audio([&] {
    becomeTheAudioThread();
    for (block = 0; block < 1500; ++block) {
      pendingOutside = {CUT_OFF, 0.6f + 0.3f * float(block * 7 % 100) / 100.0f, replacementsStarted.load(),
                        replacementsStarted.load() != replacementsDone.load()};
      set(CUT_OFF, pendingOutside.value);
      ++outside.set;
      insideDue = block % 2 == 0;
      render();
      check(pendingOutside, outside);
      if (block % 2 == 1) check(pendingInside, inside);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    audioDone = true;
  });
  // Each change followed by a while of reading, as a host's views and its
  // state saving do between a user's changes.
  for (int round = 0; !audioDone.load(); ++round) {
    round % 2 ? setChunk() : loadPreset(round);
    for (const auto until = Clock::now() + std::chrono::milliseconds(20); Clock::now() < until;) {
      for (int index = 0; index < kHostParameterCount; ++index) get(index);
      for (int copies = 0; copies < 4; ++copies) {
        void* data = nullptr;
        effect->dispatcher(effect, effGetChunk, 0, 0, &data, 0.0f);
      }
    }
  }
  audio.join();
  ASSERT_GT(inside.set, 0) << "the plug-in never asked for the time on the audio thread";
  EXPECT_EQ(outside.lost, 0) << "of " << outside.set << " set before a block (" << outside.held << " held, "
                             << outside.replaced << " replaced by a later change); first: " << outside.firstLost;
  EXPECT_EQ(inside.lost, 0) << "of " << inside.set << " set inside audioMasterGetTime (" << inside.held << " held, "
                            << inside.replaced << " replaced by a later change); first: " << inside.firstLost;
}

}  // namespace
