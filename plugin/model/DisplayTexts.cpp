/*
 * Builds the text a host shows for a parameter's current value. formatDisplayText reads the value
 * through the parameter table and picks a format by parameter index, using the curves for physical
 * units and the band decoders for waveform and range names. Some cases also read other fields of
 * the record: the sync switches choose between milliseconds or hertz and a tempo ratio, and
 * oscillator 3's range chooses its semitone scale. The waveform and width cases pass the record's
 * width fields to the decoders, which write a forced width back into the record.
 */
#include "plugin/model/DisplayTexts.h"

#include <cmath>
#include <cstdio>

#include "plugin/model/BandDecoders.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/model/ValueCurves.h"

namespace lumo::plugin {

namespace {

using namespace curves;

void levelText(float v, char* text, std::size_t size) {
  // Positive values go through levelGain into decibels; zero or less prints -200 dB instead of
  // taking the log of no gain.
  if (v > 0.0f)
    std::snprintf(text, size, "%.2f dB", 20.0 * std::log10(double(levelGain(v, 0.0f))));
  else
    std::snprintf(text, size, "-200 dB");
}

void wetDryText(float v, char* text, std::size_t size) {
  // Value 0.25 prints "Wet:25.00 % Dry:75.00 % ".
  std::snprintf(text, size, "Wet:%.2f %% Dry:%.2f %% ", 100.0 * double(v), 100.0 * (1.0 - double(v)));
}

void fineText(float v, char* text, std::size_t size) {
  const double r = fineFactor(v);
  // Exactly 0 and 1 and above print the ±100 % ends; the middle value 0.5 falls into the last,
  // positive branch, and each side scales fineFactor's distance from 1 by its own constant.
  if (v == 0.0f)
    std::snprintf(text, size, "-100 %%");
  else if (v < 0.5f)
    std::snprintf(text, size, "-%.4f %%", (1.0 - r) * 1781.71537451);
  else if (v >= 1.0f)
    std::snprintf(text, size, "+100 %%");
  else
    std::snprintf(text, size, "+%.4f %% ", (r - 1.0) * 1681.71537451);
}

void plain(const char* format, double value, char* text, std::size_t size) {
  std::snprintf(text, size, format, value);
}

// The five steps of the arpeggiator's order, octaves and repeats, compared in double.
int fifthStep(float v) {
  // 0.2f widens to slightly more than 0.2, so it gives step 1, not 0.
  const double d = v;
  if (d < 0.2) return 0;
  if (d < 0.4) return 1;
  if (d < 0.6) return 2;
  if (d < 0.8) return 3;
  return 4;
}

}  // namespace

void formatDisplayText(const ParameterTable& table, int index, ProgramRecord& record, char* text,
                       std::size_t size) {
  // Clearing the text first leaves an empty string for any index that no case below handles.
  if (text == nullptr || size == 0) return;
  text[0] = '\0';
  // The record is non-const because the waveform and width cases write forced widths into it.
  const float v = table.getValue(index, record);
  switch (index) {
    case VOLUME:
    case LEVEL_OSC1:
    case LEVEL_OSC2:
    case LEVEL_OSC3:
    case LEVEL_NOISE:
    case LEVEL_EXT: levelText(v, text, size); break;
    case PORTAMENTO: plain("%.2f ", glideDisplay(v), text, size); break;
    // Maps 0..1 onto -5..+5: 0.75 prints "2.5000 ".
    case TUNE: plain("%.4f ", (double(v) - 0.5) * 10.0, text, size); break;
    case DETUNE_VOIES:
    case DEPTH_CHORUS:
    case DEPTH_DELAI_LEFT:
    case DEPTH_DELAI_RIGHT:
    case MIXE_MODULATION: plain("%.2f ", v, text, size); break;
    case SPEED_CHORUS: plain("%.2f Hz", chorusSpeedHz(v), text, size); break;
    case DRY_WET_CHORUS:
    case DRY_WET_DELAI: wetDryText(v, text, size); break;
    case SPEED_DELAI_LEFT:
    case SPEED_DELAI_RIGHT:
      // A sync field below 0.5 means free time in milliseconds; otherwise the value is shown as a
      // tempo ratio.
      if (record.delaySync < 0.5f)
        plain("%.2f ms", delayTimeMs(v), text, size);
      else
        formatTempoText(delayLfoRatio(v), text, size);
      break;
    case PITCH_WHEEL_CONTROL: plain("%.2f ", 2.0 * double(v) - 1.0, text, size); break;
    // Only a value of exactly zero gets the "no-modulation" suffix.
    case MODULATION_WHEEL_CONTROL: plain(v == 0.0f ? "%.2f no-modulation" : "%.2f ", v, text, size); break;
    case FINE_OSC2:
    case FINE_OSC3: fineText(v, text, size); break;
    case WIDTH_OSC1:
    case WIDTH_OSC2: {
      // With apply false, a free band keeps the record's width and shows it as text, while
      // sawtooth writes 0.5 into the record and shows "0.0".
      const float wave = index == WIDTH_OSC1 ? record.osc1Wave : record.osc2Wave;
      float* width = index == WIDTH_OSC1 ? &record.osc1Width : &record.osc2Width;
      std::snprintf(text, size, "%s", bands::decodeWaveOsc12(wave, width, false, 0.0f).width);
      break;
    }
    case WIDTH_OSC3:
      std::snprintf(text, size, "%s",
                    bands::decodeWaveOsc3(record.osc3Wave, &record.osc3Width, false, 0.0f).width);
      break;
    case CUT_OFF: std::snprintf(text, size, "%.2f : %.2f Hz", double(cutoffDisplay(v)), double(cutoffHz(v))); break;
    case EMPHASIS: plain("%.2f ", 10.0 * double(v), text, size); break;
    case AMOUNT: plain("%.2f %%", 100.0 * double(v), text, size); break;
    case TEMPS_ATTAQUE_VCF:
    case TEMPS_DECAY_VCF:
    case TEMPS_ATTAQUE_VCA: plain("%.2f ms", envelopeTimeDisplay(v), text, size); break;
    case TEMPS_DECAY_VCA:
      // Only the very top of the range reads as a held note rather than a time.
      if (v == 1.0f)
        std::snprintf(text, size, "Note Hold");
      else
        plain("%.2f ms", envelopeTimeDisplay(v), text, size);
      break;
    case LEVEL_SUSTAIN_VCF:
    case LEVEL_SUSTAIN_VCA: plain("%.2f ", sustainDisplay(v), text, size); break;
    case LFO_RATE:
      if (record.lfoSync < 0.5f)
        plain("%.2f Hz", lfoRateHz(v), text, size);
      else
        formatTempoText(delayLfoRatio(v), text, size);
      break;
    case MODULATION01_AMOUNT:
    case MODULATION02_AMOUNT:
    case MODULATION03_AMOUNT:
    case MODULATION04_AMOUNT:
    case MODULATION05_AMOUNT:
    case MODULATION06_AMOUNT:
    case MODULATION07_AMOUNT:
    case MODULATION08_AMOUNT: plain("%.4f ", modulationAmount(v), text, size); break;
    case ARP_MODE: {
      static const char* const kModes[] = {"key match ", "Random ", "backward-forward ", "decreasing ",
                                           "increassing"};
      std::snprintf(text, size, "%s", kModes[fifthStep(v)]);
      break;
    }
    case ARP_SPEED:
      // The arpeggiator speed is reversed (1 - v) before either conversion.
      if (record.arpSync < 0.5f)
        plain("%.2f ms ", delayTimeMs(1.0f - v), text, size);
      else
        formatTempoText(arpeggiatorRatio(1.0f - v), text, size);
      break;
    case ARP_OCTAVE: {
      static const char* const kOctaves[] = {"1 octave  ", "2 octaves ", "3 octaves ", "4 octaves ", "5 octaves "};
      std::snprintf(text, size, "%s", kOctaves[fifthStep(v)]);
      break;
    }
    case ARP_REPEAT: {
      static const char* const kRepeats[] = {"1 Repeat ", "2 Repeat ", "3 Repeat ", "4 Repeat ", "5 Repeat "};
      std::snprintf(text, size, "%s", kRepeats[fifthStep(v)]);
      break;
    }
    // "%.2d" pads to at least two digits, so 7 prints as "07 semi tone".
    case PITCH_BEND_COARSE: std::snprintf(text, size, "%.2d semi tone", wholeNumber(12.0f * v + 0.5f)); break;
    // Oscillator 1 passes a fixed coarse value, since only the band name is used.
    case RANGE_OSC1: std::snprintf(text, size, "%s", bands::decodeRangeOsc12(v, 0.5f).name); break;
    case RANGE_OSC2: std::snprintf(text, size, "%s", bands::decodeRangeOsc12(v, record.osc2Coarse).name); break;
    case RANGE_OSC3: std::snprintf(text, size, "%s", bands::decodeRangeOsc3(v, record.osc3Coarse).name); break;
    // Decoding for the name also writes the band's forced width into the record.
    case WAVE_OSC1:
      std::snprintf(text, size, "%s", bands::decodeWaveOsc12(v, &record.osc1Width, false, 0.0f).name);
      break;
    case WAVE_OSC2:
      std::snprintf(text, size, "%s", bands::decodeWaveOsc12(v, &record.osc2Width, false, 0.0f).name);
      break;
    case WAVE_OSC3:
      std::snprintf(text, size, "%s", bands::decodeWaveOsc3(v, &record.osc3Width, false, 0.0f).name);
      break;
    case ACCORD_OSC2: std::snprintf(text, size, "%d semi-tone", bands::coarseSemitones(v)); break;
    case ACCORD_OSC3: {
      // Below the second seventh the range is "LowMono" or "Low", which tune on the wide -48..48
      // scale, matching decodeRangeOsc3.
      const bool lowRange = record.osc3Range < bands::kSevenths[1];
      std::snprintf(text, size, "%d semi-tone", lowRange ? bands::wideCoarseSemitones(v) : bands::coarseSemitones(v));
      break;
    }
    case LFO_WAVE:
    // Both LFO entries show the record's lfoWaveExt field, not the value read for the index.
    case LFO_WAVE_EXT: std::snprintf(text, size, "%s", bands::decodeLfoWave(record.lfoWaveExt).name); break;
    default: break;
  }
}

}  // namespace lumo::plugin
