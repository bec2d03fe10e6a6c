// The line memory of the chorus and the stereo delay, and the soft clippers'
// histories, between the threads: providers (any thread but the render
// thread, one at a time) allocate and free it; the render thread lends
// it to the effect while the effect is switched on (the clippers: while any
// clips; the triangle rings: while some oscillator plays a triangle) and
// drops it when it is switched off. EffectLineMemory.h tells who
// owns what when.
//
// The chorus's and the delay's lines hold what their settings read at the
// current rate, with room to grow by a quarter. A setting or a rate that
// reads further asks for a larger block, one that reads much less for a
// smaller one; the render thread moves the lines onto it with the newest
// samples they hold. Until it arrives a read beyond what the lines hold
// reads silence: only the echo of the past they did not keep is missing.

#include <algorithm>
#include <mutex>

#include "engine/core/CLumo.h"

using namespace lumo::engine;

namespace {

constexpr int32_t kLineGrain = 1024;  // samples: lines grow and shrink in steps of 4 kB a half

// The triangle rings of the three oscillator banks, one after the other.
std::size_t triangleBankFloats() { return 2 * lumo::engine::osc::kRingSize * static_cast<std::size_t>(kMaxVoices); }

// Blocks whose size never changes.
std::size_t fixedFloats(int effect) {
  if (effect == kLinedTriangles) return 3 * triangleBankFloats();
  return CSourceMixer::kClipperHistoryFloats + COutputAmp::kClipperHistoryFloats;
}

// Samples a line of an effect takes when its reads need `needed`: a quarter
// more, in whole grains, never beyond the longest it reads.
int32_t roomyLength(int32_t needed, int32_t longest) {
  const int64_t roomy = (int64_t(needed) * 5 / 4 + kLineGrain - 1) / kLineGrain * kLineGrain;
  return int32_t(std::min<int64_t>(roomy, std::max(longest, needed)));
}

// Publishes the block the effect takes when switched on, and asks for one
// while it `wants` lines and has none or lines of the wrong size: too short
// for what its settings read, or more than twice what they take.
template <class Unit>
void settleLines(EffectLineMemory& memory, int effect, const Unit& unit, bool wants, bool fullLength) {
  const int32_t needed = unit.lineLengthNeeded();
  const int32_t sized = fullLength ? unit.longestLineLength() : roomyLength(needed, unit.longestLineLength());
  const std::size_t floats = Unit::lineMemoryLength(sized);
  memory.setSwitchOnSize(effect, floats);
  const int32_t held = unit.lineLength();
  const bool resize = fullLength ? held != sized : held < needed || held > 2 * sized;
  memory.setWanted(effect, wants && (held == 0 || resize) ? floats : 0);
}

// An effect without lines takes any block; one with lines takes a block of
// another size only while it asks for one, and only when the block holds what
// the settings read now or more than the lines hold.
template <class Unit>
bool takeLines(Unit& unit, const LineHandOver& handOver, bool resizeWanted) {
  if (!unit.hasLines()) return unit.attachLines(handOver.memory, handOver.floats);
  if (!resizeWanted) return false;
  const auto length = int32_t(handOver.floats / Unit::lineMemoryLength(1));
  if (length < unit.lineLengthNeeded() && length <= unit.lineLength()) return false;
  return unit.moveLines(handOver.memory, handOver.floats);
}

}  // namespace

void CLumo::serviceEffectLines() {
  std::lock_guard<std::mutex> lock(providerMutex_);
  provideEffectLines(-1);
}

void CLumo::provideEffectLines(int switchedOn) {
  lineMemory_.freeDropped();
  for (int effect : {kLinedChorus, kLinedDelay, kLinedClippers, kLinedTriangles}) {
    const std::size_t wanted = lineMemory_.wanted(effect);
    if (wanted == 0 && effect != switchedOn) continue;
    const bool lined = effect == kLinedChorus || effect == kLinedDelay;
    std::size_t floats = wanted;
    if (floats == 0) floats = lined ? lineMemory_.switchOnSize(effect) : fixedFloats(effect);
    LineHandOver handOver;
    if (lineMemory_.provide(effect, floats, lined && wanted != 0, handOver)) lineMemory_.send(handOver);
  }
}

int CLumo::prepareEffectLines(uint32_t effects, LineHandOver (&prepared)[kLinedEffectCount]) {
  std::lock_guard<std::mutex> lock(providerMutex_);
  lineMemory_.freeDropped();
  int count = 0;
  for (int effect : {kLinedChorus, kLinedDelay, kLinedClippers, kLinedTriangles}) {
    if ((effects & (1u << effect)) == 0) continue;
    const bool lined = effect == kLinedChorus || effect == kLinedDelay;
    const std::size_t floats = lined ? lineMemory_.switchOnSize(effect) : fixedFloats(effect);
    // An effect with a block out (held or on its way) keeps it.
    if (lineMemory_.provide(effect, floats, false, prepared[count])) ++count;
  }
  return count;
}

void CLumo::takePreparedEffectLines(const LineHandOver* prepared, int count) {
  for (int n = 0; n < count; ++n) receiveEffectLines(prepared[n]);
  // An effect the program left off lets its block go at once.
  settleEffectLines();
}

std::size_t CLumo::effectLineBytes() {
  std::lock_guard<std::mutex> lock(providerMutex_);
  return lineMemory_.ownedBytes();
}

bool CLumo::effectHasLines(int effect) const {
  if (effect == kLinedTriangles) return units_.oscillators.banks[0].hasTriangleRings();
  if (effect == kLinedClippers) return units_.mixer.unit.hasClipperHistories();
  return effect == kLinedDelay ? units_.delay.unit.hasLines() : units_.chorus.unit.hasLines();
}

int32_t CLumo::effectLineLength(int effect) const {
  if (effect == kLinedDelay) return units_.delay.unit.lineLength();
  return effect == kLinedChorus ? units_.chorus.unit.lineLength() : 0;
}

void CLumo::receiveSentEffectLines() {
  for (int effect : {kLinedChorus, kLinedDelay, kLinedClippers, kLinedTriangles}) {
    LineHandOver handOver;
    if (lineMemory_.takeSent(effect, handOver)) receiveEffectLines(handOver);
  }
}

void CLumo::receiveEffectLines(const LineHandOver& handOver) {
  bool held = false;
  if (handOver.effect == kLinedTriangles) {
    COscillatorBank* banks = units_.oscillators.banks;
    held = !banks[0].hasTriangleRings() && handOver.floats >= fixedFloats(kLinedTriangles);
    for (int n = 0; n < 3 && held; ++n) {
      held = banks[n].attachTriangleRings(handOver.memory + static_cast<std::size_t>(n) * triangleBankFloats(), triangleBankFloats());
    }
    if (!held)
      for (int n = 0; n < 3; ++n) banks[n].detachTriangleRings();
  } else if (handOver.effect == kLinedClippers) {
    held = !units_.mixer.unit.hasClipperHistories() && handOver.floats >= fixedFloats(kLinedClippers);
    if (held) {
      units_.mixer.unit.attachClipperHistories(handOver.memory);
      units_.amplifier.unit.attachClipperHistories(handOver.memory + CSourceMixer::kClipperHistoryFloats);
    }
  } else if (handOver.effect == kLinedDelay) {
    held = takeLines(units_.delay.unit, handOver, lineMemory_.wanted(kLinedDelay) != 0);
  } else {
    held = takeLines(units_.chorus.unit, handOver, lineMemory_.wanted(kLinedChorus) != 0);
  }
  lineMemory_.received(handOver, held);
}

// An effect switched off lets its lines go; one switched on without lines
// asks for them, one whose settings or rate need lines of another size asks
// for those. The clippers hold their histories while any of them clips. The
// delay at wet level 0 is not heard (a sound can keep it on at 0): its lines
// go once the level has rested there a while (automation that throws the
// delay in and out keeps them, rather than having them made and freed each
// time) and come back, empty, when the level rises.
void CLumo::settleEffectLines() {
  const bool chorusOn = units_.chorus.on;
  if (!chorusOn && units_.chorus.unit.hasLines()) {
    units_.chorus.unit.detachLines();
    lineMemory_.dropped(kLinedChorus);
  }
  settleLines(lineMemory_, kLinedChorus, units_.chorus.unit, chorusOn, linesAtFullLength_);
  const bool delayOn = units_.delay.on;
  const bool delaySilent = units_.delay.unit.wetSilent();
  delaySilentBlocks_ = delaySilent ? delaySilentBlocks_ + 1 : 0;
  const bool restedSilent =
      delaySilent && float(delaySilentBlocks_) * float(blockLength_) >= kSilentDelayKept * sampleRate_;
  if ((!delayOn || restedSilent) && units_.delay.unit.hasLines()) {
    units_.delay.unit.detachLines();
    lineMemory_.dropped(kLinedDelay);
  }
  settleLines(lineMemory_, kLinedDelay, units_.delay.unit, delayOn && units_.delay.unit.wetTarget() > 0.0f,
              linesAtFullLength_);
  const bool clips = units_.mixer.unit.clips() || units_.amplifier.unit.softClip();
  if (!clips && units_.mixer.unit.hasClipperHistories()) {
    units_.mixer.unit.detachClipperHistories();
    units_.amplifier.unit.detachClipperHistories();
    lineMemory_.dropped(kLinedClippers);
  }
  lineMemory_.setWanted(kLinedClippers, clips && !units_.mixer.unit.hasClipperHistories() ? fixedFloats(kLinedClippers) : 0);
  settleTriangleRings();
}

// The oscillators' triangle rings exist while some voice plays a triangle.
void CLumo::settleTriangleRings() {
  bool triangles = false;
  for (COscillatorBank& bank : units_.oscillators.banks) triangles = bank.trianglesWanted() || triangles;
  if (!triangles && units_.oscillators.banks[0].hasTriangleRings()) {
    for (COscillatorBank& bank : units_.oscillators.banks) bank.detachTriangleRings();
    lineMemory_.dropped(kLinedTriangles);
  }
  lineMemory_.setWanted(kLinedTriangles,
                        triangles && !units_.oscillators.banks[0].hasTriangleRings() ? fixedFloats(kLinedTriangles) : 0);
}
