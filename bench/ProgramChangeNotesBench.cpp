// The notes a MIDI program change brings with it, as a host plays them: the
// program change and a note in one effProcessEvents, the plug-in built
// in-process. Prints, over several rounds, the medians of:
//   - real time (a SCHED_FIFO thread paced as by a sound card, 64 frames at
//     48 kHz): how long after the call the note is heard with the new
//     preset, and whether it sounds to the end held;
//   - offline (a plain render thread, 512 frames at 44.1 kHz): whether the
//     render equals the same note after a load of that preset, sample for
//     sample, and where the note starts against its own frame;
//   - real time while another process holds the library's lock file (the
//     load waits for it): how long a 127 ms note struck with the program
//     change waits before it is heard and how long it sounds.
// Usage: bench_program_change_notes [rounds]   (default 11)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/vst2/VstPluginEntry.h"
#include "plugin/LumoBrakV.h"
#include "tests/support/LibraryTree.h"
#include "tests/support/LockHolder.h"
#include "tests/support/MidiEventList.h"
#include "tests/support/RealTimeThread.h"
#include "tests/support/TestDataFolder.h"

namespace {

using lumo::testing::LockHolder;
using lumo::testing::runOnARealTimeThread;
using lumo::testing::SoundCardPace;

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

const char* const kSilent = "LEVEL_OSC1 0\nLEVEL_OSC2 0\nLEVEL_OSC3 0\nLEVEL_NOISE 0\nLEVEL_EXT 0\n";
const char* const kTone =
    "LEVEL_OSC1 1\nLEVEL_OSC2 0\nLEVEL_OSC3 0\nLEVEL_NOISE 0\nVOLUME 0.8\nCUT_OFF 0.6\n"
    "LEVEL_SUSTAIN_VCA 1\nTEMPS_ATTAQUE_VCA 0\nTEMPS_DECAY_VCA 0\nON_CHORUS 0\nON_DELAI 0\n";

struct Instance {
  std::unique_ptr<LumoBrakV> plugin;
  AEffect* effect = nullptr;

  Instance(float rate, VstInt32 block, int preset) {
    plugin.reset(static_cast<LumoBrakV*>(createEffectInstance(&hostCallback)));
    effect = plugin->getAeffect();
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, rate);
    effect->dispatcher(effect, effSetBlockSize, 0, block, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    plugin->presetSession().selectPreset(0, 0, preset);
    plugin->waitForPresetWorker(20000);
  }
  void send(lumo::testing::MidiEventList& events) const {
    effect->dispatcher(effect, effProcessEvents, 0, 0, events.get(), 0.0f);
  }
  // What each real-time round measures: a program change to preset 1 and
  // a note struck with it, in one call.
  void sendProgramChangeWithANote() const {
    lumo::testing::MidiEventList events;
    events.add(0, 0xC0, 1);
    events.add(0, 0x90, 60, 100);
    send(events);
  }
  // One block; the peak of both channels, the left channel appended to `into`.
  float render(VstInt32 frames, std::vector<float>* into = nullptr) const {
    std::vector<float> left(std::size_t(frames), 0.0f), right(std::size_t(frames), 0.0f);
    float* outputs[2] = {left.data(), right.data()};
    effect->processReplacing(effect, nullptr, outputs, frames);
    float peak = 0.0f;
    for (VstInt32 i = 0; i < frames; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    if (into != nullptr) into->insert(into->end(), left.begin(), left.end());
    return peak;
  }
};

double median(std::vector<double> values) {
  if (values.empty()) return -1.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  lumo::testing::TestDataFolder data;
  const lumo::testing::LibraryTree tree(data);
  tree.addBank(0, "Keys", true);
  tree.addSubBank(0, 0, "Bass");
  tree.addPreset(0, 0, 0, "Hush", kSilent);
  tree.addPreset(0, 0, 1, "Tone", kTone);
  tree.addPreset(0, 0, 2, "Plain", "VOLUME 0.8\nLEVEL_SUSTAIN_VCA 1\nTEMPS_ATTAQUE_VCA 0\nTEMPS_DECAY_VCA 0\n");

  // ---- Real time ----
  {
    constexpr float kRate = 48000.0f;
    constexpr VstInt32 kBlock = 64;
    std::vector<double> onsets;
    int held = 0, heard = 0;
    bool scheduled = true;
    for (int round = 0; round < rounds && scheduled; ++round) {
      const Instance instance(kRate, kBlock, 0);
      scheduled = runOnARealTimeThread([&] {
        SoundCardPace pace(kRate);
        for (int block = 0; block < 8; ++block) {
          instance.render(kBlock);
          pace.played(kBlock);
        }
        instance.sendProgramChangeWithANote();
        int first = -1;
        bool cut = false;
        for (int block = 0; block < 600; ++block) {
          const float peak = instance.render(kBlock);
          pace.played(kBlock);
          if (first < 0 && peak > 0.02f) first = block;
          if (first >= 0 && peak < 0.005f) cut = true;
        }
        if (first >= 0) {
          ++heard;
          onsets.push_back(double(first) * kBlock * 1000.0 / kRate);
          if (!cut) ++held;
        }
      });
    }
    if (!scheduled)
      std::printf("real time: the system refuses real-time scheduling\n");
    else
      std::printf("real time, 64 frames at 48 kHz: heard in %d of %d, held to the end in %d; onset %.2f ms (median)\n",
                  heard, rounds, held, median(onsets));
  }

  // ---- Offline ----
  {
    constexpr float kRate = 44100.0f;
    constexpr VstInt32 kBlock = 512;
    const auto render = [&](bool byProgramChange) {
      std::vector<float> sound;
      const Instance instance(kRate, kBlock, 0);
      std::thread([&] {
        for (int block = 0; block < 3; ++block) instance.render(kBlock);
        lumo::testing::MidiEventList events;
        if (byProgramChange)
          events.add(0, 0xC0, 1);
        else
          instance.plugin->presetSession().selectPreset(0, 0, 1);
        events.add(100, 0x90, 60, 100);
        instance.send(events);
        for (int block = 0; block < 40; ++block) instance.render(kBlock, &sound);
      }).join();
      return sound;
    };
    // The first frame above a small level: where the note is first heard.
    const auto start = [](const std::vector<float>& sound) {
      return double(std::find_if(sound.begin(), sound.end(), [](float s) { return std::fabs(s) > 1e-4f; }) -
                    sound.begin());
    };
    const std::vector<float> loaded = render(false);
    int identical = 0;
    std::vector<double> starts;
    for (int round = 0; round < rounds; ++round) {
      const std::vector<float> changed = render(true);
      if (changed.size() == loaded.size() && std::memcmp(changed.data(), loaded.data(), loaded.size() * sizeof(float)) == 0)
        ++identical;
      starts.push_back(start(changed));
    }
    std::printf("offline, 512 frames at 44.1 kHz: equal to the note after a load in %d of %d; "
                "the note (at frame 100) heard from frame %.0f (median), after a load from frame %.0f\n",
                identical, rounds, median(starts), start(loaded));
  }

  // ---- Real time, the library busy ----
  {
    constexpr float kRate = 48000.0f;
    constexpr VstInt32 kBlock = 64;
    constexpr int kNoteFrames = int(0.127 * kRate);
    std::vector<double> delays, lengths;
    int heard = 0;
    bool scheduled = true;
    const int busyRounds = std::min(rounds, 5);
    for (int round = 0; round < busyRounds && scheduled; ++round) {
      const Instance instance(kRate, kBlock, 2);
      const LockHolder other({data.path() + "/Lumo V2/library.lock"});
      if (!other.held()) {
        std::printf("library busy: the lock file could not be held\n");
        break;
      }
      scheduled = runOnARealTimeThread([&] {
        SoundCardPace pace(kRate);
        instance.render(kBlock);
        pace.played(kBlock);
        instance.sendProgramChangeWithANote();
        std::vector<float> sound;
        for (int block = 0; block * kBlock < int(0.6 * kRate); ++block) {
          if (block * kBlock <= kNoteFrames && (block + 1) * kBlock > kNoteFrames) {
            lumo::testing::MidiEventList off;
            off.add(kNoteFrames - block * kBlock, 0x80, 60, 0);
            instance.send(off);
          }
          instance.render(kBlock, &sound);
          pace.played(kBlock);
        }
        float peak = 0.0f;
        for (float s : sound) peak = std::max(peak, std::fabs(s));
        if (peak < 0.01f) return;
        int first = -1, last = -1;
        for (std::size_t i = 0; i < sound.size(); ++i)
          if (std::fabs(sound[i]) > 0.1f * peak) {
            if (first < 0) first = int(i);
            last = int(i);
          }
        ++heard;
        delays.push_back(first * 1000.0 / kRate);
        lengths.push_back((last - first) * 1000.0 / kRate);
      });
    }
    if (!scheduled)
      std::printf("library busy: the system refuses real-time scheduling\n");
    else
      std::printf("real time, the library another process's: a 127 ms note heard in %d of %d, %.1f ms after the "
                  "call, sounding %.1f ms (medians)\n",
                  heard, busyRounds, median(delays), median(lengths));
  }
  return 0;
}
