#pragma once
// Value curves: how a normalised record value (0..1) becomes a physical value
// for the engine (Hz, ms, gain, ratio) and the number the editor shows. All
// functions are pure table reads or straight lines: no state, no allocation,
// safe on the audio thread.

#include <cstddef>

namespace lumo::plugin::curves {

// ---- Safe whole numbers from record values ----
// Truncates toward zero; a value that is not a number gives `fallback`, and
// values beyond +-2^30 are held there first, so no conversion is undefined.
int wholeNumber(float value, int fallback = 0);

// ---- Table curves (points spread evenly over 0..1) ----
// x >= 1 gives the last point, x < 0 (or not a number) the first.
float tableCurve(const float* points, int pointCount, float x);

float tuneFactor(float x);          // TUNE: frequency ratio, 0.5 = 1
float fineFactor(float x);          // FINE_OSC2/3: frequency ratio, 0.5 = 1
float cutoffHz(float x);            // CUT_OFF, engine value
float cutoffDisplay(float x);       // CUT_OFF, shown -5..5
float emphasis(float x);            // EMPHASIS, engine value
float glideTime(float x);           // PORTAMENTO, engine value
float glideDisplay(float x);        // PORTAMENTO, shown 0..10
float filterAttackMs(float x);      // TEMPS_ATTAQUE_VCF
float filterDecayMs(float x);       // TEMPS_DECAY_VCF
float ampAttackMs(float x);         // TEMPS_ATTAQUE_VCA
float ampDecayMs(float x);          // TEMPS_DECAY_VCA
float envelopeTimeDisplay(float x); // the time scale shown by the four envelope times
float sustainLevel(float x);        // LEVEL_SUSTAIN_VCF/VCA, engine value 0..1
float sustainDisplay(float x);      // shown 0..10
// VOLUME and the mixer levels; the steeper table is used when softClip >= 0.5.
float levelGain(float x, float softClip);
float lfoRateHz(float x);           // LFO_RATE
float modulationAmount(float x);    // MODULATIONnn_AMOUNT: -1..1, 0 at 0.5

// ---- Breakpoint lines (no clamping; the end lines continue) ----
float chorusSpeedHz(float x);       // SPEED_CHORUS
float delayTimeMs(float x);         // delay times; 1 - ARP_SPEED as the step time

// ---- Tempo-synchronised ratios: 17 steps of 1/17 ----
int tempoStep(float x);             // 0..16
float delayLfoRatio(float x);       // -8 .. -2, 1 .. 8
float arpeggiatorRatio(float x);    // 8 .. 1.5, 1, -2 .. -8
// "Tempo/%.1f" for negative ratios, "Tempo" for exactly 1, "Tempo*%.1f" otherwise.
void formatTempoText(float ratio, char* text, std::size_t size);

}  // namespace lumo::plugin::curves
