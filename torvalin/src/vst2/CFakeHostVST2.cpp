// Lifecycle, identity, parameters and state of the hosted VST 2.4 plug-in.

#include "torvalin/src/vst2/CFakeHostVST2.h"

#include "torvalin/src/log/CLog.h"
#include "torvalin/src/vst2/PluginLoading.h"
#include "torvalin/src/vst2/Vst2Texts.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// Size of the zeroed buffers that receive texts from the plug-in; the last byte is forced to zero
// after each call.
constexpr std::size_t kTextSize = 256;
// A plug-in chunk larger than this is not taken (nor handed to the plug-in).
constexpr VstIntPtr kMaxPayload = 256 * 1024 * 1024;

}  // namespace

CFakeHostVST2::CFakeHostVST2(AAX_CEffectParameters* owner, const std::string& path) : IFakeHost(owner) {
  LogInfo("bundle", "HOST> Load library...");
  // LoadPluginEntry fills mLibrary. Every failure below returns with mEffect null, and each method
  // then answers as if no plug-in were loaded.
  const VstPluginEntryProc entry = LoadPluginEntry(mLibrary, path);
  if (entry == nullptr) {
    LogError("bundle", "VST Plugin main entry not found (", path, ")");
    return;
  }
  LogDebug("bundle", "HOST> Create effect in progress...");
  AEffect* effect = entry(&CFakeHostVST2::staticHostCallback);
  if (effect == nullptr) {
    LogError("bundle", "Failed to create effect instance (", path, ")");
    return;
  }
  if (effect->magic != kEffectMagic) {
    // Not an effect record: nothing of it can be trusted, not even its dispatcher.
    LogError("bundle", "Failed to create effect instance (", path, "): no VST 2.4 effect");
    return;
  }
  // The field is the host's; it links the effect to this host from Init on.
  effect->user = nullptr;
  // Until Init stores this host in user, staticHostCallback answers only the three opcodes it
  // handles without an instance.
  mEffect = effect;
  LogNotice("bundle", "Audio Effect ok");
  if (mEffect->numInputs < 0 || mEffect->numInputs > kTorvalinInputChannels || mEffect->numOutputs < 0 ||
      mEffect->numOutputs > kTorvalinOutputChannels) {
    LogError("bundle", "Plug-in declares ", mEffect->numInputs, " inputs and ", mEffect->numOutputs,
             " outputs; at most ", kTorvalinInputChannels, " and ", kTorvalinOutputChannels, " are supplied (", path,
             ")");
    // CloseEffect sends effClose and nulls mEffect, so the host keeps the library but holds no
    // plug-in.
    CloseEffect();
  }
}

CFakeHostVST2::~CFakeHostVST2() {
  LogInfo("bundle", "HOST> Unload library...");
  // The effect is closed before the library is released, since its dispatcher lives in the
  // library's code.
  CloseEffect();
  mLibrary.reset();
}

void CFakeHostVST2::CloseEffect() {
  if (mEffect == nullptr) return;
  AEffect* effect = mEffect;
  // mEffect is cleared before effClose, so a second CloseEffect, or any Dispatch the plug-in
  // provokes while closing, finds no effect.
  mEffect = nullptr;
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

VstIntPtr CFakeHostVST2::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  return mEffect != nullptr ? mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt) : 0;
}

void CFakeHostVST2::Init() {
  if (mEffect == nullptr) return;
  LogDebug("bundle", "HOST> Create effect done");
  mEffect->user = this;
  // The order is open, switch on, then select program 0; Quit undoes the switch-on before closing.
  Dispatch(effOpen);
  Dispatch(effMainsChanged, 0, 1);
  // The platform and plug-in checks run only when debug logging is enabled for "bundle".
  if (CSingleton<CLog>::Instance().IsEnabled("bundle", kLogDebug)) {
    CheckPlatform();
    RunInitChecks(mLibrary.get(), mEffect);
  }
  Dispatch(effSetProgram, 0, 0);
}

void CFakeHostVST2::Quit() {
  if (mEffect == nullptr) return;
  TORVALIN_TRACE_FUNCTION("fakehost", kLogInfo, "CFakeHostVST2::Quit");
  Dispatch(effMainsChanged, 0, 0);
  CloseEffect();
}

// ---- Identity ----

std::string CFakeHostVST2::GetVendor() {
  if (mEffect == nullptr) return {};
  char text[kTextSize] = {};
  Dispatch(effGetVendorString, 0, 0, text);
  // A plug-in that fills all 256 bytes still yields a terminated text.
  text[kTextSize - 1] = '\0';
  return text;
}

std::string CFakeHostVST2::GetVersion() {
  if (mEffect == nullptr) return {};
  const auto version = static_cast<std::uint32_t>(Dispatch(effGetVendorVersion));
  LogDebug("fakehost", "Vendor version = _", version, "_");
  return VendorVersionText(version);
}

std::int32_t CFakeHostVST2::GetUniqueID() { return mEffect != nullptr ? mEffect->uniqueID : -1; }

// ---- Parameters ----

std::int32_t CFakeHostVST2::GetParameterCount() { return mEffect != nullptr ? mEffect->numParams : -1; }

bool CFakeHostVST2::GetParameterInfo(std::int32_t index, char* name, std::size_t nameCapacity, float& value) {
  const std::int32_t count = GetParameterCount();
  // Without a plug-in the count is -1, so every index fails this test.
  if (!(0 <= index && index < count)) {
    if (CLog* log = CLog::IfRunning())
      log->Assert(false, "0<=inID && inID<GetParameterCount()", __LINE__, LogSourceName(__FILE__), "fakehost",
                  "Bad access to parameters info", " inID=", index, " GetParameterCount()=", count);
    return false;
  }
  char text[kTextSize] = {};
  Dispatch(effGetParamName, index, 0, text);
  text[kTextSize - 1] = '\0';
  if (name != nullptr && nameCapacity > 0) {
    // The name is cut to fit: capacity 8 and "Frequency" give "Frequen" plus the terminator.
    const std::size_t length = std::min(std::strlen(text), nameCapacity - 1);
    std::memcpy(name, text, length);
    name[length] = '\0';
  }
  value = mEffect->getParameter(mEffect, index);
  return true;
}

void CFakeHostVST2::AddInputChangeForProcessing(std::int32_t index, double value) {
  // Indices outside 0..numParams-1 are dropped silently. The value is narrowed to float for
  // setParameter.
  if (mEffect == nullptr || index < 0 || index >= mEffect->numParams) return;
  LogFromAudio("process", kLogDebug, "VST2> AddInputChangeForProcessing... ", index, " ", value);
  mEffect->setParameter(mEffect, index, static_cast<float>(value));
}

// ---- State ----

void CFakeHostVST2::GetChunk(std::int32_t& size, void* data) {
  if (mEffect == nullptr) return;
  void* chunk = nullptr;
  VstIntPtr length = Dispatch(effGetChunk, 0, 0, &chunk);
  // An answer that cannot be copied is treated as an empty payload rather than failing the call.
  if (length < 0 || length > kMaxPayload || (length > 0 && chunk == nullptr)) {
    LogError("fakehost", "GetChunk: the plug-in answered an unusable chunk of ", static_cast<long long>(length),
             " bytes");
    length = 0;
  }
  const std::int32_t room = size;
  // size is in/out: it brings the caller's room and returns the needed size, the payload plus
  // kAAX_ChunkFixedSize. The payload is copied only when it fits, so a call with data null reports
  // the size alone.
  size = static_cast<std::int32_t>(length) + kAAX_ChunkFixedSize;
  if (data != nullptr && size <= room && length > 0) std::memcpy(data, chunk, static_cast<std::size_t>(length));
}

bool CFakeHostVST2::SetChunk(std::int32_t size, const void* data) {
  // Without a plug-in there is nothing to restore, and the state is reported as accepted.
  if (mEffect == nullptr) return true;
  // The size must cover the fixed part plus a payload within kMaxPayload. A size of exactly
  // kAAX_ChunkFixedSize means an empty payload, accepted below without a call.
  if (size < kAAX_ChunkFixedSize || size - kAAX_ChunkFixedSize > kMaxPayload || data == nullptr) {
    LogError("fakehost", "SetChunk: refused a chunk of size ", size);
    return false;
  }
  const auto length = static_cast<std::size_t>(size - kAAX_ChunkFixedSize);
  if (length == 0) return true;  // nothing to restore
  // The plug-in gets its own copy: the host's chunk is not the plug-in's to change.
  std::vector<char> copy(static_cast<const char*>(data), static_cast<const char*>(data) + length);
  Dispatch(effSetChunk, 0, static_cast<VstIntPtr>(length), copy.data());
  return true;
}
