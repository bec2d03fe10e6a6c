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
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/dsp/Allocation.h"
#include "platform/memory/PageMapping.h"
#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/model/ProgramRecord.h"
#include "presets/LibraryLock.h"
#include "tests/plugin/PresetLibraryFixture.h"
#include "tests/support/MidiEventList.h"
#include "tests/support/ThreadHeapCalls.h"
#include "tests/support/ThreadMemoryMaps.h"

namespace {

using namespace lumo::plugin;
using Clock = std::chrono::steady_clock;

constexpr VstInt32 kMakerCall = ('C' << 24) | ('r' << 16) | ('v' << 8) | 'X';
constexpr float kLoadPresetAt = 13.0f, kPresetNameAt = 14.0f;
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
#if defined(__has_feature)
#define LUMO_TEST_HAS_FEATURE(feature) __has_feature(feature)
#else
#define LUMO_TEST_HAS_FEATURE(feature) 0
#endif
#if defined(__SANITIZE_THREAD__) || LUMO_TEST_HAS_FEATURE(thread_sanitizer)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif
#if defined(__SANITIZE_ADDRESS__) || LUMO_TEST_HAS_FEATURE(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
constexpr bool kSleepsAreOurs = !kUnderThreadSanitizer;

// Page faults are ours only without a sanitizer: its shadow memory faults
// on the first touch of every page the program touches.
constexpr bool kFaultsAreOurs = !kUnderThreadSanitizer && !kUnderAddressSanitizer;

// The host's side of the plug-in's callback, as a host with a real-time
// audio thread has it. One per process; every test sets it afresh.
struct AutomatingHost {
  static inline thread_local bool onAudioThread = false;
  // Held by the host's audio thread around each of its parameter calls, as
  // hosts guard their automation lanes; their answer to audioMasterAutomate
  // takes it too.
  static inline std::mutex automationLock;
  // Run inside audioMasterGetTime asked on the audio thread.
  static inline std::function<void()> duringTimeRequest;
  static inline VstTimeInfo timeInfo{};
  // Requests the plug-in made on the audio thread other than the time and
  // the process level (the question a host answers on that thread, which a
  // chunk or a program set there asks).
  static inline std::atomic<int> audioThreadRequests{0};
  // audioMasterAutomate from other threads: how many, and the latest value per index.
  static inline std::atomic<int> automations{0};
  static inline std::atomic<float> automated[kHostParameterCount] = {};
  static inline std::atomic<int> displayUpdates{0};

  // Runs `answer` inside every request the plug-in makes from a thread other
  // than the audio thread (the plug-in's worker asks at any time, so the
  // answer is swapped under a lock and run from a copy).
  static void answerOtherRequests(std::function<void(VstInt32 opcode)> answer) {
    const std::lock_guard<std::mutex> guard(otherRequestLock);
    duringOtherRequest = std::move(answer);
  }

  static void reset() {
    answerOtherRequests(nullptr);
    duringTimeRequest = nullptr;
    audioThreadRequests = 0;
    automations = 0;
    for (auto& value : automated) value = -1.0f;
    displayUpdates = 0;
    timeInfo = VstTimeInfo{};
    timeInfo.sampleRate = 48000.0;
    timeInfo.tempo = 120.0;
    timeInfo.flags = kVstTransportPlaying | kVstTempoValid;
  }

  static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt) {
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterGetTime && onAudioThread) {
      if (duringTimeRequest) duringTimeRequest();
      return reinterpret_cast<VstIntPtr>(&timeInfo);
    }
    if (opcode == audioMasterGetCurrentProcessLevel)
      return onAudioThread ? kVstProcessLevelRealtime : kVstProcessLevelUser;
    if (onAudioThread) audioThreadRequests.fetch_add(1);
    if (!onAudioThread && opcode == audioMasterAutomate && index >= 0 && index < kHostParameterCount) {
      automated[index] = opt;
      automations.fetch_add(1);
    }
    if (!onAudioThread && opcode == audioMasterUpdateDisplay) displayUpdates.fetch_add(1);
    if (!onAudioThread) {
      std::function<void(VstInt32)> answer;
      {
        const std::lock_guard<std::mutex> guard(otherRequestLock);
        answer = duringOtherRequest;
      }
      if (answer) answer(opcode);
    }
    return opcode == audioMasterGetTime ? reinterpret_cast<VstIntPtr>(&timeInfo) : 0;
  }

 private:
  static inline std::mutex otherRequestLock;
  static inline std::function<void(VstInt32 opcode)> duringOtherRequest;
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

// Whether this system lets a thread be scheduled in real time (else a
// plain thread's chunks and programs are set at once, and may wait).
bool realTimeSchedulingPermitted() {
  bool permitted = false;
  std::thread([&] {
    sched_param parameters{};
    parameters.sched_priority = 1;
    permitted = ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &parameters) == 0;
  }).join();
  return permitted;
}

// Another thread of the host (its GUI or state thread) that, when asked,
// calls the plug-in as hosts do at any time: it saves the state
// (effGetChunk, which waits for the sound's record) and asks a preset's name
// by the vendor call (which waits for the preset library).
class HostsOtherThread {
 public:
  explicit HostsOtherThread(AEffect* effect) : effect_(effect), thread_([this] { run(); }) {}
  ~HostsOtherThread() {
    stop_ = true;
    thread_.join();
  }
  HostsOtherThread(const HostsOtherThread&) = delete;
  HostsOtherThread& operator=(const HostsOtherThread&) = delete;

  bool isThisThread() const { return std::this_thread::get_id() == thread_.get_id(); }
  // True when the calls asked for now return within `patience`.
  bool callsReturnWithin(std::chrono::seconds patience) {
    const uint64_t asked = asked_.fetch_add(1) + 1;
    for (const auto until = Clock::now() + patience; answered_.load() < asked;) {
      if (Clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
  }

 private:
  void run() {
    for (uint64_t done = 0; !stop_.load() || done < asked_.load();) {
      if (done == asked_.load()) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        continue;
      }
      done = asked_.load();
      void* data = nullptr;
      effect_->dispatcher(effect_, effGetChunk, 0, 0, &data, 0.0f);
      char name[64] = {};
      effect_->dispatcher(effect_, effVendorSpecific, kMakerCall, 1001001 + kFirstLoaded, name, kPresetNameAt);
      answered_ = done;
    }
  }

  AEffect* effect_;
  std::atomic<uint64_t> asked_{0}, answered_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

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
    const long faulted = (after.ru_minflt - before.ru_minflt) + (after.ru_majflt - before.ru_majflt);
    ++calls;
    allocations += allocated;
    maps += mapped;
    note(firstAllocation, allocated, what, "allocations");
    note(firstMap, mapped, what, "maps");
    if (!kSleepsAreOurs) return;
    // A fault of the sanitizer's shadow memory sleeps while another thread
    // maps or unmaps (the kernel's lock of the address space): such a
    // sleep is the sanitizer's too.
    if (!kFaultsAreOurs && faulted > 0) return;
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
    startInstance();
    ASSERT_NE(plugin, nullptr);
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

  // A fresh instance on this thread, resumed at 48 kHz.
  void startInstance() {
    plugin.reset(static_cast<LumoBrakV*>(createEffectInstance(&AutomatingHost::callback)));
    if (plugin == nullptr) return;
    effect = plugin->getAeffect();
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, effSetBlockSize, 0, kBlock, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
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
    // The delay on at wet level 0 without its lines, as a sound that keeps it
    // silent leaves it: the host's first block below switches it on from the
    // audio thread, before the other thread's first change. Lines the
    // plug-in's worker was making meanwhile arrive and are let go first.
    plugin->setParameter(ON_DELAI, 0.0f);
    render();
    plugin->engine().serviceEffectLines();
    render();
    plugin->setParameter(DRY_WET_DELAI, 0.0f);
    plugin->setParameter(ON_DELAI, 1.0f);
    render();
    std::atomic<bool> changesDone{false}, firstBlockSet{false};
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
        firstBlockSet = true;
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
    while (!firstBlockSet.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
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

// ---- What waits is done off the audio thread ----

// A host that picks the program on its audio thread, between two blocks,
// while its GUI thread owns the sound (the editor, a save) or holds the
// preset library (a save waiting for another process): the call waits for
// nothing, allocates and maps nothing, and the program is applied a moment
// later, off the audio thread (the host hears all its parameters).
TEST_F(HostAudioThread, SetProgramOnTheAudioThreadWaitsForNothingAndIsAppliedAfterwards) {
  if (!realTimeSchedulingPermitted())
    GTEST_SKIP() << "the system refuses real-time scheduling: the host's audio thread would be a plain one";
  struct Case {
    const char* what;
    std::function<void(std::atomic<bool>& holding, std::atomic<bool>& letGo)> hold;  // on the GUI thread
  };
  // Held until the audio thread is done, or for two seconds at most: a
  // setProgram that waits for the holder then shows as a wait, not a hang.
  const auto until = [](std::atomic<bool>& letGo) {
    for (const auto end = Clock::now() + std::chrono::seconds(2); !letGo.load() && Clock::now() < end;)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  const std::vector<Case> cases = {
      {"the sound owned by another thread",
       [&](std::atomic<bool>& holding, std::atomic<bool>& letGo) {
         const RecordLock record = plugin->liveProgram().lockRecord();
         holding = true;
         until(letGo);
       }},
      {"the preset library held by another thread",
       [&](std::atomic<bool>& holding, std::atomic<bool>& letGo) {
         const lumo::presets::LibraryLock library;
         holding = true;
         until(letGo);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(plugin->waitForPresetWorker(10000));
    AutomatingHost::reset();
    std::atomic<bool> holding{false}, letGo{false};
    std::thread gui([&] { c.hold(holding, letGo); });
    while (!holding.load()) std::this_thread::yield();
    CallRecord program("setProgram");
    std::thread audio([&] {
      becomeTheAudioThread();
      for (int block = 0; block < 3; ++block) render();
      program.measure("setProgram", [&] { effect->dispatcher(effect, effSetProgram, 0, 0, nullptr, 0.0f); });
      for (int block = 0; block < 3; ++block) render();
    });
    audio.join();
    letGo = true;
    gui.join();
    ASSERT_TRUE(plugin->waitForPresetWorker(10000));
    EXPECT_EQ(program.allocations, 0) << program.firstAllocation;
    EXPECT_EQ(program.maps, 0) << program.firstMap;
    EXPECT_EQ(program.waits, 0) << program.firstWait;
    EXPECT_EQ(AutomatingHost::audioThreadRequests.load(), 0) << "requests of the host on its audio thread";
    EXPECT_EQ(AutomatingHost::automations.load(), kHostParameterCount) << "the host hears the program";
    EXPECT_EQ(AutomatingHost::automated[CUT_OFF].load(), get(CUT_OFF));
  }
}

// A host that restores a state on its audio thread while its GUI thread owns
// the sound: the call waits for nothing, allocates and maps nothing; the
// chunk lands a moment later, under a value the host set after it, and
// under a chunk another thread set after it.
TEST_F(HostAudioThread, AChunkSetOnTheAudioThreadWaitsForNothingAndLandsInItsOrder) {
  if (!realTimeSchedulingPermitted())
    GTEST_SKIP() << "the system refuses real-time scheduling: the host's audio thread would be a plain one";
  ProgramRecord later;
  std::memcpy(&later, chunk.data(), sizeof later);
  later.cutoff = 0.45f;
  struct Case {
    const char* what;
    bool laterChunk;  // the GUI thread sets `later` after the audio thread's chunk
    int index;
    float expected;
  };
  const Case cases[] = {
      {"a value set after it", false, EMPHASIS, 0.83f},
      {"its own value", false, CUT_OFF, 0.25f},
      {"a chunk set after it on another thread", true, CUT_OFF, 0.45f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(plugin->waitForPresetWorker(10000));
    set(CUT_OFF, 0.7f);
    set(EMPHASIS, 0.6f);
    std::atomic<bool> holding{false}, audioDone{false};
    std::thread gui([&] {
      const RecordLock record = plugin->liveProgram().lockRecord();
      holding = true;
      // Until the audio thread is done, two seconds at most (a wait for
      // this thread then shows as a wait, not a hang).
      for (const auto end = Clock::now() + std::chrono::seconds(2); !audioDone.load() && Clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (c.laterChunk) plugin->setChunk(&later, VstInt32(sizeof later), false);
    });
    while (!holding.load()) std::this_thread::yield();
    CallRecord restore("setChunk");
    std::thread audio([&] {
      becomeTheAudioThread();
      for (int block = 0; block < 3; ++block) render();
      {
        std::vector<unsigned char> copy = chunk;  // the host's buffer, gone after the call
        restore.measure("setChunk", [&] {
          effect->dispatcher(effect, effSetChunk, 0, VstIntPtr(copy.size()), copy.data(), 0.0f);
        });
      }
      if (!c.laterChunk) set(EMPHASIS, 0.83f);
      for (int block = 0; block < 3; ++block) render();
    });
    audio.join();
    audioDone = true;
    gui.join();
    ASSERT_TRUE(plugin->waitForPresetWorker(10000));
    render();
    EXPECT_EQ(restore.allocations, 0) << restore.firstAllocation;
    EXPECT_EQ(restore.maps, 0) << restore.firstMap;
    EXPECT_EQ(restore.waits, 0) << restore.firstWait;
    EXPECT_FLOAT_EQ(get(c.index), c.expected);
  }
}

// Calls into the host noted while their thread owned the sound wait for a
// moment without our locks. A call the host makes on its audio thread
// outside the callbacks is no such moment: the host's answer may wait for
// its other threads there. They reach the host from another thread.
TEST_F(HostAudioThread, CallsIntoTheHostThatWaitedAreMadeOffTheAudioThread) {
  AutomatingHost::reset();
  {
    const RecordLock record = plugin->liveProgram().lockRecord();
    plugin->setParameterAutomated(CUT_OFF, 0.61f);
    plugin->updateDisplay();
  }
  std::thread audio([&] {
    becomeTheAudioThread();
    render();
    effect->dispatcher(effect, effGetProgram, 0, 0, nullptr, 0.0f);
    render();
  });
  audio.join();
  ASSERT_TRUE(plugin->waitForPresetWorker(10000));
  EXPECT_EQ(AutomatingHost::audioThreadRequests.load(), 0) << "requests of the host on its audio thread";
  EXPECT_EQ(AutomatingHost::automated[CUT_OFF].load(), 0.61f);
  EXPECT_EQ(AutomatingHost::displayUpdates.load(), 1);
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
  startInstance();
  ASSERT_NE(plugin, nullptr);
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
    // its automation lock, and the audio thread goes on setting and getting;
    // the host's other thread, which the answer waits for, saves the state
    // and reads a preset's name meanwhile.
    HostsOtherThread other(effect);
    AutomatingHost::answerOtherRequests([&](VstInt32 opcode) {
      // One is enough: let the change end. The other thread's own calls are answered plainly.
      if (failed() || other.isThisThread()) return;
      if (!other.callsReturnWithin(kGenerous)) {
        fail(requestName(opcode) +
             ": the host's other thread could not save the state or read a preset's name while it ran (a lock of "
             "ours held across the request)");
        return;
      }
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
    });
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
    // The worker may make the change's requests, even once it returned:
    // the audio thread plays on until it is done.
    EXPECT_TRUE(plugin->waitForPresetWorker(30000));
    stop = true;
    audio.join();
    AutomatingHost::answerOtherRequests(nullptr);
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
  }
}

// ---- A value the host set holds ----

// The engine's fresh pages, given as the system gives them; the first one a
// change takes on the test's own thread while armed stops it there (a
// change takes them once it has read its input, for the effects its sound
// switches on, before it swaps the sound).
struct PagesOfAChange {
  static inline std::atomic<bool> armed{false};
  static inline std::thread::id changeThread;  // set before the source is installed
  static inline std::function<void()> stop;    // the same

  static void* take(std::size_t bytes) {
    if (armed.load() && std::this_thread::get_id() == changeThread && armed.exchange(false)) stop();
    return lumo::platform::takeFreshPages(bytes);
  }
  static void give(void* start, std::size_t bytes) { lumo::platform::giveBackPages(start, bytes); }
};
constexpr lumo::engine::PageSource kPagesOfAChange{&PagesOfAChange::take, &PagesOfAChange::give};

TEST_F(HostAudioThread, AValueSetOnTheAudioThreadWhileAnotherThreadIsInTheMiddleOfAChangeHolds) {
  // The GUI thread's change stops at one of its moments (as the system's
  // pages or a host's answer may take a while); meanwhile the audio thread
  // sets a value, before a block or from inside audioMasterGetTime. The
  // value came after the change was asked for: it must hold after the next
  // block and after the change.
  ProgramRecord morphed;
  ASSERT_EQ(chunk.size(), sizeof morphed);
  std::memcpy(&morphed, chunk.data(), sizeof morphed);
  struct Change {
    const char* what;
    std::function<void()> run;
  };
  const std::vector<Change> changes = {
      {"setProgram", [&] { effect->dispatcher(effect, effSetProgram, 0, 0, nullptr, 0.0f); }},
      {"setChunk", [&] { setChunk(); }},
      {"a preset load by the vendor call", [&] { loadPreset(0); }},
      {"the sound map's morph", [&] { plugin->soundMap().setCurrentProgram(morphed); }},
  };
  // Where the change stops: with its input read, as it makes the memory of
  // the effects its sound switches on (it switches the chorus on afresh
  // below); holding the sound for its swap, while it waits for a render
  // under way; in its first request of the host, once it is done.
  enum class Moment { InputRead, Swapping, FirstHostRequest };
  const std::pair<Moment, const char*> moments[] = {{Moment::InputRead, "with its input read"},
                                                    {Moment::Swapping, "swapping the sound"},
                                                    {Moment::FirstHostRequest, "in its first host request"}};
  // How long the change stays stopped: not a limit any call must keep (a
  // change that goes on sooner only makes the case weaker).
  constexpr auto kStopped = std::chrono::seconds(2);
  enum { kRunning, kStoppedInChange, kValueSet };
  std::atomic<int> phase{kRunning};
  const auto stopUntilTheValueIsSet = [&] {
    int running = kRunning;
    if (!phase.compare_exchange_strong(running, kStoppedInChange)) return;
    for (const auto until = Clock::now() + kStopped; phase.load() == kStoppedInChange && Clock::now() < until;)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  PagesOfAChange::changeThread = std::this_thread::get_id();
  PagesOfAChange::stop = stopUntilTheValueIsSet;
  lumo::engine::setPageSource(&kPagesOfAChange);
  ProcessLockImpl& processLock = plugin->liveProgram().processLock();
  int caseNumber = 0;
  for (const Change& change : changes)
    for (const auto& momentAndWhere : moments)
      for (const bool inside : {false, true}) {
        // Plain names: lambdas below capture the moment (a structured binding cannot be captured).
        const Moment moment = momentAndWhere.first;
        const char* const where = momentAndWhere.second;
        SCOPED_TRACE(std::string(change.what) + ", " + where +
                     (inside ? ", set inside audioMasterGetTime" : ", set before a block"));
        const int index = inside ? EMPHASIS : CUT_OFF;
        // A value of its own for each case: none is there before it is set.
        const float value = (inside ? 0.55f : 0.7f) + 0.01f * float(caseNumber++);
        // The chorus on in the sound (the editor's switch), its lines not yet
        // asked for: a change makes them before it swaps the sound. The
        // worker first ends what the case before left it (lines, host
        // calls): lines it sent later would still be on their way, and the
        // change would make none.
        ASSERT_TRUE(plugin->waitForPresetWorker(10000));
        plugin->setParameter(ON_CHORUS, 0.0f);
        render();
        plugin->engine().serviceEffectLines();
        render();
        ASSERT_TRUE(plugin->waitForPresetWorker(10000));
        plugin->setParameter(ON_CHORUS, 1.0f);
        phase = kRunning;
        std::atomic<bool> changeOver{false};
        bool insideDue = false, insideMade = false, stopped = false;
        float afterNextBlock = -1.0f, afterChange = -1.0f;
        PagesOfAChange::armed = moment == Moment::InputRead;
        if (moment == Moment::FirstHostRequest)
          AutomatingHost::answerOtherRequests([&](VstInt32) { stopUntilTheValueIsSet(); });
        // A render under way (on another audio thread of the host), which a
        // swap waits for: it ends once the value is set.
        std::atomic<bool> rendering{false};
        std::thread renderUnderWay;
        if (moment == Moment::Swapping)
          renderUnderWay = std::thread([&] {
            const ProcessLockImpl::AudioSection section(processLock);
            rendering = section.entered();
            for (const auto until = Clock::now() + kGenerous; phase.load() != kValueSet && !changeOver.load() &&
                                                              Clock::now() < until;)
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
          });
        while (moment == Moment::Swapping && !rendering.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        AutomatingHost::duringTimeRequest = [&] {
          if (!insideDue) return;
          insideDue = false;
          set(EMPHASIS, value);
          insideMade = true;
        };
        const auto reached = [&] {
          return moment == Moment::Swapping ? processLock.isProcessLocked() : phase.load() == kStoppedInChange;
        };
        std::thread audio([&] {
          becomeTheAudioThread();
          // The worker may make the change's first host request, even once
          // the change returned: the moment can come until it is idle.
          const auto mayStillCome = [&] { return !changeOver.load() || !plugin->waitForPresetWorker(0); };
          while (!reached() && mayStillCome()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          stopped = reached();
          if (inside) {
            // The plug-in asks for the time at the start of every block.
            insideDue = true;
            for (int tries = 0; tries < 50 && !insideMade; ++tries) {
              render();
              if (!insideMade) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
          } else {
            set(CUT_OFF, value);
          }
          phase = kValueSet;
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
        if (renderUnderWay.joinable()) renderUnderWay.join();
        PagesOfAChange::armed = false;
        AutomatingHost::answerOtherRequests(nullptr);
        AutomatingHost::duringTimeRequest = nullptr;
        EXPECT_TRUE(stopped) << "the change never came to that moment";
        if (inside) {
          ASSERT_TRUE(insideMade) << "the plug-in never asked for the time on the audio thread";
        }
        EXPECT_EQ(afterNextBlock, value) << "after the next block";
        EXPECT_EQ(afterChange, value) << "after the change";
      }
  PagesOfAChange::stop = nullptr;
  lumo::testing::watchEngineMaps();
}

// A preset a MIDI program change asked for gives way to the values set
// after the program change, not only to those set after its load began: the
// load may wait a while for the library (a save holds it, waiting for
// another process), and a value the host sets meanwhile reaches the sound
// the load replaces.
TEST_F(HostAudioThread, AValueSetAfterAProgramChangeHoldsWhileItsLoadWaitsForTheLibrary) {
  ASSERT_EQ(plugin->presetSession().selectPreset(0, 0, kFirstLoaded), 0);
  ASSERT_TRUE(plugin->waitForPresetWorker(10000));
  constexpr unsigned char kProgram = kFirstLoaded + 1;  // Bass3: cutoff 0.33, emphasis 0.2
  constexpr float kSetAfter = 0.77f;
  set(EMPHASIS, 0.6f);
  std::optional<lumo::presets::LibraryLock> library;
  library.emplace();  // held by this thread, as by a save waiting for another process
  bool loadWaited = false;
  std::thread audio([&] {
    becomeTheAudioThread();
    lumo::testing::MidiEventList programChange;
    programChange.add(0, 0xC0, kProgram, 0);
    effect->dispatcher(effect, effProcessEvents, 0, 0, programChange.get(), 0.0f);
    render();
    // The worker's load waits for the library now.
    for (const auto until = Clock::now() + kGenerous;
         !lumo::presets::LibraryLock::aBriefWaiterWaits() && Clock::now() < until;)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    loadWaited = lumo::presets::LibraryLock::aBriefWaiterWaits();
    set(CUT_OFF, kSetAfter);
    render();
  });
  audio.join();
  library.reset();
  ASSERT_TRUE(loadWaited) << "the program change's load never waited for the library";
  ASSERT_TRUE(plugin->waitForPresetWorker(10000));
  render();
  EXPECT_FLOAT_EQ(get(EMPHASIS), 0.2f) << "the preset was loaded";
  EXPECT_EQ(get(CUT_OFF), kSetAfter) << "the value set after the program change";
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
