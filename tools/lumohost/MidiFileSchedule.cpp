/*
 * Reads a standard MIDI file into frame-stamped messages for rendering. All tracks are merged onto
 * one timeline in seconds and sorted. Each short channel message is then converted to a sample
 * frame at the given rate.
 */
#include "tools/lumohost/MidiFileSchedule.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cmath>

namespace lumo::host {

bool readMidiFile(const std::string& path, double sampleRate, std::vector<ScheduledMidi>& messages,
                  double& lengthSeconds, std::string& error) {
  const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(path));
  juce::FileInputStream stream(file);
  if (!stream.openedOk()) {
    error = "cannot open MIDI file " + path;
    return false;
  }
  juce::MidiFile midiFile;
  if (!midiFile.readFrom(stream)) {
    error = path + " is not a readable standard MIDI file";
    return false;
  }
  midiFile.convertTimestampTicksToSeconds();

  juce::MidiMessageSequence all;
  for (int t = 0; t < midiFile.getNumTracks(); ++t) all.addSequence(*midiFile.getTrack(t), 0.0);
  all.sort();

  // Cleared only after the file has been read, so on failure messages and lengthSeconds keep their
  // old contents.
  messages.clear();
  lengthSeconds = 0.0;
  for (const auto* holder : all) {
    const juce::MidiMessage& m = holder->message;
    // The length counts every event, meta events such as end of track included, before any event
    // is skipped.
    lengthSeconds = std::max(lengthSeconds, m.getTimeStamp());
    if (m.isMetaEvent() || m.isSysEx() || m.getRawDataSize() < 1 || m.getRawDataSize() > 3) continue;
    ScheduledMidi s;
    // Rounded to the nearest frame: 1.5 s at 44100 Hz gives frame 66150.
    s.frame = static_cast<std::int64_t>(std::llround(m.getTimeStamp() * sampleRate));
    const auto* raw = m.getRawData();
    for (int i = 0; i < m.getRawDataSize(); ++i) s.bytes[i] = raw[i];
    messages.push_back(s);
  }
  return true;
}

}  // namespace lumo::host
