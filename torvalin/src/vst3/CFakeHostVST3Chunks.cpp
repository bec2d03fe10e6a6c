// The hosted VST 3 plug-in's state as the payload of the wrapper's state
// chunk (main thread): the component's state and the controller's, each
// behind its length; a payload whose lengths do not fit is refused whole.

#include "torvalin/src/vst3/CFakeHostVST3.h"

#include "public.sdk/source/common/memorystream.h"
#include "torvalin/src/log/CLog.h"
#include "torvalin/src/vst3/Vst3State.h"

namespace torvalin::vst3 {

using namespace Steinberg;

namespace {

constexpr const char* kCategory = "fakehost";
// A state larger than this is neither saved nor handed to the plug-in.
constexpr std::size_t kMaxPayload = 256 * 1024 * 1024;

// The bytes a stream holds, or false when it holds more than a state may.
bool StreamSize(MemoryStream& stream, std::uint32_t& size) {
  const TSize bytes = stream.getSize();
  if (bytes < 0 || static_cast<std::uint64_t>(bytes) > kMaxPayload) return false;
  size = static_cast<std::uint32_t>(bytes);
  return true;
}

}  // namespace

void CFakeHostVST3::GetChunk(std::int32_t& size, void* data) {
  const std::int32_t room = size;
  size = kAAX_ChunkFixedSize;
  if (mVst3Loader == nullptr || mVst3Loader->component() == nullptr) return;
  // The controller's state includes what the audio thread reported lately.
  mVst3Loader->syncController();
  LogDebug(kCategory, "GetState ", '\n', "[LOG] ## outpData = ", data);
  MemoryStream component, controller;
  mVst3Loader->component()->getState(&component);
  // A plug-in without a controller still has its component's state saved.
  if (mVst3Loader->controller() != nullptr) mVst3Loader->controller()->getState(&controller);
  std::uint32_t c = 0, k = 0;
  if (!StreamSize(component, c) || !StreamSize(controller, k) || Vst3StatePayloadSize(c, k) > kMaxPayload) {
    LogError(kCategory, "GetState: the plug-in's state is too large");
    return;
  }
  size = static_cast<std::int32_t>(Vst3StatePayloadSize(c, k)) + kAAX_ChunkFixedSize;
  if (data != nullptr && size <= room) JoinVst3State(component.getData(), c, controller.getData(), k, data);
  LogDebug(kCategory, "GetState ", '\n', "[LOG] ## controller_size = ", k, '\n', "[LOG] ## component_size = ", c);
}

bool CFakeHostVST3::SetChunk(std::int32_t size, const void* data) {
  LogDebug(kCategory, "SetState ", '\n', "[LOG] ## inSize = ", size, '\n', "[LOG] ## inpData = ", data);
  if (size < kAAX_ChunkFixedSize || data == nullptr) return false;
  const auto payload = static_cast<std::size_t>(size - kAAX_ChunkFixedSize);
  if (payload == 0) return true;  // nothing to restore
  if (mVst3Loader == nullptr || mVst3Loader->component() == nullptr) return true;
  Vst3StateParts parts;
  if (payload > kMaxPayload || !SplitVst3State(data, payload, parts)) {
    LogError(kCategory, "SetState: refused a state whose lengths do not fit its ", payload, " bytes");
    return false;
  }
  // The plug-in reads copies: the host's chunk is not the plug-in's to change.
  MemoryStream component, controller;
  component.write(const_cast<std::uint8_t*>(parts.component), static_cast<int32>(parts.componentSize), nullptr);
  controller.write(const_cast<std::uint8_t*>(parts.controller), static_cast<int32>(parts.controllerSize), nullptr);
  component.seek(0, IBStream::kIBSeekSet, nullptr);
  controller.seek(0, IBStream::kIBSeekSet, nullptr);
  // A part that was saved empty is not restored.
  tresult componentResult = kResultOk, controllerResult = kResultOk;
  Vst::IEditController* edit = mVst3Loader->controller();
  if (parts.componentSize > 0) {
    componentResult = mVst3Loader->component()->setState(&component);
    if (edit != nullptr) {
      component.seek(0, IBStream::kIBSeekSet, nullptr);
      edit->setComponentState(&component);
    }
  }
  if (edit != nullptr && parts.controllerSize > 0) controllerResult = edit->setState(&controller);
  if (componentResult != kResultOk || controllerResult != kResultOk)
    LogWarning(kCategory, "SetState: the plug-in answered ", componentResult, " (component) and ", controllerResult,
               " (controller)");
  LogDebug(kCategory, "SetState ", '\n', "[LOG] ## component_size = ", parts.componentSize, '\n',
           "[LOG] ## controller_size = ", parts.controllerSize);
  return true;
}

}  // namespace torvalin::vst3
