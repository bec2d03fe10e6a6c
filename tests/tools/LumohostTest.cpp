// lumohost's command line, MIDI-file reading and WAV writing.

#include "tools/lumohost/HeldNotes.h"
#include "tools/lumohost/HostOptions.h"
#include "tools/lumohost/MidiFileSchedule.h"
#include "tools/lumohost/WavFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace lumo::host;

// parseHostOptions takes argc and argv, so the program name is put in as argv[0]. The vector is
// taken by value, so the caller's list is not changed.
bool parse(std::vector<const char*> args, HostOptions& options, std::string& error) {
  args.insert(args.begin(), "lumohost");
  return parseHostOptions(static_cast<int>(args.size()), args.data(), options, error);
}

// The first command line gives no rate or block, so the checks of 44100 and 512 test the defaults.
TEST(HostOptions, ReadsTheUsualCommandLine) {
  HostOptions o;
  std::string error;
  ASSERT_TRUE(parse({"--plugin", "build/plugin/Lumo V2.so", "--phrase", "--out", "out/phrase.wav"}, o, error))
      << error;
  EXPECT_EQ(o.pluginPath, "build/plugin/Lumo V2.so");
  EXPECT_EQ(o.outPath, "out/phrase.wav");
  EXPECT_TRUE(o.midiPath.empty());
  EXPECT_EQ(o.sampleRate, 44100.0);
  EXPECT_EQ(o.blockSize, 512);

  // Reuses the same options object, so every field checked below must be set by this second parse.
  ASSERT_TRUE(parse({"--plugin", "p.so", "--midi", "a.mid", "--rate", "48000", "--block", "7", "--seconds", "2.5",
                     "--chunk-in", "in.bin", "--chunk-out", "out.bin"},
                    o, error))
      << error;
  EXPECT_EQ(o.midiPath, "a.mid");
  EXPECT_EQ(o.sampleRate, 48000.0);
  EXPECT_EQ(o.blockSize, 7);
  EXPECT_EQ(o.seconds, 2.5);
  EXPECT_EQ(o.chunkInPath, "in.bin");
  EXPECT_EQ(o.chunkOutPath, "out.bin");
}

TEST(HostOptions, RefusesBadCommandLines) {
  const std::vector<std::vector<const char*>> bad = {
      {"--phrase"},                                    // no plug-in
      {"--plugin"},                                    // missing value
      {"--plugin", "p.so", "--rate", "44k"},           // not a number
      {"--plugin", "p.so", "--rate", "100"},           // out of range
      {"--plugin", "p.so", "--block", "0"},            // out of range
      {"--plugin", "p.so", "--block", "7.5"},          // not whole
      {"--plugin", "p.so", "--seconds", "nan"},        // not finite
      {"--plugin", "p.so", "--midi", "a.mid", "--phrase"},
      {"--plugin", "p.so", "--held-notes", "0"},       // out of range
      {"--plugin", "p.so", "--held-notes", "65"},      // out of range
      {"--plugin", "p.so", "--held-notes", "2.5"},     // not whole
      {"--plugin", "p.so", "--held-notes", "4", "--midi", "a.mid"},
      {"--plugin", "p.so", "--phrase", "--held-notes", "4"},
      {"--plugin", "p.so", "--loud"},                  // unknown
  };
  // Fresh options and error text for each case, so one case's leftovers cannot mask another's
  // failure.
  for (const auto& args : bad) {
    HostOptions o;
    std::string error;
    // The last argument names the failing case in the message.
    EXPECT_FALSE(parse(args, o, error)) << args.back();
    EXPECT_FALSE(error.empty());
  }
}

TEST(HostOptions, HeldNotesStrikeAChordThatStaysDown) {
  HostOptions o;
  std::string error;
  ASSERT_TRUE(parse({"--plugin", "p.so", "--held-notes", "32", "--report-cpu"}, o, error)) << error;
  EXPECT_EQ(o.heldNotes, 32);
  EXPECT_TRUE(o.reportCpu);

  // heldNotes(n) gives n note-ons at frame 0 on consecutive notes from kHeldNotesLowest upward.
  const std::vector<ScheduledMidi> chord = heldNotes(o.heldNotes);
  ASSERT_EQ(chord.size(), 32u);
  for (std::size_t i = 0; i < chord.size(); ++i) {
    EXPECT_EQ(chord[i].frame, 0);
    EXPECT_EQ(chord[i].bytes[0], 0x90) << "note on, channel 1, and no note off";
    EXPECT_EQ(chord[i].bytes[1], kHeldNotesLowest + static_cast<int>(i));
    EXPECT_GT(chord[i].bytes[2], 0);
  }
  // The largest chord's top note has to stay within MIDI's 0 to 127 note range.
  EXPECT_EQ(heldNotes(kMaxHeldNotes).back().bytes[1], kHeldNotesLowest + kMaxHeldNotes - 1);
  EXPECT_LE(kHeldNotesLowest + kMaxHeldNotes - 1, 127);
}

// The folder is named by process id, so separate test processes do not share it. SetUp and
// TearDown run around each test, so tests in one process reuse the name one after another.
class TempFolder : public ::testing::Test {
protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("lumohost-test-" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
};

using MidiFileReading = TempFolder;

TEST_F(MidiFileReading, PlacesMessagesAtTheirFrames) {
  // 960 ticks per quarter note at 120 BPM: 960 ticks are half a second.
  juce::MidiMessageSequence track;
  // 500000 microseconds per quarter note is 120 BPM, so a quarter note lasts 0.5 s.
  track.addEvent(juce::MidiMessage::tempoMetaEvent(500000), 0);
  // At 48000 Hz, 960 ticks is 0.5 s, which is 24000 frames. 1920 ticks is 48000 frames, and that
  // is also the file's length of 1.0 s.
  track.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 960);
  track.addEvent(juce::MidiMessage::noteOff(1, 60), 1920);
  // MIDI channels count from 1 here but from 0 in the status byte, so channel 2's controller
  // status is 0xB1.
  track.addEvent(juce::MidiMessage::controllerEvent(2, 7, 90), 1920);
  juce::MidiFile file;
  file.setTicksPerQuarterNote(960);
  file.addTrack(track);
  const fs::path path = folder / "notes.mid";
  {
    juce::FileOutputStream out(juce::File(path.string()));
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(file.writeTo(out));
  }

  std::vector<ScheduledMidi> messages;
  double length = 0.0;
  std::string error;
  ASSERT_TRUE(readMidiFile(path.string(), 48000.0, messages, length, error)) << error;
  ASSERT_EQ(messages.size(), 3u) << "the tempo event is not sent";
  EXPECT_EQ(messages[0].frame, 24000);
  EXPECT_EQ(messages[0].bytes[0], 0x90);
  EXPECT_EQ(messages[0].bytes[1], 60);
  EXPECT_EQ(messages[1].frame, 48000);
  EXPECT_EQ(messages[2].bytes[0], 0xB1);
  EXPECT_DOUBLE_EQ(length, 1.0);

  const fs::path garbage = folder / "garbage.mid";
  {
    juce::FileOutputStream out(juce::File(garbage.string()));
    out.writeText("not a MIDI file", false, false, nullptr);
  }
  // Both a file that is not MIDI and a missing file are refused. The error text is checked only
  // after the last call.
  EXPECT_FALSE(readMidiFile(garbage.string(), 48000.0, messages, length, error));
  EXPECT_FALSE(readMidiFile((folder / "missing.mid").string(), 48000.0, messages, length, error));
  EXPECT_FALSE(error.empty());
}

using WavWriting = TempFolder;

TEST_F(WavWriting, WritesTwentyFourBitsAndReplacesAnOldFile) {
  AudioChannels audio(2, std::vector<float>(100));
  for (int i = 0; i < 100; ++i) {
    audio[0][static_cast<std::size_t>(i)] = std::sin(0.1f * static_cast<float>(i)) * 0.5f;
    audio[1][static_cast<std::size_t>(i)] = -0.25f;
  }
  const fs::path path = folder / "out.wav";
  std::string error;
  // A longer file (5000 frames at 44100 Hz) is written first. The read-back length of 100 shows
  // that the second write replaced the file rather than writing over the start of the old one.
  ASSERT_TRUE(writeWav24(path.string(), AudioChannels(2, std::vector<float>(5000, 0.1f)), 44100.0, error));
  ASSERT_TRUE(writeWav24(path.string(), audio, 48000.0, error)) << error;

  juce::WavAudioFormat wav;
  std::unique_ptr<juce::AudioFormatReader> reader(
      wav.createReaderFor(new juce::FileInputStream(juce::File(path.string())), true));
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->bitsPerSample, 24u);
  EXPECT_EQ(reader->numChannels, 2u);
  EXPECT_EQ(reader->sampleRate, 48000.0);
  ASSERT_EQ(reader->lengthInSamples, 100) << "the old, longer file is replaced";
  juce::AudioBuffer<float> back(2, 100);
  reader->read(&back, 0, 100, 0, true, true);
  for (int i = 0; i < 100; ++i) {
    // 1e-6 covers rounding to 24 bits, whose step is 2^-23, about 1.2e-7. The constant -0.25
    // survives exactly.
    EXPECT_NEAR(back.getSample(0, i), audio[0][static_cast<std::size_t>(i)], 1e-6);
    EXPECT_NEAR(back.getSample(1, i), -0.25f, 1e-6);
  }
}

}  // namespace
