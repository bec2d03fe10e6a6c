// The line memory of the chorus and the stereo delay, and the soft clippers'
// histories, between the threads: providers (any thread but the render
// thread, under the post lock) allocate and free it; the render thread lends
// it to the effect while the effect is switched on (the clippers: while any
// clips; the triangle rings: while some oscillator plays a triangle) and
// drops it when it is switched off. EffectLineMemory.h tells who
// owns what when.

#include <mutex>

#include "engine/core/CLumo.h"

using namespace lumo::engine;

namespace {

// The triangle rings of the three oscillator banks, one after the other.
std::size_t triangleBankFloats() { return 2 * lumo::engine::osc::kRingSize * static_cast<std::size_t>(kMaxVoices); }

std::size_t lineFloats(int effect) {
  if (effect == kLinedTriangles) return 3 * triangleBankFloats();
  if (effect == kLinedClippers) return CSourceMixer::kClipperHistoryFloats + COutputAmp::kClipperHistoryFloats;
  return effect == kLinedDelay ? CStereoDelay::lineMemoryLength() : CChorus::lineMemoryLength();
}

}  // namespace

void CLumo::serviceEffectLines() {
  std::lock_guard<std::mutex> lock(postMutex_);
  provideEffectLines(-1);
}

void CLumo::provideEffectLines(int switchedOn) {
  lineMemory_.freeDropped();
  for (int effect : {kLinedChorus, kLinedDelay, kLinedClippers, kLinedTriangles}) {
    if (effect != switchedOn && !lineMemory_.wanted(effect)) continue;
    LineHandOver handOver;
    if (!lineMemory_.provide(effect, lineFloats(effect), handOver)) continue;
    PostedRequest request{};
    request.kind = PostedRequest::LINES;
    request.lines = handOver;
    if (!posted_->push(request)) lineMemory_.withdraw(handOver);
  }
}

std::size_t CLumo::effectLineBytes() {
  std::lock_guard<std::mutex> lock(postMutex_);
  return lineMemory_.ownedBytes();
}

bool CLumo::effectHasLines(int effect) const {
  if (effect == kLinedTriangles) return units_.oscillators[0].hasTriangleRings();
  if (effect == kLinedClippers) return units_.mixer.hasClipperHistories();
  return effect == kLinedDelay ? units_.delay.hasLines() : units_.chorus.hasLines();
}

void CLumo::receiveEffectLines(const LineHandOver& handOver) {
  bool held = false;
  if (handOver.effect == kLinedTriangles) {
    COscillatorBank* banks = units_.oscillators;
    held = !banks[0].hasTriangleRings() && handOver.floats >= lineFloats(kLinedTriangles);
    for (int n = 0; n < 3 && held; ++n) {
      held = banks[n].attachTriangleRings(handOver.memory + n * triangleBankFloats(), triangleBankFloats());
    }
    if (!held)
      for (int n = 0; n < 3; ++n) banks[n].detachTriangleRings();
  } else if (handOver.effect == kLinedClippers) {
    held = !units_.mixer.hasClipperHistories() && handOver.floats >= lineFloats(kLinedClippers);
    if (held) {
      units_.mixer.attachClipperHistories(handOver.memory);
      units_.amplifier.attachClipperHistories(handOver.memory + CSourceMixer::kClipperHistoryFloats);
    }
  } else if (handOver.effect == kLinedDelay)
    held = !units_.delay.hasLines() && units_.delay.attachLines(handOver.memory, handOver.floats);
  else
    held = !units_.chorus.hasLines() && units_.chorus.attachLines(handOver.memory, handOver.floats);
  lineMemory_.received(handOver, held);
}

// An effect switched off lets its lines go; one switched on without lines
// asks for them. The clippers hold their histories while any of them clips. The delay at wet level 0 is not heard (a sound can keep it
// on at 0): its lines go once the level has glided there and come back,
// empty, when the level rises.
void CLumo::settleEffectLines() {
  const bool chorusOn = chorusOn_ != 0;
  if (!chorusOn && units_.chorus.hasLines()) {
    units_.chorus.detachLines();
    lineMemory_.dropped(kLinedChorus);
  }
  lineMemory_.setWanted(kLinedChorus, chorusOn && !units_.chorus.hasLines());
  const bool delayOn = delayOn_ != 0;
  if ((!delayOn || units_.delay.wetSilent()) && units_.delay.hasLines()) {
    units_.delay.detachLines();
    lineMemory_.dropped(kLinedDelay);
  }
  lineMemory_.setWanted(kLinedDelay, delayOn && units_.delay.wetTarget() > 0.0f && !units_.delay.hasLines());
  const bool clips = units_.mixer.clips() || units_.amplifier.softClip();
  if (!clips && units_.mixer.hasClipperHistories()) {
    units_.mixer.detachClipperHistories();
    units_.amplifier.detachClipperHistories();
    lineMemory_.dropped(kLinedClippers);
  }
  lineMemory_.setWanted(kLinedClippers, clips && !units_.mixer.hasClipperHistories());
  bool triangles = false;
  for (COscillatorBank& bank : units_.oscillators) triangles = bank.trianglesWanted() || triangles;
  if (!triangles && units_.oscillators[0].hasTriangleRings()) {
    for (COscillatorBank& bank : units_.oscillators) bank.detachTriangleRings();
    lineMemory_.dropped(kLinedTriangles);
  }
  lineMemory_.setWanted(kLinedTriangles, triangles && !units_.oscillators[0].hasTriangleRings());
}
