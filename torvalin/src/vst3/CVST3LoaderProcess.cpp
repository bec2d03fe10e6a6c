// The audio thread's side of the loader: one host buffer, in process calls of
// at most kMaxSamplesPerBlock samples. Allocates nothing.

#include "torvalin/src/vst3/CVST3Loader.h"

#include <algorithm>

namespace torvalin::vst3 {

using namespace Steinberg;

// Moves the changes queued for the processor into mInputChanges once per host buffer;
// fillBlockLists then takes each call's share from that list.
void CVST3Loader::beginBuffer() { mToProcessor.transferChangesTo(mInputChanges); }

// Builds the parameter and event lists for the samples [start, start + count), with offsets made
// relative to start. Example: a buffer of 1000 with a block limit of 512 gives a second call with
// start 512, count 488 and last true, so an event at 700 goes in at offset 188.
void CVST3Loader::fillBlockLists(int32 start, int32 count, bool last) {
  const int32 end = start + count;
  // Offsets before the buffer belong to its first call, offsets past it to its last.
  auto inBlock = [&](int32 offset) { return (offset >= start || start == 0) && (offset < end || last); };
  // Clamping keeps offsets that fall before the first call or past the last call inside [0, count
  // - 1].
  auto local = [&](int32 offset) { return std::clamp(offset - start, 0, count - 1); };

  mBlockChanges.clearQueue();
  for (int32 q = 0; q < mInputChanges.getParameterCount(); ++q) {
    Vst::IParamValueQueue* queue = mInputChanges.getParameterData(q);
    for (int32 p = 0; p < queue->getPointCount(); ++p) {
      int32 offset = 0, index = 0;
      Vst::ParamValue value = 0.0;
      if (queue->getPoint(p, offset, value) != kResultOk || !inBlock(offset)) continue;
      // A point whose parameter cannot get a queue, because the block list is full, is dropped.
      if (Vst::IParamValueQueue* block = mBlockChanges.addParameterData(queue->getParameterId(), index))
        block->addPoint(local(offset), value, index);
    }
  }
  // Events are split only when both the input list and the block list exist; parameters are split
  // either way.
  if (mInputEvents == nullptr || mBlockEvents == nullptr) return;
  mBlockEvents->clear();
  for (int32 e = 0; e < mInputEvents->getEventCount(); ++e) {
    Vst::Event event{};
    if (mInputEvents->getEvent(e, event) != kResultOk || !inBlock(event.sampleOffset)) continue;
    event.sampleOffset = local(event.sampleOffset);
    mBlockEvents->addEvent(event);
  }
}

void CVST3Loader::process(float* const* inputs, int inputChannels, float* const* outputs, int outputChannels,
                          int32 samples) {
  // An inactive processor or an empty buffer gets no call, but the input lists are still cleared
  // below, so their changes do not carry into the next buffer.
  if (mProcessor != nullptr && mActive && samples > 0) {
    if (!mProcessing) {
      mProcessing = true;
      mProcessor->setProcessing(true);
    }
    Vst::ProcessData& data = mProcessData.data();
    // Each call's time is derived from this copy of the buffer's context.
    const Vst::ProcessContext buffer = mProcessContext;
    for (int32 start = 0; start < samples; start += kMaxSamplesPerBlock) {
      const int32 count = std::min(kMaxSamplesPerBlock, samples - start);
      fillBlockLists(start, count, start + count >= samples);
      mProcessData.assign(inputs, inputChannels, outputs, outputChannels, start, count);
      mProcessContext.projectTimeSamples = buffer.projectTimeSamples + start;
      if (buffer.tempo > 0.0 && buffer.sampleRate > 0.0)
        mProcessContext.projectTimeMusic = buffer.projectTimeMusic + start * buffer.tempo / (60.0 * buffer.sampleRate);
      data.processContext = &mProcessContext;
      data.inputParameterChanges = &mBlockChanges;
      data.outputParameterChanges = &mOutputChanges;
      data.inputEvents = mInputEvents != nullptr ? mBlockEvents.get() : nullptr;
      data.outputEvents = mOutputEvents.get();
      // Clearing before each call means each transfer carries only that call's output.
      mOutputChanges.clearQueue();
      if (mOutputEvents != nullptr) mOutputEvents->clear();
      mProcessor->process(data);
      mFromProcessor.transferChangesFrom(mOutputChanges);
    }
    // The next buffer starts from the host's context, not from the last call's shifted one.
    mProcessContext = buffer;
  }
  mInputChanges.clearQueue();
  if (mInputEvents != nullptr) mInputEvents->clear();
}

}  // namespace torvalin::vst3
