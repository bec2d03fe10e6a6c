#pragma once
// A host that renders the plug-in on threads of its own: it makes the
// instance on the test's thread and calls it from others, as offline
// renderers and real-time hosts do. It answers the process level it is told
// to, counts how often the plug-in asks it, and runs a test's code inside
// its answer to audioMasterGetTime (a host's code between the plug-in's
// calls and inside its render).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/vst2/VstPluginEntry.h"
#include "plugin/LumoBrakV.h"
#include "tests/support/MidiEventList.h"
#include "tests/support/RealTimeThread.h"

namespace lumo::testing {

struct RenderingHost {
  // The answer to audioMasterGetCurrentProcessLevel, how often it was
  // asked, and how often inside a render (HostCalls::render).
  static inline std::atomic<VstInt32> processLevel{kVstProcessLevelUnknown};
  static inline std::atomic<int> processLevelAsked{0};
  static inline std::atomic<int> processLevelAskedInRender{0};
  static inline std::atomic<bool> rendering{false};
  // Run inside audioMasterGetTime (on the thread that renders), once each time it is set.
  static inline std::function<void()> duringTimeRequest;
  // audioMasterAutomate calls.
  static inline std::atomic<int> automations{0};

  static void reset() {
    processLevel = kVstProcessLevelUnknown;
    processLevelAsked = 0;
    processLevelAskedInRender = 0;
    duringTimeRequest = nullptr;
    automations = 0;
  }

  static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    switch (opcode) {
      case audioMasterVersion: return 2400;
      case audioMasterGetCurrentProcessLevel:
        processLevelAsked.fetch_add(1);
        if (rendering) processLevelAskedInRender.fetch_add(1);
        return processLevel.load();
      case audioMasterGetTime:
        if (duringTimeRequest) {
          const std::function<void()> run = std::move(duringTimeRequest);
          duringTimeRequest = nullptr;
          run();
        }
        return 0;
      case audioMasterAutomate: automations.fetch_add(1); return 0;
      default: return 0;
    }
  }

  static std::unique_ptr<LumoBrakV> make() {
    return std::unique_ptr<LumoBrakV>(static_cast<LumoBrakV*>(createEffectInstance(&RenderingHost::callback)));
  }
};

// The calls of a host on one instance, by the dispatcher as hosts make them.
struct HostCalls {
  explicit HostCalls(LumoBrakV& plugin) : effect(plugin.getAeffect()) {}
  void start(float rate, VstInt32 block) const {
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, rate);
    effect->dispatcher(effect, effSetBlockSize, 0, block, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
  }
  void setChunk(std::vector<unsigned char> bytes) const {  // a copy: the host's buffer
    effect->dispatcher(effect, effSetChunk, 0, VstIntPtr(bytes.size()), bytes.data(), 0.0f);
  }
  std::vector<unsigned char> getChunk() const {
    void* data = nullptr;
    const VstIntPtr size = effect->dispatcher(effect, effGetChunk, 0, 0, &data, 0.0f);
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (size <= 0 || bytes == nullptr) return {};
    return std::vector<unsigned char>(bytes, bytes + size);
  }
  void setProgram(VstIntPtr program) const { effect->dispatcher(effect, effSetProgram, 0, program, nullptr, 0.0f); }
  void midi(int frame, unsigned char status, unsigned char data1, unsigned char data2 = 0) const {
    MidiEventList events;
    events.add(frame, status, data1, data2);
    effect->dispatcher(effect, effProcessEvents, 0, 0, events.get(), 0.0f);
  }
  void set(int index, float value) const { effect->setParameter(effect, index, value); }
  // The chunk the host saves once it has set these values (index, value).
  std::vector<unsigned char> chunkWith(const std::vector<std::pair<int, float>>& values) const {
    for (const auto& [index, value] : values) set(index, value);
    return getChunk();
  }
  float get(int index) const { return effect->getParameter(effect, index); }
  // One block of `frames`, both channels appended to `into` when given.
  void render(VstInt32 frames, std::vector<float>* into = nullptr) const {
    std::vector<float> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
    float* outputs[2] = {left.data(), right.data()};
    RenderingHost::rendering = true;
    effect->processReplacing(effect, nullptr, outputs, frames);
    RenderingHost::rendering = false;
    if (into == nullptr) return;
    into->insert(into->end(), left.begin(), left.end());
    into->insert(into->end(), right.begin(), right.end());
  }
  AEffect* effect;
};

inline std::vector<unsigned char> fixtureChunk(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace lumo::testing
