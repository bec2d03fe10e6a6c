/*
 * Runs one recorded AAX effect description in-process. create builds the context array the
 * algorithm reads, one pointer per field index to host-owned port memory, private blocks, MIDI
 * nodes, sample rate, buffer length and channel pointer arrays, then creates and initialises the
 * effect-parameters object, which fills the private blocks. render splits a request into blocks of
 * at most blockSize frames: prepareBlock delivers controller packets, moves the transport and
 * hands due MIDI to the input node, processProc runs, and collectBlock appends the outputs and
 * advances the position. Parameter, chunk and editor calls go to the parameters and GUI objects
 * and give empty or error answers when there is none.
 */
#include "tools/torvalinhost/HostedEffect.h"

#include <algorithm>
#include <cstring>

namespace lumo::torvalinhost {

namespace {
// The buffer capacities passed with parameter ID and name queries.
constexpr std::int32_t kIdCapacity = 64;
constexpr std::int32_t kNameCapacity = 256;
}  // namespace

HostedEffect::HostedEffect(const RecordedEffect& effect, EffectSettings settings)
    : mEffect(effect),
      mSettings(settings),
      mController(static_cast<float>(settings.sampleRate)),
      mTransport(settings.sampleRate, settings.tempo),
      mSampleRate(static_cast<float>(settings.sampleRate)) {
  // At least one frame per block, so render's loop always advances and the channel buffers are
  // never empty.
  mSettings.blockSize = std::max(1, mSettings.blockSize);
  mBlockPackets.reserve(1024);
}

HostedEffect::~HostedEffect() {
  // The editor goes first, since the GUI was initialised with the parameters object deleted below.
  closeEditor();
  if (mParameters != nullptr) {
    mParameters->Uninitialize();
    delete mParameters;
  }
}

bool HostedEffect::create(std::string& error) {
  // Only the first component is hosted.
  if (mEffect.components.empty() || mEffect.components.front()->processProc == nullptr) {
    error = "the description has no algorithm with a process procedure";
    return false;
  }
  if (mEffect.createParameters == nullptr) {
    error = "the description has no effect-parameters procedure";
    return false;
  }
  mComponent = mEffect.components.front();
  // The context is built first so the private blocks exist for ResetFieldData below.
  buildContext();
  mParameters = mEffect.createParameters();
  if (mParameters == nullptr) {
    error = "the effect-parameters procedure answered null";
    return false;
  }
  if (mParameters->Initialize(&mController) != AAX_SUCCESS) {
    error = "the effect-parameters object failed to initialise";
    return false;
  }
  // The blocks were created in the order of privateData, so a running index pairs each field with
  // its block.
  std::size_t block = 0;
  for (const auto& field : mComponent->privateData) {
    auto& memory = mPrivateBlocks[block++];
    mParameters->ResetFieldData(field.field, memory.data(), static_cast<std::uint32_t>(memory.size()));
  }
  return true;
}

void HostedEffect::buildContext() {
  const RecordedComponent& c = *mComponent;
  // One slot per field index up to the highest; slots no port, block or node claims stay null, and
  // indices outside the range are ignored. Example: highest field 5 gives 6 slots.
  mContext.assign(static_cast<std::size_t>(std::max(0, c.highestField() + 1)), nullptr);
  auto slot = [this](AAX_CFieldIndex field, void* pointer) {
    if (field >= 0 && static_cast<std::size_t>(field) < mContext.size()) mContext[static_cast<std::size_t>(field)] = pointer;
  };
  for (const auto& port : c.dataInPorts) {
    // The port is sized once to its packet size; deliver only copies into it, so the pointer in
    // the context stays valid.
    mPorts[port.field].assign(port.packetSize, 0);
    slot(port.field, mPorts[port.field].data());
  }
  for (const auto& field : c.privateData) {
    // A negative size gives an empty block.
    mPrivateBlocks.emplace_back(static_cast<std::size_t>(std::max(0, field.size)), 0);
    slot(field.field, mPrivateBlocks.back().data());
  }
  for (const auto& node : c.midiNodes) {
    auto& owned = mNodes[node.field];
    // Only a transport-type node gets the transport; the others answer null from GetTransport.
    owned = std::make_unique<HostMidiNode>(node.type == AAX_eMIDINodeType_Transport ? &mTransport : nullptr);
    slot(node.field, owned.get());
  }
  // These point at members that prepareBlock refreshes, so the algorithm reads the current buffer
  // length at each call.
  slot(c.sampleRate, &mSampleRate);
  slot(c.bufferLength, &mBufferLength);

  const auto frames = static_cast<std::size_t>(mSettings.blockSize);
  // Channels hold blockSize frames and are never resized, so the pointer arrays stored in the
  // context stay valid for every block.
  mInputs.assign(static_cast<std::size_t>(c.inputChannels()), std::vector<float>(frames, 0.0f));
  mOutputs.assign(static_cast<std::size_t>(c.outputChannels()), std::vector<float>(frames, 0.0f));
  for (auto& channel : mInputs) mInputPointers.push_back(channel.data());
  for (auto& channel : mOutputs) mOutputPointers.push_back(channel.data());
  slot(c.audioIn, mInputPointers.data());
  slot(c.audioOut, mOutputPointers.data());
}

// The first node of the requested type, or null when the component has none.
HostMidiNode* HostedEffect::nodeOfType(AAX_EMIDINodeType type) {
  if (mComponent == nullptr) return nullptr;
  for (const auto& node : mComponent->midiNodes)
    if (node.type == type) return mNodes[node.field].get();
  return nullptr;
}

const std::vector<AAX_CMidiPacket>& HostedEffect::midiOutput() const {
  // A static empty vector lets the function return a reference when there is no output node.
  static const std::vector<AAX_CMidiPacket> none;
  if (mComponent == nullptr) return none;
  for (const auto& node : mComponent->midiNodes)
    if (node.type == AAX_eMIDINodeType_LocalOutput) return mNodes.at(node.field)->posted();
  return none;
}

// ---- Audio and MIDI ----

void HostedEffect::scheduleMidi(const std::vector<ScheduledMidi>& messages, bool immediate) {
  for (const auto& message : messages) {
    // Stable: messages of one frame keep the order given.
    const auto at = std::upper_bound(mPending.begin(), mPending.end(), message.frame,
                                     [](std::int64_t f, const PendingMidi& m) { return f < m.message.frame; });
    // The immediate flag travels with the message into its packet.
    mPending.insert(at, {message, immediate});
  }
}

void HostedEffect::prepareBlock(int frames) {
  // Controller packets are copied into the ports before the block, so the process call sees the
  // latest posted data.
  mController.deliver(mPorts);
  mBufferLength = frames;
  mTransport.setPosition(mPosition);

  mBlockPackets.clear();
  std::size_t count = 0;
  // Every message before the block's end is taken, including frames already rendered, whose
  // timestamp is clamped to 0. Example: at position 512 with 512 frames, a message at 700 gets
  // timestamp 188 and one at 400 gets 0.
  while (count < mPending.size() && mPending[count].message.frame < mPosition + frames) {
    const ScheduledMidi& m = mPending[count].message;
    const bool immediate = mPending[count++].immediate;
    AAX_CMidiPacket packet;
    packet.mTimestamp = static_cast<std::uint32_t>(std::max<std::int64_t>(0, m.frame - mPosition));
    packet.mLength = 3;
    for (int b = 0; b < 3; ++b) packet.mData[b] = m.bytes[b];
    packet.mIsImmediate = immediate;
    mBlockPackets.push_back(packet);
  }
  mPending.erase(mPending.begin(), mPending.begin() + static_cast<std::ptrdiff_t>(count));
  // The packets are set even when none are due, so the previous block's packets are not seen
  // again.
  if (HostMidiNode* input = nodeOfType(AAX_eMIDINodeType_LocalInput)) input->setPackets(mBlockPackets);

  // Inputs are zeroed, then filled from the input signal by absolute frame; channels without a
  // signal, and frames past its end, stay silent.
  for (std::size_t c = 0; c < mInputs.size(); ++c) {
    float* in = mInputs[c].data();
    std::fill(in, in + frames, 0.0f);
    if (c >= mInputSignal.size()) continue;
    const std::vector<float>& signal = mInputSignal[c];
    for (int i = 0; i < frames; ++i) {
      const auto at = static_cast<std::size_t>(mPosition + i);
      if (at < signal.size()) in[i] = signal[at];
    }
  }
  // Only the block's first frames are filled, as only those are collected.
  if (mSettings.outputFill)
    for (auto& channel : mOutputs) std::fill(channel.begin(), channel.begin() + frames, *mSettings.outputFill);
}

void HostedEffect::collectBlock(int frames, AudioChannels& output) {
  // A negative collectChannels takes every output; otherwise at most that many, with new samples
  // appended after what output already holds.
  const std::size_t channels = mSettings.collectChannels < 0
                                   ? mOutputs.size()
                                   : std::min(mOutputs.size(), static_cast<std::size_t>(mSettings.collectChannels));
  output.resize(channels);
  for (std::size_t c = 0; c < channels; ++c)
    output[c].insert(output[c].end(), mOutputs[c].begin(), mOutputs[c].begin() + frames);
  // The position advances only after collection, so the next block's transport and MIDI start from
  // the new frame.
  mPosition += frames;
}

void HostedEffect::render(std::int64_t frames, AudioChannels& output) {
  // Without a parameters object (create failed or was not called) nothing is rendered and output
  // is left as it was.
  if (mParameters == nullptr) return;
  while (frames > 0) {
    const int block = static_cast<int>(std::min<std::int64_t>(frames, mSettings.blockSize));
    prepareBlock(block);
    void* instance = mContext.data();
    // processProc takes a begin and end over instance pointers; one instance is passed as a range
    // of one element.
    mComponent->processProc(&instance, &instance + 1);
    collectBlock(block, output);
    frames -= block;
  }
}

// Each effect is prepared, then the first effect's processProc runs once over all their contexts.
// frames is not split into blocks, so it must not exceed any effect's blockSize, the size of its
// channel buffers.
void HostedEffect::renderTogether(const std::vector<HostedEffect*>& effects, int frames,
                                  std::vector<AudioChannels>& outputs) {
  if (effects.empty()) return;
  std::vector<void*> instances;
  for (HostedEffect* effect : effects) {
    effect->prepareBlock(frames);
    instances.push_back(effect->mContext.data());
  }
  effects.front()->mComponent->processProc(instances.data(), instances.data() + instances.size());
  outputs.resize(effects.size());
  for (std::size_t i = 0; i < effects.size(); ++i) effects[i]->collectBlock(frames, outputs[i]);
}

// ---- Parameters ----

std::vector<std::string> HostedEffect::parameterIDs() {
  // An index whose ID query fails is skipped, so the list may be shorter than the count.
  std::vector<std::string> ids;
  std::int32_t count = 0;
  if (mParameters == nullptr || mParameters->GetNumberOfParameters(&count) != AAX_SUCCESS) return ids;
  for (std::int32_t i = 0; i < count; ++i) {
    char id[kIdCapacity] = {};
    if (mParameters->GetParameterIDFromIndex(i, id, kIdCapacity) == AAX_SUCCESS) ids.emplace_back(id);
  }
  return ids;
}

std::string HostedEffect::parameterName(const std::string& id) {
  char name[kNameCapacity] = {};
  if (mParameters == nullptr || mParameters->GetParameterName(id.c_str(), name, kNameCapacity) != AAX_SUCCESS) return {};
  return name;
}

double HostedEffect::parameterValue(const std::string& id) {
  // -1 stays when nothing is loaded or the query does not write a value.
  double value = -1.0;
  if (mParameters != nullptr) mParameters->GetParameterNormalizedValue(id.c_str(), &value);
  return value;
}

AAX_Result HostedEffect::setParameter(const std::string& id, double value) {
  if (mParameters == nullptr) return AAX_ERROR_NULL_OBJECT;
  return mParameters->SetParameterNormalizedValue(id.c_str(), value);
}

// ---- State ----

std::vector<AAX_CTypeID> HostedEffect::chunkIDs() {
  std::vector<AAX_CTypeID> ids;
  std::int32_t count = 0;
  if (mParameters == nullptr || mParameters->GetNumberOfChunks(&count) != AAX_SUCCESS) return ids;
  for (std::int32_t i = 0; i < count; ++i) {
    AAX_CTypeID id = 0;
    if (mParameters->GetChunkIDFromIndex(i, &id) == AAX_SUCCESS) ids.push_back(id);
  }
  return ids;
}

std::vector<std::uint8_t> HostedEffect::getChunk(AAX_CTypeID id) {
  std::uint32_t size = 0;
  // The effect's reported size must at least hold the chunk's fixed part; the size field is preset
  // to the buffer size before GetChunk.
  if (mParameters == nullptr || mParameters->GetChunkSize(id, &size) != AAX_SUCCESS ||
      size < static_cast<std::uint32_t>(kAAX_ChunkFixedSize))
    return {};
  std::vector<std::uint8_t> block(size, 0);
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(block.data());
  chunk->fSize = static_cast<std::int32_t>(size);
  // The answer is trimmed to the size the effect wrote, and refused when that is below the fixed
  // part or beyond the buffer.
  if (mParameters->GetChunk(id, chunk) != AAX_SUCCESS || chunk->fSize < kAAX_ChunkFixedSize ||
      static_cast<std::uint32_t>(chunk->fSize) > size)
    return {};
  block.resize(static_cast<std::size_t>(chunk->fSize));
  return block;
}

AAX_Result HostedEffect::setChunk(AAX_CTypeID id, const std::vector<std::uint8_t>& block) {
  // The size field matches the block's real length here; setChunkWithSizeField lets a caller make
  // them differ.
  return setChunkWithSizeField(id, block, static_cast<std::int32_t>(block.size()));
}

// The block is taken by value, so padding it does not touch the caller's copy.
AAX_Result HostedEffect::setChunkWithSizeField(AAX_CTypeID id, std::vector<std::uint8_t> block, std::int32_t sizeField) {
  if (mParameters == nullptr) return AAX_ERROR_NULL_OBJECT;
  // The fixed part is always there to read, whatever the size field claims.
  if (block.size() < static_cast<std::size_t>(kAAX_ChunkFixedSize)) block.resize(kAAX_ChunkFixedSize, 0);
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(block.data());
  // The given size field overwrites the chunk's own, whatever the block's real length.
  chunk->fSize = sizeField;
  return mParameters->SetChunk(id, chunk);
}

// ---- Editor ----

bool HostedEffect::openEditor(AAX_IViewContainer* container) {
  if (mParameters == nullptr || mEffect.createGUI == nullptr) return false;
  // Any open editor is closed first, so only one GUI exists at a time; the new one is initialised
  // with the parameters before it gets its container.
  closeEditor();
  mGUI = mEffect.createGUI();
  if (mGUI == nullptr) return false;
  mGUI->Initialize(mParameters);
  mGUI->SetViewContainer(container);
  return true;
}

void HostedEffect::idleEditor() {
  if (mGUI != nullptr) mGUI->TimerWakeup();
}

AAX_Point HostedEffect::editorSize(AAX_Point start) {
  // start comes back unchanged when there is no editor or the GUI does not write a size.
  if (mGUI != nullptr) mGUI->GetViewSize(&start);
  return start;
}

void HostedEffect::closeEditor() {
  if (mGUI == nullptr) return;
  // The container is detached before the GUI is uninitialised and deleted, and the pointer is
  // reset so a second close does nothing.
  mGUI->SetViewContainer(nullptr);
  mGUI->Uninitialize();
  delete mGUI;
  mGUI = nullptr;
}

}  // namespace lumo::torvalinhost
