// A new sound (a host's chunk, a preset load, the sound map's morph) starts
// at its own values: its first note sounds the same struck in the host
// block the sound came in or blocks later, in a fresh instance or after
// other notes, and after a chunk or a preset load nothing of the sound
// before is heard: the render equals a fresh instance's, sample for sample.
//
// The sound: scrambled bytes held to their ranges (fixtures/
// scrambled_sound.chunk), one voice running free, the filter at its lowest
// cutoff and full emphasis opened by a short contour, the amplifier holding
// its notes. Its first note's onset follows the state each voice starts
// from: the note struck in the block of the sound used to peak at 3.9,
// the same note a block or more later at 1.6 to 1.8.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineVoice.h"
#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/model/ProgramRecord.h"
#include "soundmap/PresetId.h"
#include "tests/plugin/PresetLibraryFixture.h"
#include "tests/plugin/SawSound.h"
#include "tests/support/MidiEventList.h"

using lumo::plugin::ProgramRecord;

namespace {

constexpr int kNewSoundBlock = 512;
// The first note of the fixture's sound over its first three blocks, struck
// a block or more after the sound came in (fixtures' README: 1.6 to 1.8).
constexpr float kFirstNotePeak = 1.7f;

// One instance at 44.1 kHz and 512-frame blocks, as a host drives it.
class NewSoundPlayer {
 public:
  explicit NewSoundPlayer(std::unique_ptr<LumoBrakV> plugin) : plugin_(std::move(plugin)) {
    plugin_->setSampleRate(44100.0f);
    plugin_->setBlockSize(kNewSoundBlock);
    plugin_->resume();
  }
  LumoBrakV& plugin() { return *plugin_; }

  // Note 60 at velocity 100 down or up, at the start of the next block.
  void key(bool down) {
    lumo::testing::MidiEventList note;
    note.add(0, down ? 0x90 : 0x80, 60, down ? 100 : 0);
    plugin_->processEvents(note.get());
  }
  // Both channels of `blocks` blocks, one block after another.
  std::vector<float> render(int blocks) {
    std::vector<float> out;
    float left[kNewSoundBlock], right[kNewSoundBlock];
    for (int block = 0; block < blocks; ++block) {
      float* outs[2] = {left, right};
      plugin_->processReplacing(nullptr, outs, kNewSoundBlock);
      out.insert(out.end(), left, left + kNewSoundBlock);
      out.insert(out.end(), right, right + kNewSoundBlock);
    }
    return out;
  }
  float peak(int blocks) {
    float peak = 0.0f;
    for (float sample : render(blocks)) peak = std::max(peak, std::fabs(sample));
    return peak;
  }

 private:
  std::unique_ptr<LumoBrakV> plugin_;
};

class NewSound : public lumo::testing::PresetLibraryPluginTest {
 protected:
  enum class Way { Chunk, Preset, Morph };
  static const char* nameOf(Way way) {
    return way == Way::Chunk ? "a chunk" : way == Way::Preset ? "a preset load" : "the morph";
  }

  static ProgramRecord fixtureSound() {
    std::ifstream file(LUMO_PLUGIN_FIXTURES "/scrambled_sound.chunk", std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ProgramRecord record;
    EXPECT_EQ(bytes.size(), sizeof record);
    std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
    return record;
  }
  // The fixture's sound with matrix row 1 taking each voice's place in the
  // stack to the cutoff: a modulation every block holds, by this amount.
  static ProgramRecord withCutoffRow(float amount) {
    ProgramRecord record = fixtureSound();
    record.modulationMatrixOpen = 1.0f;
    record.modulation[0] = {11.0f, 13.0f, amount};  // voice position -> filter cutoff
    return record;
  }

  // The sound as a preset of the library, saved by an instance of its own;
  // its position for selectPreset.
  struct Position {
    int bank, subBank, preset;
  };
  Position saveAsPreset(const ProgramRecord& record) {
    auto saver = make();
    EXPECT_EQ(saver->setChunk(const_cast<ProgramRecord*>(&record), VstInt32(sizeof record), false), 0);
    saver->presetSession().saveAsNewBank();
    const lumo::plugin::PresetSession& session = saver->presetSession();
    return {session.currentBankIndex(), session.currentSubBankIndex(), session.currentPresetIndex()};
  }

  // The instance takes the sound one way (a preset: the one saved for it).
  void apply(NewSoundPlayer& player, Way way, const ProgramRecord& record, const Position& preset) {
    LumoBrakV& plugin = player.plugin();
    switch (way) {
      case Way::Chunk:
        ASSERT_EQ(plugin.setChunk(const_cast<ProgramRecord*>(&record), VstInt32(sizeof record), false), 0);
        break;
      case Way::Preset:
        ASSERT_EQ(plugin.presetSession().selectPreset(preset.bank, preset.subBank, preset.preset), 0);
        break;
      case Way::Morph:
        plugin.soundMap().setCurrentProgram(record);
        break;
    }
  }
};

// The fixture's first note, struck in the block of the new sound or 1, 2 or
// 10 blocks later: in a fresh instance, and set again after its own notes
// (the morph, which lets held notes sound on, after a note of the start-up
// sound that has ended). Every first note peaks as one struck later does.
TEST_F(NewSound, ItsFirstNotePeaksAlikeWheneverItIsStruck) {
  const ProgramRecord sound = fixtureSound();
  const Position preset = saveAsPreset(sound);
  for (const Way way : {Way::Chunk, Way::Preset, Way::Morph})
    for (const bool afterNotes : {false, true})
      for (const int gap : {0, 1, 2, 10}) {
        SCOPED_TRACE(std::string(nameOf(way)) + (afterNotes ? ", after notes" : ", in a fresh instance") +
                     ", struck " + std::to_string(gap) + " blocks after it");
        NewSoundPlayer player(make());
        if (afterNotes) {
          if (way != Way::Morph) apply(player, way, sound, preset);
          player.key(true);
          player.render(3);
          player.key(false);
          player.render(40);
        }
        apply(player, way, sound, preset);
        player.render(gap);
        player.key(true);
        EXPECT_NEAR(player.peak(3), kFirstNotePeak, 0.25f * kFirstNotePeak);
      }
}

// Set while a note of another sound is held (and cut by it), the new sound
// and its first note sound as in a fresh instance, sample for sample:
// nothing of the sound before lasts (a glide of the filter's cutoff or of
// its modulation, the drift, the filter's noise floor, the amplifier's
// modulation factor). The sound before holds another modulation of the
// cutoff.
TEST_F(NewSound, AfterOtherNotesAChunkOrAPresetSoundsAsInAFreshInstance) {
  const ProgramRecord before = withCutoffRow(0.3f);
  const ProgramRecord sound = withCutoffRow(0.7f);
  const Position presetBefore = saveAsPreset(before);
  const Position preset = saveAsPreset(sound);
  for (const Way way : {Way::Chunk, Way::Preset}) {
    SCOPED_TRACE(nameOf(way));
    const auto play = [&](bool afterNotes) {
      NewSoundPlayer player(make());
      if (afterNotes) {
        apply(player, way, before, presetBefore);
        player.key(true);
        player.render(44);  // 44 blocks of 512 frames: whole engine blocks, as in a fresh instance
      }
      apply(player, way, sound, preset);
      player.key(true);
      return player.render(10);
    };
    const std::vector<float> fresh = play(false);
    const std::vector<float> heard = play(true);
    ASSERT_EQ(heard.size(), fresh.size());
    float peak = 0.0f, difference = 0.0f;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
      peak = std::max(peak, std::fabs(fresh[i]));
      difference = std::max(difference, std::fabs(heard[i] - fresh[i]));
    }
    ASSERT_GT(peak, 0.5f);
    EXPECT_LE(difference, 1e-5f * peak) << "the largest difference from the fresh instance, of a peak of " << peak;
  }
}

// A note held while a block is left silent because another thread holds
// the sound for a replacement that lets notes sound on (the sound map's
// morph, a program the host sets): the note sounds on after it, as loud.
TEST_F(NewSound, ANoteHeldThroughABlockLeftSilentForAReplacementSoundsOn) {
  const ProgramRecord sound = withCutoffRow(0.5f);
  struct Case {
    const char* what;
    std::function<void(LumoBrakV&)> replace;
  };
  const Case cases[] = {
      {"the sound map's morph", [&](LumoBrakV& p) { p.soundMap().setCurrentProgram(sound); }},
      {"a program the host sets", [](LumoBrakV& p) { p.setProgram(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewSoundPlayer player(make());
    ProgramRecord copy = sound;
    ASSERT_EQ(player.plugin().setChunk(&copy, VstInt32(sizeof copy), false), 0);
    player.key(true);
    player.render(20);
    const float before = player.peak(1);  // held, past its onset
    ASSERT_GT(before, 0.1f);
    {
      // The replacement under way on another thread: the audio is silent meanwhile.
      const ProcessLockImpl::Scope replacing(player.plugin().liveProgram().processLock());
      EXPECT_EQ(player.peak(1), 0.0f);
    }
    c.replace(player.plugin());
    player.render(2);
    EXPECT_EQ(player.plugin().engine().heldCount(), 1) << "the note is held";
    EXPECT_GT(player.peak(2), 0.5f * before) << "the note sounds on";
  }
}

// Every way the editor, the host's vendor call and the sound map load a
// preset, from the preset before it in its sub-bank: the editor's preset
// menu, its "Next" button, the vendor call that loads a preset of the
// library, the sound map's load. A note held on the preset before ends as
// the load begins; a note struck after it sounds as in a fresh instance
// that loaded the preset, sample for sample.
TEST_F(NewSound, EveryLoadEndsTheNotesBeforeItAndTheNoteAfterItSoundsAsInAFreshInstance) {
  ProgramRecord before = withCutoffRow(0.3f);
  before.ampSustain = 1.0f;
  const ProgramRecord sound = withCutoffRow(0.7f);
  Position first{}, second{};
  {
    auto saver = make();
    ASSERT_EQ(saver->setChunk(&before, VstInt32(sizeof before), false), 0);
    ASSERT_EQ(saver->presetSession().saveAsNewBank(), 0);
    const lumo::plugin::PresetSession& session = saver->presetSession();
    first = {session.currentBankIndex(), session.currentSubBankIndex(), session.currentPresetIndex()};
    ProgramRecord copy = sound;
    ASSERT_EQ(saver->setChunk(&copy, VstInt32(sizeof copy), false), 0);
    ASSERT_EQ(saver->presetSession().saveAsNewPreset(first.bank, first.subBank), 0);
    second = {session.currentBankIndex(), session.currentSubBankIndex(), session.currentPresetIndex()};
  }
  ASSERT_EQ(second.bank, first.bank);
  ASSERT_EQ(second.subBank, first.subBank);
  const int32_t id = packPresetId(second.bank, second.subBank, second.preset);
  constexpr VstInt32 kMakerCall = ('C' << 24) | ('r' << 16) | ('v' << 8) | 'X';
  constexpr float kLoadPresetAt = 13.0f;
  struct Path {
    const char* what;
    std::function<void(LumoBrakV&)> load;
  };
  const Path paths[] = {
      {"the editor's preset menu",
       [&](LumoBrakV& p) { p.editorServices().selectPreset(second.bank, second.subBank, second.preset); }},
      {"the editor's Next button", [&](LumoBrakV& p) { p.editorServices().selectPresetInSubBank(first.preset + 1); }},
      {"the vendor call's load", [&](LumoBrakV& p) { p.vendorSpecific(kMakerCall, id, nullptr, kLoadPresetAt); }},
      {"the sound map's load", [&](LumoBrakV& p) { p.soundMap().loadPresetAt(id); }},
  };
  // A fresh instance that loads the preset after as many silent blocks, and
  // the note at once.
  std::vector<float> fresh;
  {
    NewSoundPlayer player(make());
    player.render(44);
    ASSERT_EQ(player.plugin().presetSession().selectPreset(second.bank, second.subBank, second.preset), 0);
    player.key(true);
    fresh = player.render(10);
  }
  float peak = 0.0f;
  for (float sample : fresh) peak = std::max(peak, std::fabs(sample));
  ASSERT_GT(peak, 0.5f);
  for (const Path& path : paths) {
    SCOPED_TRACE(path.what);
    NewSoundPlayer player(make());
    ASSERT_EQ(player.plugin().presetSession().selectPreset(first.bank, first.subBank, first.preset), 0);
    lumo::testing::MidiEventList held;
    held.add(0, 0x90, 48, 100);
    player.plugin().processEvents(held.get());
    player.render(44);  // 44 blocks of 512 frames: whole engine blocks, as in the fresh instance
    ASSERT_EQ(player.plugin().engine().heldCount(), 1);
    path.load(player.plugin());
    player.key(true);
    const std::vector<float> heard = player.render(10);
    EXPECT_EQ(player.plugin().engine().heldCount(), 1) << "held: the note after the load, not the one before";
    ASSERT_EQ(heard.size(), fresh.size());
    float difference = 0.0f;
    for (std::size_t i = 0; i < fresh.size(); ++i) difference = std::max(difference, std::fabs(heard[i] - fresh[i]));
    EXPECT_LE(difference, 1e-5f * peak) << "the largest difference from the fresh instance, of a peak of " << peak;
  }
}

// The first block of a new sound takes each voice at its values; from its
// second block on, the filter smooths its cutoff and the amplifier glides
// its modulation factor again, as they do for any sound: every voice that
// has rendered is no longer taken afresh.
TEST_F(NewSound, ItsVoicesSmoothAgainOnceTheyHaveRendered) {
  const ProgramRecord sound = fixtureSound();
  const Position preset = saveAsPreset(sound);
  for (const Way way : {Way::Chunk, Way::Preset}) {
    SCOPED_TRACE(nameOf(way));
    NewSoundPlayer player(make());
    apply(player, way, sound, preset);
    player.key(true);
    player.render(2);
    const CLumo& engine = player.plugin().engine();
    int sounding = 0;
    for (int voice = 0; voice < 32; ++voice) {
      if (engine.inspectVoice(voice).state != VOICE_ACTIVE) continue;
      ++sounding;
      EXPECT_EQ(engine.filterVoicesStartingAfresh() >> voice & 1u, 0u) << "the filter of voice " << voice;
      EXPECT_EQ(engine.amplifierVoicesStartingAfresh() >> voice & 1u, 0u) << "the amplifier of voice " << voice;
    }
    EXPECT_GT(sounding, 0);
  }
}

// A note held through the sound map's morph to a louder blend: the note
// glides to its new level over a few milliseconds, as it does when the
// host automates the volume; it does not jump to it.
TEST_F(NewSound, ANoteHeldThroughAMorphGlidesToTheBlend) {
  // One saw through a half-open filter, notes held at a steady level.
  ProgramRecord quiet = *NewSoundPlayer(make()).plugin().currentRecord();
  lumo::testing::sawSound(quiet);
  quiet.volume = 0.4f;
  ProgramRecord loud = quiet;
  loud.volume = 0.9f;
  // The peak of each engine block (44 frames) of the host block after the change.
  const auto afterTheChange = [&](const std::function<void(LumoBrakV&)>& change) {
    NewSoundPlayer player(make());
    EXPECT_EQ(player.plugin().setChunk(&quiet, VstInt32(sizeof quiet), false), 0);
    player.key(true);
    player.render(40);
    change(player.plugin());
    const std::vector<float> block = player.render(1);
    std::vector<float> peaks;
    for (int start = 0; start + 44 <= kNewSoundBlock; start += 44) {
      float peak = 0.0f;
      for (int i = start; i < start + 44; ++i) peak = std::max(peak, std::fabs(block[std::size_t(i)]));
      peaks.push_back(peak);
    }
    return peaks;
  };
  const std::vector<float> automated = afterTheChange([](LumoBrakV& plugin) { plugin.setParameter(VOLUME, 0.9f); });
  const std::vector<float> morphed = afterTheChange([&](LumoBrakV& plugin) { plugin.soundMap().setCurrentProgram(loud); });
  ASSERT_EQ(morphed.size(), automated.size());
  ASSERT_GT(automated.back(), 0.05f);
  // The automation glides: its first engine block is well short of its last.
  ASSERT_LT(automated.front(), 0.75f * automated.back());
  for (std::size_t i = 0; i < morphed.size(); ++i)
    EXPECT_NEAR(morphed[i], automated[i], 0.05f * automated.back()) << "engine block " << i << " after the morph";
}

}  // namespace
