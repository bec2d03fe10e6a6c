// The list of the engine's units: for each unit, what the engine does with it
// at init, rate changes, voice-count and free-running changes, per voice,
// per block and at release, and how its ports join the modulation routing.
//
// The render order within the voice stage is the block order: LFO, noise,
// VCO3, VCO1, VCO2, mixer, modulation rows, filter, output amplifier. The
// envelopes render before the voices update, the panner just before the
// stereo sum, the master-bus effects (formant filter, chorus, stereo delay)
// after it, in place.

#include "engine/core/EngineUnits.h"

#include <iterator>

#include "engine/core/CLumo.h"
#include "engine/core/EngineTables.h"
#include "engine/dsp/SemitoneTable.h"

namespace lumo::engine {

namespace {

// Most units take a voice's state and the voice count through their own
// message record and setParam id.
template <class Unit, class Record>
void sendVoiceState(Unit& unit, Record& record, int id, int voice, int32_t state) {
  record.voice = voice;
  record.voiceState = state;
  unit.setParam(record, id);
}

template <class Unit, class Record>
void sendVoiceCount(Unit& unit, Record& record, int id, int count) {
  record.voiceCount = count;
  unit.setParam(record, id);
}

}  // namespace

// Builds the entries; a friend of CLumo, so the hooks reach its state.
struct EngineUnitCatalogue {
  static EngineUnitEntry envelopes();
  static EngineUnitEntry motionTracks();
  static EngineUnitEntry lfo();
  static EngineUnitEntry noise();
  static EngineUnitEntry oscillators();
  static EngineUnitEntry mixer();
  static EngineUnitEntry rows();
  static EngineUnitEntry filter();
  static EngineUnitEntry amplifier();
  static EngineUnitEntry panner();
  static EngineUnitEntry formant();
  static EngineUnitEntry chorus();
  static EngineUnitEntry delay();
  // A master-bus effect rendered in place while its on flag is set.
  template <class Unit, Unit EngineUnitSet::*kUnit, int32_t CLumo::*kOn>
  static EngineUnitEntry switchedEffect(const char* name);

  // The hooks of a unit that takes every voice's state as the block finds it,
  // and the voice count, through its own record and setParam ids.
  template <auto Unit, auto Record, int StateId, int CountId>
  static void followVoices(EngineUnitEntry& u);
};

template <auto Unit, auto Record, int StateId, int CountId>
void EngineUnitCatalogue::followVoices(EngineUnitEntry& u) {
  u.idleVoice = [](CLumo& e, int v) { sendVoiceState(e.units_.*Unit, e.units_.*Record, StateId, v, VOICE_IDLE); };
  u.setVoiceCount = [](CLumo& e, int count) { sendVoiceCount(e.units_.*Unit, e.units_.*Record, CountId, count); };
  u.sendVoice = [](CLumo& e, int v) {
    sendVoiceState(e.units_.*Unit, e.units_.*Record, StateId, v, e.voices_[v].state);
  };
}

EngineUnitList engineUnits() {
  static const EngineUnitEntry kUnits[] = {
      // BeforeVoices
      EngineUnitCatalogue::envelopes(),
      // Voices, in block order: the motion tracks first, so every voice unit
      // reads this block's curve values
      EngineUnitCatalogue::motionTracks(),
      EngineUnitCatalogue::lfo(),
      EngineUnitCatalogue::noise(),
      EngineUnitCatalogue::oscillators(),
      EngineUnitCatalogue::mixer(),
      EngineUnitCatalogue::rows(),
      EngineUnitCatalogue::filter(),
      EngineUnitCatalogue::amplifier(),
      // VoiceSum
      EngineUnitCatalogue::panner(),
      // MasterBus
      EngineUnitCatalogue::formant(),
      EngineUnitCatalogue::chorus(),
      EngineUnitCatalogue::delay(),
  };
  static_assert(std::size(kUnits) <= kMaxEngineUnits, "raise kMaxEngineUnits");
  return EngineUnitList{kUnits, static_cast<int>(std::size(kUnits))};
}

UnitStagePlan planUnitStage(const EngineUnitList& units, UnitStage stage) {
  UnitStagePlan plan;
  for (int i = 0; i < units.count; ++i) {
    const EngineUnitEntry& unit = units.entries[i];
    if (unit.stage != stage || unit.render == nullptr) continue;
    plan.steps[plan.count++] = {unit.render, unit.silenceOutputs, i, unit.skipWhenUnused};
  }
  return plan;
}

void renderUnitStage(const UnitStagePlan& plan, UnitUseState& use, CLumo& engine) {
  for (int k = 0; k < plan.count; ++k) {
    const UnitStagePlan::Step& step = plan.steps[k];
    const int i = step.unit;
    if (step.skipWhenUnused && use.users[i] <= 0) {
      if (!use.silent[i] && step.silenceOutputs != nullptr) step.silenceOutputs(engine);
      use.silent[i] = true;
      continue;
    }
    use.silent[i] = false;
    step.render(engine);
  }
}

void renderUnitStage(const EngineUnitList& units, UnitStage stage, UnitUseState& use, CLumo& engine) {
  renderUnitStage(planUnitStage(units, stage), use, engine);
}

// ---- Envelope generators ----

EngineUnitEntry EngineUnitCatalogue::envelopes() {
  EngineUnitEntry u;
  u.name = "envelopes";
  u.stage = UnitStage::BeforeVoices;
  u.sources[0] = {SRC_FILTER_ENVELOPE, SRC_AMP_ENVELOPE};
  u.destinations[0] = {DST_FILTER_ENV_GATE, DST_ENV_LAST};
  u.init = [](CLumo& e) {
    EnvelopeMessage& m = e.units_.envelopeMessage;
    m = EnvelopeMessage{};
    m.voiceCount = kMaxVoices;
    m.blockLength = e.blockLength_;
    m.historyLength = e.historyLength_;
    for (int n = 0; n < 2; ++n) {
      m.envelopeNumber = n + 1;
      if (e.units_.envelopes[n].init(m, CEnvelopeGenerator::kMsgVoiceCount, 44100) != 0) return 1;
      e.units_.envelopes[n].watchGateWrites(e.gateWrites_);
    }
    return 0;
  };
  u.release = [](CLumo& e) {
    for (CEnvelopeGenerator& envelope : e.units_.envelopes) envelope.freeBuffers();
  };
  u.setSampleRate = [](CLumo& e, float fs) {
    for (CEnvelopeGenerator& envelope : e.units_.envelopes) envelope.setSampleRate(fs);
  };
  u.idleVoice = [](CLumo& e, int v) { e.resetEnvelopes(v); };
  u.setVoiceCount = [](CLumo& e, int count) {
    e.units_.envelopeMessage.voiceCount = count;
    for (CEnvelopeGenerator& envelope : e.units_.envelopes)
      envelope.setParam(e.units_.envelopeMessage, CEnvelopeGenerator::kMsgVoiceCount);
  };
  u.render = [](CLumo& e) {
    for (CEnvelopeGenerator& envelope : e.units_.envelopes) envelope.setReleaseMode(e.releaseSwitch_ ? 1 : 0);
    for (CEnvelopeGenerator& envelope : e.units_.envelopes) envelope.render();
  };
  u.clear = [](CLumo& e) {
    for (int v = 0; v < kMaxVoices; ++v) e.resetEnvelopes(v);
  };
  u.source = [](CLumo& e, int source, int voice, bool take) -> SignalPort* {
    CEnvelopeGenerator& envelope = e.units_.envelopes[source == SRC_FILTER_ENVELOPE ? 0 : 1];
    if (take) return envelope.getOutputPort(voice);
    envelope.releaseOutputPort();
    return nullptr;
  };
  u.input = [](CLumo& e, int destination, SignalPort* port, int voice, int source, bool wire) {
    // The two gates, then sustain, attack, decay and level in pairs: even ids
    // the filter envelope, odd ids the amplifier envelope.
    if (destination == DST_FILTER_ENV_GATE || destination == DST_AMP_ENV_GATE) {
      CEnvelopeGenerator& envelope = e.units_.envelopes[destination == DST_FILTER_ENV_GATE ? 0 : 1];
      if (wire)
        envelope.connectGate(CEnvelopeGenerator::kInputGate, port, voice);
      else
        envelope.disconnectGate(CEnvelopeGenerator::kInputGate, voice);
      return 0;
    }
    static constexpr int kKinds[4] = {CEnvelopeGenerator::kInputSustain, CEnvelopeGenerator::kInputAttack,
                                      CEnvelopeGenerator::kInputDecay, CEnvelopeGenerator::kInputLevel};
    const int offset = destination - DST_ENV_FIRST;
    if (offset < 0 || offset >= 8) return 1;
    CEnvelopeGenerator& envelope = e.units_.envelopes[offset % 2];
    const int kind = kKinds[offset / 2];
    if (wire) return envelope.connectInput(kind, port, voice, source);
    envelope.disconnectInput(kind, voice, source);
    return 0;
  };
  return u;
}

// ---- Motion recorder tracks ----

EngineUnitEntry EngineUnitCatalogue::motionTracks() {
  EngineUnitEntry u;
  u.name = "motion tracks";
  u.sources[0] = {SRC_TRACK_FIRST, SRC_TRACK_LAST};
  u.destinations[0] = {DST_TRACK_GATE_FIRST, DST_TRACK_GATE_LAST};
  u.init = [](CLumo& e) {
    for (auto& track : e.units_.motionTracks)
      if (track->init(e.blockLength_) != 0) return 1;
    return 0;
  };
  u.release = [](CLumo& e) {
    for (auto& track : e.units_.motionTracks) track->freeBuffers();
  };
  u.setSampleRate = [](CLumo& e, float fs) {
    for (auto& track : e.units_.motionTracks) track->setSampleRate(fs);
  };
  u.idleVoice = [](CLumo& e, int v) {
    for (auto& track : e.units_.motionTracks) track->setVoice(v, VOICE_IDLE);
  };
  u.sendVoice = [](CLumo& e, int v) {
    for (auto& track : e.units_.motionTracks) track->setVoice(v, e.voices_[v].state);
  };
  // Records while armed, plays back while some route reads the track.
  u.render = [](CLumo& e) { e.renderMotionTracks(); };
  u.source = [](CLumo& e, int source, int voice, bool take) -> SignalPort* {
    CMotionRecorderTrack& track = *e.units_.motionTracks[source - SRC_TRACK_FIRST];
    if (take) return track.getOutputPort(voice);
    track.releaseOutputPort();
    return nullptr;
  };
  u.input = [](CLumo& e, int destination, SignalPort* port, int voice, int, bool wire) {
    CMotionRecorderTrack& track = *e.units_.motionTracks[destination - DST_TRACK_GATE_FIRST];
    if (wire)
      track.connectGate(voice, port);
    else
      track.disconnectGate(voice);
    return 0;
  };
  return u;
}

// ---- LFO ----

EngineUnitEntry EngineUnitCatalogue::lfo() {
  EngineUnitEntry u;
  u.name = "lfo";
  u.sources[0] = {SRC_LFO, SRC_LFO};
  u.destinations[0] = {DST_LFO_RATE, DST_LFO_AMOUNT};
  u.skipWhenUnused = true;
  u.init = [](CLumo& e) {
    LfoMessage& m = e.units_.lfoMessage;
    m = LfoMessage{};
    m.voiceCount = kMaxVoices;
    m.blockLength = e.blockLength_;
    m.historyLength = e.historyLength_;
    m.sineTable = e.sineTable_;
    m.sineCount = kSineTableSize;
    return e.units_.lfo.init(m, CLfo::kSetupFromMessage, 44100) != 0 ? 1 : 0;
  };
  u.release = [](CLumo& e) { e.units_.lfo.freeBuffers(); };
  u.setSampleRate = [](CLumo& e, float fs) { e.units_.lfo.setSampleRate(fs); };
  followVoices<&EngineUnitSet::lfo, &EngineUnitSet::lfoMessage, CLfo::kMsgVoiceState, CLfo::kMsgVoiceCount>(u);
  u.render = [](CLumo& e) { e.units_.lfo.render(); };
  // Unused, the LFO's own render zeroes its output once.
  u.silenceOutputs = [](CLumo& e) { e.units_.lfo.render(); };
  u.source = [](CLumo& e, int, int, bool take) -> SignalPort* {
    if (take) return e.units_.lfo.getOutputPort();
    e.units_.lfo.releaseOutputPort();
    return nullptr;
  };
  u.input = [](CLumo& e, int destination, SignalPort* port, int voice, int source, bool wire) {
    const int kind = destination == DST_LFO_RATE ? CLfo::kInputRate : CLfo::kInputAmount;
    if (wire) return e.units_.lfo.connectInput(kind, port, voice, source);
    e.units_.lfo.disconnectInput(kind, voice, source);
    return 0;
  };
  return u;
}

// ---- Noise ----

EngineUnitEntry EngineUnitCatalogue::noise() {
  EngineUnitEntry u;
  u.name = "noise";
  u.sources[0] = {SRC_NOISE, SRC_NOISE};
  u.init = [](CLumo& e) {
    NoiseMessage& m = e.units_.noiseMessage;
    m = NoiseMessage{};
    m.voiceCount = kMaxVoices;
    m.blockLength = e.blockLength_;
    m.historyLength = e.historyLength_;
    m.colour = e.noiseColour_;
    if (e.units_.noise.init(m, CNoiseGenerator::kMsgSetup, 44100) != 0) return 1;
    e.units_.noise.setParam(m, CNoiseGenerator::kMsgColour);
    return 0;
  };
  u.release = [](CLumo& e) { e.units_.noise.freeBuffers(); };
  u.setSampleRate = [](CLumo& e, float fs) { e.units_.noise.setSampleRate(fs); };
  u.idleVoice = [](CLumo& e, int v) {
    sendVoiceState(e.units_.noise, e.units_.noiseMessage, CNoiseGenerator::kMsgVoiceState, v, VOICE_IDLE);
  };
  u.sendVoice = [](CLumo& e, int v) {
    sendVoiceState(e.units_.noise, e.units_.noiseMessage, CNoiseGenerator::kMsgVoiceState, v, e.voices_[v].state);
  };
  u.render = [](CLumo& e) { e.units_.noise.render(); };
  u.source = [](CLumo& e, int, int voice, bool take) -> SignalPort* {
    if (take) return e.units_.noise.getOutputPort(voice);
    e.units_.noise.releaseOutputPort(voice);
    return nullptr;
  };
  return u;
}

// ---- Oscillator banks ----

EngineUnitEntry EngineUnitCatalogue::oscillators() {
  EngineUnitEntry u;
  u.name = "oscillators";
  u.sources[0] = {SRC_VCO1, SRC_VCO3};
  u.destinations[0] = {DST_VCO1_MODMIX, DST_VCO3_SYNC};
  u.destinations[1] = {DST_VCO12_FM, DST_VCO123_PWM};
  u.init = [](CLumo& e) {
    OscillatorMessage& m = e.units_.oscillatorMessage;
    m = OscillatorMessage{};
    m.voiceCount = kMaxVoices;
    m.sineTable = e.sineTable_;
    m.sineCount = kSineTableSize;
    m.semitoneTable = e.semitoneTable_;
    m.semitoneCount = kSemitoneTableSize;
    for (int n = 0; n < 3; ++n) {
      m.vco3Mode = n == 2 ? 1 : 0;
      e.units_.oscillators[n].lendTriangleRings();  // given only while a triangle plays
      if (e.units_.oscillators[n].init(m, 44100, n + 1) != 0) return 1;
    }
    m.vco3Mode = 0;
    return 0;
  };
  u.release = [](CLumo& e) {
    for (COscillatorBank& bank : e.units_.oscillators) bank.freeBuffers();
  };
  u.setSampleRate = [](CLumo& e, float fs) {
    for (COscillatorBank& bank : e.units_.oscillators) bank.setSampleRate(fs);
  };
  u.idleVoice = [](CLumo& e, int v) {
    // Idle at the fixed pitch, with VCO1's pulse width, no sync, full range.
    OscillatorMessage& m = e.units_.oscillatorMessage;
    m.voice = v;
    m.voiceState = VOICE_IDLE;
    m.frequency = CLumo::kFixedFrequency;
    m.pulseWidth = e.voices_[v].pulseWidth[0];
    m.syncMode = 0;
    m.lowFrequency = 0;
    for (COscillatorBank& bank : e.units_.oscillators) bank.setParam(m, osc::kMsgVoice);
  };
  u.setVoiceCount = [](CLumo& e, int count) {
    e.units_.oscillatorMessage.voiceCount = count;
    for (COscillatorBank& bank : e.units_.oscillators) bank.setParam(e.units_.oscillatorMessage, osc::kMsgVoiceCount);
  };
  u.setFreeRunning = [](CLumo& e, bool on) {
    for (COscillatorBank& bank : e.units_.oscillators)
      bank.setParam(e.units_.oscillatorMessage, on ? osc::kMsgFreeRunOn : osc::kMsgFreeRunOff);
  };
  u.sendVoice = [](CLumo& e, int v) {
    // VCO1 free and full range, VCO2 with its sync flag, VCO3 with its sync
    // and lowest-range flags.
    const EngineVoice& voice = e.voices_[v];
    OscillatorMessage& m = e.units_.oscillatorMessage;
    m.voice = v;
    m.voiceState = voice.state;
    const int32_t syncFlags[3] = {0, voice.vco2Sync, voice.vco3Sync};
    for (int n = 0; n < 3; ++n) {
      m.frequency = voice.oscFrequency[n];
      m.pulseWidth = voice.pulseWidth[n];
      m.syncMode = syncFlags[n];
      m.lowFrequency = n == 2 ? voice.vco3LowFrequency : 0;
      e.units_.oscillators[n].setParam(m, osc::kMsgVoice);
    }
  };
  u.render = [](CLumo& e) {
    e.units_.oscillators[2].render();  // VCO3 first: it modulates, and takes VCO1's sync of the last block
    e.units_.oscillators[0].render();
    e.units_.oscillators[1].render();
  };
  u.source = [](CLumo& e, int source, int voice, bool take) -> SignalPort* {
    COscillatorBank& bank = e.units_.oscillators[source == SRC_VCO3 ? 2 : source == SRC_VCO2 ? 1 : 0];
    const int kind = source == SRC_VCO1_SYNC ? osc::kSyncPort : osc::kAudioPort;
    if (take) return bank.getOutputPort(kind, voice);
    bank.releaseOutputPort(kind, voice);
    return nullptr;
  };
  u.input = [](CLumo& e, int destination, SignalPort* port, int voice, int source, bool wire) {
    struct Input {
      int bank, kind;
    };
    // Modulation mix, bend, FM, PWM and sync inputs of the three banks, by destination.
    static constexpr Input kInputs[DST_VCO3_SYNC - DST_VCO1_MODMIX + 1] = {
        {0, osc::kModMixInput}, {0, osc::kBendInput}, {0, osc::kFmInput},     {0, osc::kPwmInput},
        {1, osc::kModMixInput}, {1, osc::kBendInput}, {1, osc::kPwmInput},    {1, osc::kFmInput},
        {1, osc::kSyncInput},   {2, osc::kModMixInput}, {2, osc::kBendInput}, {2, osc::kPwmInput},
        {2, osc::kFmInput},     {2, osc::kSyncInput}};
    const auto apply = [&](int bank, int kind) {
      if (wire) return e.units_.oscillators[bank].connectInput(kind, port, voice, source);
      e.units_.oscillators[bank].disconnectInput(kind, voice, source);
      return 0;
    };
    if (destination >= DST_VCO1_MODMIX && destination <= DST_VCO3_SYNC) {
      const Input& input = kInputs[destination - DST_VCO1_MODMIX];
      return apply(input.bank, input.kind);
    }
    if (destination >= DST_VCO12_FM && destination <= DST_VCO123_PWM) {
      // One source into the FM or PWM inputs of two or three banks, a slot in each.
      const int kind = (destination == DST_VCO12_FM || destination == DST_VCO123_FM) ? osc::kFmInput : osc::kPwmInput;
      const int banks = destination <= DST_VCO12_PWM ? 2 : 3;
      int refused = 0;
      for (int b = 0; b < banks; ++b) refused += apply(b, kind);
      return refused == banks ? 1 : 0;
    }
    return 1;
  };
  return u;
}

// ---- Source mixer ----

EngineUnitEntry EngineUnitCatalogue::mixer() {
  EngineUnitEntry u;
  u.name = "mixer";
  u.sources[0] = {SRC_MIXER, SRC_MIXER_MODMIX};
  u.destinations[0] = {DST_MIXER_FIRST, DST_MIXER_AM_LAST};
  u.destinations[1] = {DST_VCO12_AM, DST_VCO12_AM};
  u.init = [](CLumo& e) {
    MixerMessage& m = e.units_.mixerMessage;
    m = MixerMessage{};
    m.voiceCount = kMaxVoices;
    m.blockLength = e.blockLength_;
    m.historyLength = e.historyLength_;
    e.units_.mixer.lendClipperHistories();  // given only while a channel clips
    if (e.units_.mixer.init(m, CSourceMixer::kMsgVoiceCount, 44100) != 0) return 1;
    // Every level 0; channels 1-4 continue the main mix begun by channel 0,
    // channel 6 the modulation mix begun by channel 5.
    for (int v = 0; v < kMaxVoices; ++v) {
      for (int c = 0; c < 7; ++c) {
        m.voice = v;
        m.channel = c;
        m.level = 0.0f;
        e.units_.mixer.setParam(m, CSourceMixer::kMsgLevel);
        m.continues = (c == 0 || c == CSourceMixer::kModulationMixChannel) ? 0 : 1;
        e.units_.mixer.setParam(m, CSourceMixer::kMsgContinues);
      }
    }
    return 0;
  };
  u.release = [](CLumo& e) { e.units_.mixer.freeBuffers(); };
  u.setSampleRate = [](CLumo& e, float fs) { e.units_.mixer.setSampleRate(fs); };
  u.idleVoice = [](CLumo& e, int v) {
    sendVoiceState(e.units_.mixer, e.units_.mixerMessage, CSourceMixer::kMsgVoiceState, v, VOICE_IDLE);
  };
  u.setVoiceCount = [](CLumo& e, int count) {
    sendVoiceCount(e.units_.mixer, e.units_.mixerMessage, CSourceMixer::kMsgVoiceCount, count);
  };
  u.setFreeRunning = [](CLumo& e, bool on) {
    e.units_.mixer.setParam(e.units_.mixerMessage,
                            on ? CSourceMixer::kMsgFreeRunningOn : CSourceMixer::kMsgFreeRunningOff);
  };
  u.sendVoice = [](CLumo& e, int v) {
    const EngineVoice& voice = e.voices_[v];
    MixerMessage& m = e.units_.mixerMessage;
    sendVoiceState(e.units_.mixer, m, CSourceMixer::kMsgVoiceState, v, voice.state);
    // The modulation mix balances VCO3 (its first channel) against noise.
    m.channel = CSourceMixer::kModulationMixChannel;
    m.level = 1.0f - voice.mixBalance;
    e.units_.mixer.setParam(m, CSourceMixer::kMsgLevel);
    m.channel = CSourceMixer::kModulationMixChannel + 1;
    m.level = voice.mixBalance;
    e.units_.mixer.setParam(m, CSourceMixer::kMsgLevel);
  };
  u.render = [](CLumo& e) { e.units_.mixer.render(); };
  u.source = [](CLumo& e, int source, int voice, bool take) -> SignalPort* {
    const int channel = source == SRC_MIXER ? CSourceMixer::kMainMixChannel : CSourceMixer::kModulationMixChannel;
    if (take) return e.units_.mixer.getOutputPort(channel, voice);
    e.units_.mixer.releaseOutputPort(channel);
    return nullptr;
  };
  u.input = [](CLumo& e, int destination, SignalPort* port, int voice, int source, bool wire) {
    CSourceMixer& mixer = e.units_.mixer;
    // Audio inputs of channels 0..6, then the AM inputs of channels 0..4.
    if (destination >= DST_MIXER_FIRST && destination <= DST_MIXER_LAST) {
      const int channel = destination - DST_MIXER_FIRST;
      if (wire)
        mixer.connectInput(channel, port, voice);
      else
        mixer.disconnectInput(channel, voice);
      return 0;
    }
    if (destination >= DST_MIXER_AM_FIRST && destination <= DST_MIXER_AM_LAST) {
      const int channel = destination - DST_MIXER_AM_FIRST;
      if (wire) return mixer.connectAmInput(channel, port, voice, source);
      mixer.disconnectAmInput(channel, voice, source);
      return 0;
    }
    if (destination == DST_VCO12_AM) {
      // The AM inputs of the VCO1 and VCO2 channels together.
      if (!wire) {
        mixer.disconnectAmInput(0, voice, source);
        mixer.disconnectAmInput(1, voice, source);
        return 0;
      }
      const int first = mixer.connectAmInput(0, port, voice, source);
      const int second = mixer.connectAmInput(1, port, voice, source);
      return first != 0 && second != 0 ? 1 : 0;
    }
    return 1;
  };
  return u;
}

// ---- Modulation rows ----

EngineUnitEntry EngineUnitCatalogue::rows() {
  EngineUnitEntry u;
  u.name = "rows";
  u.sources[0] = {SRC_ROW_FIRST, SRC_ROW_LAST};
  u.destinations[0] = {DST_ROW_FIRST, DST_ROW_LAST};
  u.skipWhenUnused = true;
  u.init = [](CLumo& e) {
    RowMessage& m = e.units_.rowMessage;
    m = RowMessage{};
    m.voiceCount = kMaxVoices;
    m.blockLength = e.blockLength_;
    m.historyLength = e.historyLength_;
    return e.units_.rows.init(m, CModulationRows::kSetupFromMessage, 44100) != 0 ? 1 : 0;
  };
  u.release = [](CLumo& e) { e.units_.rows.freeBuffers(); };
  u.setSampleRate = [](CLumo& e, float fs) { e.units_.rows.setSampleRate(fs); };
  followVoices<&EngineUnitSet::rows, &EngineUnitSet::rowMessage, CModulationRows::kMsgVoiceState, CModulationRows::kMsgVoiceCount>(u);
  u.render = [](CLumo& e) { e.units_.rows.render(); };
  // Unused, the rows' own render zeroes each row's outputs once.
  u.silenceOutputs = [](CLumo& e) { e.units_.rows.render(); };
  u.source = [](CLumo& e, int source, int voice, bool take) -> SignalPort* {
    const int row = source - SRC_ROW_FIRST;
    if (take) return e.units_.rows.getOutputPort(row, voice);
    e.units_.rows.releaseOutputPort(row);
    return nullptr;
  };
  u.input = [](CLumo& e, int destination, SignalPort* port, int voice, int, bool wire) {
    const int row = destination - DST_ROW_FIRST;
    if (!wire) {
      e.units_.rows.disconnectSource(row, voice);
      return 0;
    }
    return port != nullptr ? e.units_.rows.connectSource(row, port, voice) : 1;
  };
  return u;
}

// ---- Ladder filter ----

EngineUnitEntry EngineUnitCatalogue::filter() {
  EngineUnitEntry u;
  u.name = "filter";
  u.sources[0] = {SRC_FILTER, SRC_FILTER};
  u.destinations[0] = {DST_FILTER_MODMIX, DST_FILTER_AUDIO};
  u.init = [](CLumo& e) {
    FilterMessage& m = e.units_.filterMessage;
    m = FilterMessage{};
    m.voiceCount = kMaxVoices;
    m.blockLength = e.blockLength_;
    m.historyLength = e.historyLength_;
    m.semitoneTable = e.semitoneTable_;
    m.semitoneCount = kSemitoneTableSize;
    return e.units_.filter.init(m, 44100) != 0 ? 1 : 0;
  };
  u.release = [](CLumo& e) { e.units_.filter.freeBuffers(); };
  u.setSampleRate = [](CLumo& e, float fs) { e.units_.filter.setSampleRate(fs); };
  u.idleVoice = [](CLumo& e, int v) {
    sendVoiceState(e.units_.filter, e.units_.filterMessage, CLadderFilter::kMsgVoiceState, v, VOICE_IDLE);
  };
  u.setVoiceCount = [](CLumo& e, int count) {
    sendVoiceCount(e.units_.filter, e.units_.filterMessage, CLadderFilter::kMsgVoiceCount, count);
  };
  u.setFreeRunning = [](CLumo& e, bool on) {
    e.units_.filter.setParam(e.units_.filterMessage,
                             on ? CLadderFilter::kMsgFreeRunningOn : CLadderFilter::kMsgFreeRunningOff);
  };
  u.sendVoice = [](CLumo& e, int v) {
    const EngineVoice& voice = e.voices_[v];
    FilterMessage& m = e.units_.filterMessage;
    m.voice = v;
    m.cutoff = voice.filterCutoff;
    m.emphasis = voice.emphasis;
    e.units_.filter.setParam(m, CLadderFilter::kMsgCutoffEmphasis);
    m.voiceState = voice.state;
    e.units_.filter.setParam(m, CLadderFilter::kMsgVoiceState);
  };
  u.render = [](CLumo& e) { e.units_.filter.render(); };
  u.source = [](CLumo& e, int, int voice, bool take) -> SignalPort* {
    if (take) return e.units_.filter.getOutputPort(voice);
    e.units_.filter.releaseOutputPort();
    return nullptr;
  };
  u.input = [](CLumo& e, int destination, SignalPort* port, int voice, int source, bool wire) {
    static constexpr int kKinds[DST_FILTER_AUDIO - DST_FILTER_MODMIX + 1] = {
        CLadderFilter::kInputModulationMix, CLadderFilter::kInputContour, CLadderFilter::kInputCutoff,
        CLadderFilter::kInputEmphasis, CLadderFilter::kInputAudio};
    if (destination < DST_FILTER_MODMIX || destination > DST_FILTER_AUDIO) return 1;
    const int kind = kKinds[destination - DST_FILTER_MODMIX];
    if (!wire) {
      e.units_.filter.disconnectInput(kind, voice, source);
      return 0;
    }
    if (kind == CLadderFilter::kInputAudio) return e.units_.filter.connectAudioInput(port, voice);
    return e.units_.filter.connectInput(kind, port, voice, source);
  };
  return u;
}

// ---- Output amplifier ----

EngineUnitEntry EngineUnitCatalogue::amplifier() {
  EngineUnitEntry u;
  u.name = "amplifier";
  u.sources[0] = {SRC_AMP_OUT, SRC_AMP_OUT};
  u.sources[1] = {SRC_AMP_VCA_OUT, SRC_AMP_VCA_OUT};
  u.destinations[0] = {DST_AMP_AUDIO, DST_AMP_AM};
  u.init = [](CLumo& e) {
    AmpMessage& m = e.units_.ampMessage;
    m = AmpMessage{};
    m.voiceCount = kMaxVoices;
    m.blockLength = e.blockLength_;
    m.historyLength = e.historyLength_;
    e.units_.amplifier.lendClipperHistories();  // given only while soft clip is on
    if (e.units_.amplifier.init(m, COutputAmp::kMsgSetup, 44100) != 0) return 1;
    // The voice output of every voice feeds the stereo sum: one use each, taken once.
    for (int v = 0; v < kMaxVoices; ++v) e.units_.amplifier.getOutputPort(COutputAmp::kOutputVoice, v);
    return 0;
  };
  u.release = [](CLumo& e) { e.units_.amplifier.freeBuffers(); };
  u.setSampleRate = [](CLumo& e, float fs) { e.units_.amplifier.setSampleRate(fs); };
  followVoices<&EngineUnitSet::amplifier, &EngineUnitSet::ampMessage, COutputAmp::kMsgVoiceState, COutputAmp::kMsgSetup>(u);
  u.render = [](CLumo& e) { e.units_.amplifier.render(); };
  u.source = [](CLumo& e, int source, int voice, bool take) -> SignalPort* {
    const int kind = source == SRC_AMP_OUT ? COutputAmp::kOutputVoice : COutputAmp::kOutputLowPass;
    if (take) return e.units_.amplifier.getOutputPort(kind, voice);
    e.units_.amplifier.releaseOutputPort(kind, voice);
    return nullptr;
  };
  u.input = [](CLumo& e, int destination, SignalPort* port, int voice, int source, bool wire) {
    COutputAmp& amplifier = e.units_.amplifier;
    if (destination == DST_AMP_AUDIO) {
      if (wire)
        amplifier.connectAudioInput(COutputAmp::kInputAudio, port, voice);
      else
        amplifier.disconnectAudioInput(COutputAmp::kInputAudio, voice);
      return 0;
    }
    const int kind = destination == DST_AMP_ENVELOPE ? COutputAmp::kInputEnvelope : COutputAmp::kInputModulation;
    if (wire) return amplifier.connectInput(kind, port, voice, source);
    amplifier.disconnectInput(kind, voice, source);
    return 0;
  };
  return u;
}

// ---- Voice panner ----

EngineUnitEntry EngineUnitCatalogue::panner() {
  EngineUnitEntry u;
  u.name = "panner";
  u.stage = UnitStage::VoiceSum;
  u.destinations[0] = {DST_PAN, DST_PAN};
  u.render = [](CLumo& e) {
    // Voice states are active or idle; the block loop noted the active ones.
    for (int v = 0; v < e.voiceCount_; ++v)
      e.units_.panner.setVoiceState(v, (e.activeVoices_ >> v & 1) != 0 ? VOICE_ACTIVE : VOICE_IDLE);
    e.units_.panner.render();
  };
  u.input = [](CLumo& e, int destination, SignalPort* port, int voice, int source, bool wire) {
    if (wire) return e.units_.panner.connectInput(destination, port, voice, source);
    e.units_.panner.disconnectInput(destination, voice, source);
    return 0;
  };
  return u;
}

// ---- Formant filter ----

EngineUnitEntry EngineUnitCatalogue::formant() {
  EngineUnitEntry u;
  u.name = "formant";
  u.stage = UnitStage::MasterBus;
  u.destinations[0] = {DST_FORMANT_X, DST_FORMANT_Y};
  u.setSampleRate = [](CLumo& e, float fs) { e.units_.formant.setSampleRate(fs); };
  // Every block: it leaves the bus untouched while off.
  u.renderMasterBus = [](CLumo& e, float* left, float* right, int summedVoices) {
    e.units_.formant.render(left, right, e.blockLength_, e.voiceCount_, summedVoices);
  };
  u.input = [](CLumo& e, int destination, SignalPort* port, int voice, int source, bool wire) {
    const int kind = destination == DST_FORMANT_X ? CFormantFilter::kInputX : CFormantFilter::kInputY;
    if (wire) return e.units_.formant.connectInput(kind, port, voice, source);
    e.units_.formant.disconnectInput(kind, voice, source);
    return 0;
  };
  return u;
}

// ---- Chorus and stereo delay ----

// Both render in place while switched on and are emptied by all notes off.
template <class Unit, Unit EngineUnitSet::*kUnit, int32_t CLumo::*kOn>
EngineUnitEntry EngineUnitCatalogue::switchedEffect(const char* name) {
  EngineUnitEntry u;
  u.name = name;
  u.stage = UnitStage::MasterBus;
  u.release = [](CLumo& e) { (e.units_.*kUnit).freeBuffers(); };
  u.setSampleRate = [](CLumo& e, float fs) { (e.units_.*kUnit).setSampleRate(fs); };
  u.renderMasterBus = [](CLumo& e, float* left, float* right, int) {
    if (e.*kOn) (e.units_.*kUnit).render(left, right, left, right, e.blockLength_);
  };
  u.clear = [](CLumo& e) { (e.units_.*kUnit).clear(); };
  return u;
}

EngineUnitEntry EngineUnitCatalogue::chorus() {
  EngineUnitEntry u = switchedEffect<CChorus, &EngineUnitSet::chorus, &CLumo::chorusOn_>("chorus");
  u.init = [](CLumo& e) {
    ChorusMessage& m = e.units_.chorusMessage;
    m = ChorusMessage{};
    m.blockLength = e.blockLength_;
    m.sineTable = e.sineTable_;
    m.sineCount = kSineTableSize;
    return e.units_.chorus.init(m) != 0 ? 1 : 0;
  };
  return u;
}

EngineUnitEntry EngineUnitCatalogue::delay() {
  EngineUnitEntry u = switchedEffect<CStereoDelay, &EngineUnitSet::delay, &CLumo::delayOn_>("delay");
  u.init = [](CLumo& e) {
    e.units_.delayMessage = DelayMessage{};
    return e.units_.delay.init(44100, e.blockLength_) != 0 ? 1 : 0;
  };
  return u;
}

}  // namespace lumo::engine
