/*
 * Gives tests and benchmarks a way into the engine's units and DSP parts. Most functions pass one
 * switch or setting straight to the object's own method. inputFifo and lineLengthNeeded instead
 * read the object's fields directly. The two widest-read switches are static on their classes, so
 * they reach every delay line or chorus LFO in the process at once.
 */
#pragma once
// Switches the engine's shortcuts off, so a test (or a benchmark) can check
// them against the plain paths they stand in for. The product never does.

#include <algorithm>
#include <cstdint>

#include "engine/core/CLumo.h"
#include "engine/dsp/PlainPaths.h"
#include "engine/dsp/SoftClipper.h"
#include "engine/units/amplifier/OutputAmp.h"
#include "engine/units/chorus/Chorus.h"
#include "engine/units/delay/StereoDelay.h"
#include "engine/units/envelope/EnvelopeGenerator.h"
#include "engine/units/filter/LadderFilter.h"
#include "engine/units/mixer/SourceMixer.h"
#include "engine/units/oscillator/OscillatorBank.h"

// Defined at global scope by its qualified name, which the language allows only once lumo::engine
// has declared PlainPaths.
struct lumo::engine::PlainPaths {
  // The engine: gates read every block, every block through the output FIFO.
  static void allowGateWatch(CLumo& engine, bool allowed) { engine.allowGateWatch(allowed); }
  static void allowDirectOutput(CLumo& engine, bool allowed) { engine.allowDirectOutput(allowed); }
  static void allowPerformanceRest(CLumo& engine, bool allowed) { engine.allowPerformanceRest(allowed); }
  static void allowShortInputClears(CLumo& engine, bool allowed) { engine.allowShortInputClears(allowed); }
  static void allowVoiceBatches(CLumo& engine, bool allowed) { engine.allowVoiceBatches(allowed); }
  static void allowAllVoicesMessages(CLumo& engine, bool allowed) { engine.allowAllVoicesMessages(allowed); }
  // A borrowed read-only pointer: the engine keeps ownership of the FIFO, so the pointer must not
  // outlive it.
  static const float* inputFifo(const CLumo& engine) { return engine.inputFifo_.get(); }

  // The bank's switches, each passed on unchanged; false sends the bank down the plain path that
  // the shortcut stands in for.
  static void allowPlainRuns(COscillatorBank& bank, bool allowed) { bank.allowPlainRuns(allowed); }
  static void allowWideStretches(COscillatorBank& bank, bool allowed) { bank.allowWideStretches(allowed); }
  static void allowPeriodReuse(COscillatorBank& bank, bool allowed) { bank.allowPeriodReuse(allowed); }
  static void allowStepRows(COscillatorBank& bank, bool allowed) { bank.allowStepRows(allowed); }
  static void allowIdleSkips(COscillatorBank& bank, bool allowed) { bank.allowIdleSkips(allowed); }
  static void allowLazyClears(COscillatorBank& bank, bool allowed) { bank.allowLazyClears(allowed); }
  static void allowTriangleCheckSkips(COscillatorBank& bank, bool allowed) { bank.allowTriangleCheckSkips(allowed); }
  static void allowSettledWaves(COscillatorBank& bank, bool allowed) { bank.allowSettledWaves(allowed); }
  static void allowDeferredSawClears(COscillatorBank& bank, bool allowed) { bank.allowDeferredSawClears(allowed); }

  // The mixer's two shortcuts, passed on as they are.
  static void allowSettledSkips(CSourceMixer& mixer, bool allowed) { mixer.allowSettledSkips(allowed); }
  static void allowSumsOnTheWay(CSourceMixer& mixer, bool allowed) { mixer.allowSumsOnTheWay(allowed); }

  // The envelope's switches. allowVoiceLanes shares its name with the amplifier's below, and
  // overloading on the unit type picks the right one.
  static void allowSteadyFill(CEnvelopeGenerator& envelope, bool allowed) { envelope.allowSteadyFill(allowed); }
  static void allowVoiceLanes(CEnvelopeGenerator& envelope, bool allowed) { envelope.allowVoiceLanes(allowed); }
  static void allowWideLanes(CEnvelopeGenerator& envelope, bool allowed) { envelope.allowWideLanes(allowed); }

  static void allowSettledShortcut(COutputAmp& amp, bool allowed) { amp.allowSettledShortcut(allowed); }
  static void allowSteadyEnvelopes(COutputAmp& amp, bool allowed) { amp.allowSteadyEnvelopes(allowed); }
  static void allowVoiceLanes(COutputAmp& amp, bool allowed) { amp.allowVoiceLanes(allowed); }
  static void allowWideKernel(COutputAmp& amp, bool allowed) { amp.allowWideKernel(allowed); }

  // The one setting here that is a number rather than a switch, passed on without any check of its
  // range.
  static void setTuningStride(CLadderFilter& filter, int stride) { filter.setTuningStride(stride); }
  // The filter's switches take `on` rather than `allowed`; they are passed on the same way.
  static void setIdleLaneShortcuts(CLadderFilter& filter, bool on) { filter.setIdleLaneShortcuts(on); }
  static void allowRestingCoefficients(CLadderFilter& filter, bool on) { filter.allowRestingCoefficients(on); }
  static void allowLaneWiseOutput(CLadderFilter& filter, bool on) { filter.allowLaneWiseOutput(on); }
  static void allowWholeChunkLines(CLadderFilter& filter, bool on) { filter.allowWholeChunkLines(on); }
  static void allowKeptRows(CLadderFilter& filter, bool on) { filter.allowKeptRows(on); }
  static void allowGroupCoefficients(CLadderFilter& filter, bool on) { filter.allowGroupCoefficients(on); }

  static void allowBlockPasses(CChorus& chorus, bool allowed) { chorus.allowBlockPasses(allowed); }
  // What the chorus's line must hold, worked out afresh from its delays now.
  static int32_t lineLengthNeeded(const CChorus& c) {
    // The larger of the current delay and its target, so a delay gliding toward a longer target is
    // already covered; with baseDelay_ 5 and baseDelayTarget_ 8, baseMs is 8.
    const float baseMs = std::max(c.baseDelay_, c.baseDelayTarget_);
    // The widest of the two fixed offsets and the spread swing. The swing is counted as twice the
    // depth, so it is covered in both directions.
    const float offsetMs = std::max({c.offsetLeft_, c.offsetRight_, 2.0f * c.spreadDepth_ * CChorus::kSpreadMsPerDepth});
    // The base delay is scaled for the largest tap and the offset is added, never below the
    // shortest line the chorus allows.
    const float ms = std::max(baseMs * CChorus::kLargestTapFactor + offsetMs, CChorus::kShortestLineMs);
    // The line turns milliseconds into a length to read, and one pass length is added on top.
    return c.line_.lengthToRead(ms) + CChorus::kPassLength;
  }
  // Static: the setting holds for every delay line, and for every later test, until it is switched
  // back.
  static void allowWidestDelayReads(bool allowed) { CDelayLine::allowWidestReads(allowed); }
  static void allowWidestChorusReads(bool allowed) { CChorusLfo::allowWidestReads(allowed); }
  // The stereo delay's own block-pass switch, separate from the static widest-read switch above.
  static void allowBlockPasses(CStereoDelay& delay, bool allowed) { delay.allowBlockPasses(allowed); }

  // The clipper's settings, passed on unchanged.
  static void setFewestGroups(CSoftClipper& clipper, bool on) { clipper.setFewestGroups(on); }
  static void setWideShaping(CSoftClipper& clipper, bool on) { clipper.setWideShaping(on); }
  static void setChunksInRegisters(CSoftClipper& clipper, bool on) { clipper.setChunksInRegisters(on); }
};
