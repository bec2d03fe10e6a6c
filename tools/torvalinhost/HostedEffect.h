#pragma once
// One instance of an effect from a recorded description, driven as a host of
// the wrapper's format drives it: the effect-parameters object from its
// creation procedure, the algorithm context built from the component's
// fields (data-in ports, private data reset by the effect, sample rate,
// buffer length, MIDI nodes with a transport, input and output channels),
// one process call per host block, parameters, chunks and the editor.

#include "platform/aax/AAX_IEffectGUI.h"
#include "platform/aax/AAX_IEffectParameters.h"
#include "platform/aax/AAX_IViewContainer.h"
#include "tools/testhost/VstHostedPlugin.h"
#include "tools/torvalinhost/HostNodes.h"
#include "tools/torvalinhost/RecordingDescription.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumo::torvalinhost {

using lumo::host::AudioChannels;
using lumo::host::ScheduledMidi;

struct EffectSettings {
  double sampleRate = 44100.0;
  int blockSize = 512;
  double tempo = 120.0;
  // When set, what every output sample holds before each process call (shows
  // channels the effect leaves unwritten); else the buffers keep what they
  // held, as a host's reused buffers do.
  std::optional<float> outputFill;
  // How many output channels render() collects (-1: all).
  int collectChannels = -1;
};

class HostedEffect {
public:
  HostedEffect(const RecordedEffect& effect, EffectSettings settings = {});
  ~HostedEffect();

  HostedEffect(const HostedEffect&) = delete;
  HostedEffect& operator=(const HostedEffect&) = delete;

  // Creates and initialises the effect-parameters object and the context.
  bool create(std::string& error);
  AAX_IEffectParameters* parameters() const { return mParameters; }
  const EffectSettings& settings() const { return mSettings; }
  int inputChannels() const { return static_cast<int>(mInputs.size()); }
  int outputChannels() const { return static_cast<int>(mOutputs.size()); }

  // ---- Audio and MIDI ----
  // Messages for absolute frames of the rendering (see VstHostedPlugin),
  // marked immediate (live input) or not.
  void scheduleMidi(const std::vector<ScheduledMidi>& messages, bool immediate = true);
  // The sample rate the context reports from the next block on.
  void setSampleRate(double rate) { mSampleRate = static_cast<float>(rate); }
  // Input for the coming frames, one vector per input channel (silence after its end).
  void setInput(const AudioChannels& input) { mInputSignal = input; }
  // Renders in host blocks and appends every output channel to output.
  void render(std::int64_t frames, AudioChannels& output);
  // One process call for several instances together, block of `frames` each.
  static void renderTogether(const std::vector<HostedEffect*>& effects, int frames, std::vector<AudioChannels>& outputs);
  std::int64_t framesRendered() const { return mPosition; }
  // Packets the effect posted to its MIDI output node.
  const std::vector<AAX_CMidiPacket>& midiOutput() const;

  // ---- Parameters ----
  std::vector<std::string> parameterIDs();
  std::string parameterName(const std::string& id);
  double parameterValue(const std::string& id);
  AAX_Result setParameter(const std::string& id, double value);

  // ---- State ----
  std::vector<AAX_CTypeID> chunkIDs();
  // The whole chunk block as the host stores it (fixed part and payload);
  // empty when the effect fails.
  std::vector<std::uint8_t> getChunk(AAX_CTypeID id);
  // Hands over a chunk block; its size field is set from the block's length.
  AAX_Result setChunk(AAX_CTypeID id, const std::vector<std::uint8_t>& block);
  // The same, with the size field exactly as given (a host that lies).
  AAX_Result setChunkWithSizeField(AAX_CTypeID id, std::vector<std::uint8_t> block, std::int32_t sizeField);

  // ---- Editor ----
  bool openEditor(AAX_IViewContainer* container);
  void idleEditor();
  AAX_Point editorSize(AAX_Point start = {});
  void closeEditor();
  bool editorOpen() const { return mGUI != nullptr; }

private:
  void buildContext();
  void prepareBlock(int frames);
  void collectBlock(int frames, AudioChannels& output);
  HostMidiNode* nodeOfType(AAX_EMIDINodeType type);

  const RecordedEffect& mEffect;
  const RecordedComponent* mComponent = nullptr;
  EffectSettings mSettings;
  HostController mController;
  HostTransport mTransport;
  AAX_IEffectParameters* mParameters = nullptr;
  AAX_IEffectGUI* mGUI = nullptr;

  std::vector<void*> mContext;
  std::map<AAX_CFieldIndex, std::vector<std::uint8_t>> mPorts;  // data-in ports
  std::vector<std::vector<std::uint8_t>> mPrivateBlocks;
  std::map<AAX_CFieldIndex, std::unique_ptr<HostMidiNode>> mNodes;
  float mSampleRate = 44100.0f;
  std::int32_t mBufferLength = 0;
  std::vector<std::vector<float>> mInputs, mOutputs;
  std::vector<float*> mInputPointers, mOutputPointers;

  AudioChannels mInputSignal;
  struct PendingMidi {
    ScheduledMidi message;
    bool immediate;
  };
  std::vector<PendingMidi> mPending;  // sorted by frame
  std::vector<AAX_CMidiPacket> mBlockPackets;
  std::int64_t mPosition = 0;
};

}  // namespace lumo::torvalinhost
