// The VST 2.4 host side of the wrapper, as the recording probe sees it: the
// sample-rate sequence, one event call per MIDI packet, MIDI output packets,
// bypass, silence during a restore, and exceptions on the audio path.

#include "tests/torvalin/support/ProbeFixture.h"

#include <atomic>
#include <thread>

namespace {

using namespace torvalin_test;
using lumo::torvalinhost::AudioChannels;
using lumo::torvalinhost::ScheduledMidi;

class ProbeAudio : public ProbeFixture {};

// The journal records each call the wrapper makes on the plug-in. The first render must suspend,
// set the rate and resume before it processes. A second render at the same rate goes straight to
// processing. After setSampleRate(44100) the next render repeats the full four-call sequence.
TEST_F(ProbeAudio, TheFirstBufferAndEachRateChangeSetTheRateBetweenSuspendAndResume) {
  EffectSettings settings;
  settings.sampleRate = 48000.0;
  settings.blockSize = 64;
  auto effect = start(settings);
  ASSERT_NE(effect, nullptr);
  AudioChannels out;
  // Taking the journal length here makes journalSince return only the calls of the render that
  // follows, not those made while the instance was created.
  const std::size_t created = probe.journal().size();
  effect->render(64, out);
  EXPECT_EQ(journalSince(created), (std::vector<std::int32_t>{effMainsChanged, effSetSampleRate, effMainsChanged,
                                                              kProbeProcessReplacing}));
  const std::size_t first = probe.journal().size();
  effect->render(64, out);
  EXPECT_EQ(journalSince(first), (std::vector<std::int32_t>{kProbeProcessReplacing})) << "same rate: straight on";
  const std::size_t second = probe.journal().size();
  effect->setSampleRate(44100.0);
  effect->render(64, out);
  EXPECT_EQ(journalSince(second), (std::vector<std::int32_t>{effMainsChanged, effSetSampleRate, effMainsChanged,
                                                             kProbeProcessReplacing}));
}

TEST_F(ProbeAudio, EachMidiPacketIsOneEventCallBeforeTheBuffer) {
  auto effect = start();
  ASSERT_NE(effect, nullptr);
  AudioChannels out;
  effect->render(64, out);  // past the sample-rate sequence
  const std::size_t before = probe.journal().size();
  // Timestamps carry 64 + offset because one 64-frame buffer is already rendered, so the probe
  // must see deltaFrames of 17, 20 and 30 within the new buffer. The true argument marks this
  // packet immediate, which must arrive as kVstMidiEventIsRealtime in its flags.
  effect->scheduleMidi({{64 + 17, {0x90, 0x3C, 0x64}}}, true);
  // Two packets given in one call still become two separate effProcessEvents calls, each carrying
  // one event.
  effect->scheduleMidi({{64 + 20, {0x80, 0x3C, 0x00}}, {64 + 30, {0xB0, 0x07, 0x50}}}, false);
  effect->render(64, out);
  EXPECT_EQ(journalSince(before), (std::vector<std::int32_t>{effProcessEvents, effProcessEvents, effProcessEvents,
                                                             kProbeProcessReplacing}));
  const std::vector<ProbeEvent> events = probe.events();
  ASSERT_EQ(events.size(), 3u);
  struct Expected {
    std::int32_t deltaFrames, flags;
    unsigned char status, data1, data2;
  };
  const Expected expected[] = {{17, kVstMidiEventIsRealtime, 0x90, 0x3C, 0x64}, {20, 0, 0x80, 0x3C, 0x00},
                               {30, 0, 0xB0, 0x07, 0x50}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].callIndex, static_cast<std::int32_t>(i)) << "one call per packet";
    EXPECT_EQ(events[i].numEvents, 1);
    EXPECT_EQ(events[i].byteSize, static_cast<std::int32_t>(sizeof(VstMidiEvent)));
    EXPECT_EQ(events[i].deltaFrames, expected[i].deltaFrames);
    EXPECT_EQ(events[i].flags, expected[i].flags);
    EXPECT_EQ(events[i].noteOffset, 0);
    EXPECT_EQ(events[i].midiData[0], expected[i].status);
    EXPECT_EQ(events[i].midiData[1], expected[i].data1);
    EXPECT_EQ(events[i].midiData[2], expected[i].data2);
    // noteOffVelocity must repeat the third MIDI byte of every event, e.g. 0x64 for the note-on
    // and 0x00 for the note-off.
    EXPECT_EQ(static_cast<unsigned char>(events[i].noteOffVelocity), expected[i].data2);
  }
}

TEST_F(ProbeAudio, MidiOutputPacketsAreAsLongAsTheirMessage) {
  // The probe's byteSize is tried both as a bare 3-byte message and as the full struct size.
  // Either way the packet length must follow the status byte, never byteSize.
  for (const std::int32_t byteSize : {3, static_cast<std::int32_t>(sizeof(VstMidiEvent))}) {
    SCOPED_TRACE(byteSize);
    // reset clears the counts and configuration left by the previous iteration, since the fixture
    // lives across both.
    probe.reset();
    configure([&](ProbeConfig& c) {
      c.midiOut[0] = 0x90;  // note on: 3 bytes
      c.midiOut[1] = 0xC2;  // program change: 2
      c.midiOut[2] = 0xF8;  // clock: 1
      c.midiOutByteSize = byteSize;
    });
    auto effect = start();
    ASSERT_NE(effect, nullptr);
    AudioChannels out;
    effect->render(64, out);
    const std::vector<AAX_CMidiPacket>& packets = effect->midiOutput();
    ASSERT_EQ(packets.size(), 3u);
    const std::uint32_t lengths[] = {3, 2, 1};
    const unsigned char status[] = {0x90, 0xC2, 0xF8};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(packets[i].mLength, lengths[i]);
      EXPECT_EQ(packets[i].mData[0], status[i]);
      // The test expects the timestamps 0, 1 and 2 in output order, and none of the packets
      // immediate.
      EXPECT_EQ(packets[i].mTimestamp, i);
      EXPECT_FALSE(packets[i].mIsImmediate);
      // Bytes past the message length, up to the fourth, must be zero. For the one-byte clock 0xF8
      // that means bytes 1 to 3.
      for (std::uint32_t b = lengths[i]; b < 4; ++b) EXPECT_EQ(packets[i].mData[b], 0) << "nothing past the message";
    }
  }
}

TEST_F(ProbeAudio, BypassCopiesTheInputAndLeavesThePluginAlone) {
  EffectSettings settings;
  settings.blockSize = 64;
  // Output buffers start at 7.0, so any channel the wrapper leaves unwritten would show 7.0
  // instead of the expected values.
  settings.outputFill = 7.0f;
  auto effect = start(settings);
  ASSERT_NE(effect, nullptr);
  AudioChannels input(2, std::vector<float>(256));
  for (std::size_t i = 0; i < 256; ++i) {
    // Each channel gets a different ramp (0.001·i and −0.002·i), so a swapped or shifted copy
    // would fail the comparison.
    input[0][i] = 0.001f * float(i);
    input[1][i] = -0.002f * float(i);
  }
  effect->setInput(input);
  ASSERT_EQ(effect->setParameter(kBypassID, 1.0), AAX_SUCCESS);
  const int processed = probe.count(kProbeProcessReplacing);
  AudioChannels out;
  effect->render(128, out);
  EXPECT_EQ(probe.count(kProbeProcessReplacing), processed) << "the plug-in is not called while bypassed";
  // Of the 34 outputs, the first two carry the first 128 input frames and the other 32 must be
  // zeroed rather than left at 7.0.
  ASSERT_EQ(out.size(), 34u);
  for (int c = 0; c < 2; ++c)
    EXPECT_EQ(out[c], std::vector<float>(input[c].begin(), input[c].begin() + 128)) << "channel " << c;
  for (std::size_t c = 2; c < 34; ++c) EXPECT_EQ(out[c], std::vector<float>(128, 0.0f)) << "aux channel " << c;

  ASSERT_EQ(effect->setParameter(kBypassID, 0.0), AAX_SUCCESS);
  out.clear();
  effect->render(64, out);
  // A constant 0.5 on channel 0 is what the test takes as a sign that the probe processed again.
  EXPECT_EQ(out[0], std::vector<float>(64, 0.5f)) << "the plug-in plays again";
}

TEST_F(ProbeAudio, AnInstanceRestoringItsStateIsSilentOnEveryOutput) {
  EffectSettings settings;
  settings.blockSize = 64;
  settings.outputFill = 7.0f;
  auto effect = start(settings);
  ASSERT_NE(effect, nullptr);
  AudioChannels out;
  effect->render(64, out);
  const std::vector<std::uint8_t> chunk = effect->getChunk(kProductCode);
  ASSERT_FALSE(chunk.empty());

  // hold(1) keeps the probe inside its setChunk until hold(0), so the restore is still running
  // while this thread renders.
  probe.hold(1);
  std::thread restore([&] { effect->setChunk(kProductCode, chunk); });
  while (probe.inSetChunk() == 0) std::this_thread::yield();
  const int processed = probe.count(kProbeProcessReplacing);
  out.clear();
  effect->render(64, out);
  // The probe is released only after render has returned. If render waited for the restore, this
  // thread would never get here.
  probe.hold(0);
  restore.join();

  EXPECT_EQ(probe.count(kProbeProcessReplacing), processed) << "the plug-in is not called during the restore";
  ASSERT_EQ(out.size(), 34u);
  // All 34 channels read 0.0 rather than the 7.0 fill, so muting during a restore writes every
  // output.
  for (std::size_t c = 0; c < 34; ++c) EXPECT_EQ(out[c], std::vector<float>(64, 0.0f)) << "channel " << c;

  out.clear();
  effect->render(64, out);
  EXPECT_EQ(out[0], std::vector<float>(64, 0.5f)) << "not muted after the restore";
}

// A second thread renders in a loop while 200 restores run here. The probe's overlap count must
// stay zero.
TEST_F(ProbeAudio, StateRestoresNeverRunInsideAProcessCall) {
  EffectSettings settings;
  settings.blockSize = 32;
  auto effect = start(settings);
  ASSERT_NE(effect, nullptr);
  AudioChannels warmUp;
  effect->render(32, warmUp);
  const std::vector<std::uint8_t> chunk = effect->getChunk(kProductCode);
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    AudioChannels out;
    while (!stop.load()) {
      effect->render(32, out);
      out.clear();
    }
  });
  for (int i = 0; i < 200; ++i) ASSERT_EQ(effect->setChunk(kProductCode, chunk), AAX_SUCCESS);
  stop = true;
  audio.join();
  EXPECT_EQ(probe.overlaps(), 0);
  // At least 200 effSetChunk calls show that each restore reached the plug-in and none was dropped
  // while audio ran.
  EXPECT_GE(probe.count(effSetChunk), 200);
}

TEST_F(ProbeAudio, AnExceptionEndsTheCallAndIsLogged) {
  folders.writeLogConf("OutputFile wrapper.log\nprocess error\n");
  // With throwingInstance 2, the third instance started (index 2) throws when it processes. The
  // log configuration enables the process category at error level, so the exception is written.
  configure([](ProbeConfig& c) { c.throwingInstance = 2; });
  EffectSettings settings;
  settings.blockSize = 64;
  settings.outputFill = 7.0f;
  std::vector<AudioChannels> outputs;
  {
    auto first = start(settings);
    auto second = start(settings);
    auto third = start(settings);
    ASSERT_TRUE(first && second && third);
    // All three render in one pass. The exception must end only the third instance's call, and the
    // first still processes.
    HostedEffect::renderTogether({first.get(), second.get(), third.get()}, 64, outputs);
  }
  wrapper.reset();  // the last instance gone: the log is drained and closed
  ASSERT_EQ(outputs.size(), 3u);
  EXPECT_EQ(outputs[0][0], std::vector<float>(64, 0.5f)) << "processed";
  // Its outputs keep the 7.0 fill, showing that nothing was written after the throw.
  EXPECT_EQ(outputs[2][0], std::vector<float>(64, 7.0f)) << "left alone after the exception";

  std::string log;
  for (const auto& entry : fs::directory_iterator(folders.logFolder()))
    if (entry.path().filename().string().rfind("wrapper.log_", 0) == 0) log += TestFolders::readFile(entry.path());
  EXPECT_NE(log.find("| process         | error  | Exception in Process - probe failure\n"), std::string::npos) << log;
}

}  // namespace
