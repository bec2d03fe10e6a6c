/*
 * Writes float channels as a 24-bit WAV through JUCE. The path is resolved against the working
 * directory, and any existing file is deleted so that the output stream starts empty. The stream
 * is then handed to a WavAudioFormat writer, which owns it from then on.
 */
#include "tools/lumohost/WavFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace lumo::host {

bool writeWav24(const std::string& path, const AudioChannels& audio, double sampleRate, std::string& error) {
  const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(path));
  const auto channels = static_cast<int>(audio.size());
  // Each channel pointer is read for this many samples, so every channel must hold at least as
  // many samples as the first one.
  const int frames = audio.empty() ? 0 : static_cast<int>(audio.front().size());
  if (channels == 0) {
    error = "the plug-in has no outputs: nothing to write";
    return false;
  }
  // A file output stream appends: start from an empty file.
  if (file.existsAsFile() && !file.deleteFile()) {
    error = "cannot replace " + path;
    return false;
  }
  file.getParentDirectory().createDirectory();
  auto stream = std::make_unique<juce::FileOutputStream>(file);
  if (!stream->openedOk()) {
    error = "cannot write " + path;
    return false;
  }
  juce::WavAudioFormat wav;
  // The stream is released only after a writer exists, so on failure it is still owned here and
  // freed on return.
  std::unique_ptr<juce::AudioFormatWriter> writer(
      wav.createWriterFor(stream.get(), sampleRate, static_cast<unsigned int>(channels), 24, {}, 0));
  if (writer == nullptr) {
    error = "cannot create a WAV writer for " + path;
    return false;
  }
  stream.release();  // the writer owns the stream now

  std::vector<const float*> pointers;
  for (const auto& channel : audio) pointers.push_back(channel.data());
  if (!writer->writeFromFloatArrays(pointers.data(), channels, frames)) {
    error = "write error on " + path;
    return false;
  }
  return true;
}

}  // namespace lumo::host
