// Loading, lifecycle, identity and parameters of the hosted VST 3 module (main thread).

#include "torvalin/src/vst3/CFakeHostVST3.h"

#include "base/source/fstring.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "torvalin/src/log/CLog.h"

#include <algorithm>
#include <cstring>

namespace torvalin::vst3 {

using namespace Steinberg;

namespace {

constexpr const char* kCategory = "fakehost";

// The text of a fixed-size field, up to its first zero byte.
template <std::size_t N>
std::string FieldText(const char8 (&field)[N]) {
  // strnlen stops at N, so a field filled to its end with no zero byte still yields at most N
  // characters.
  return std::string(field, strnlen(field, N));
}

void CopyName(const std::string& text, char* name, std::size_t capacity) {
  if (name == nullptr || capacity == 0) return;
  // The text is truncated to leave room for the terminator. For example, a 10-character title with
  // capacity 8 copies 7 bytes and then '\0'.
  const std::size_t length = std::min(text.size(), capacity - 1);
  std::memcpy(name, text.data(), length);
  name[length] = '\0';
}

}  // namespace

CFakeHostVST3::CFakeHostVST3(AAX_CEffectParameters* owner, const std::string& path) : IFakeHost(owner) {
  TORVALIN_TRACE_FUNCTION(kCategory, kLogInfo, "CFakeHostVST3::CFakeHostVST3");
  LogInfo("bundle", "Load Bundle ", path);
  std::string error;
  // On failure no audio class is looked up. Init and the identity calls then return early because
  // there is no factory, and the parameter calls find no loader.
  if (!mModule.Load(path, error)) {
    LogNotice("process", "Library not found - Path = ", path, " (", error, ")");
    TORVALIN_TRACE_FUNCTION("bundle", kLogError, "CFakeHostVST3::CFakeHostVST3", "Invalid Module ", path);
    return;
  }
  LogNotice("process", "Loaded.");
  FindAudioClass();
}

void CFakeHostVST3::FindAudioClass() {
  IPluginFactory* factory = mModule.Factory();
  // The loop stops at the first class whose category equals the audio effect class, and that
  // class's info stays in mClassInfo.
  const int32 count = factory->countClasses();
  for (int32 i = 0; i < count; ++i) {
    if (factory->getClassInfo(i, &mClassInfo) == kResultOk &&
        std::strncmp(mClassInfo.category, kVstAudioEffectClass, PClassInfo::kCategorySize) == 0)
      break;
  }
  IPluginFactory2* factory2 = nullptr;
  // Without IPluginFactory2, only the first scan's info exists and GetVersion stays empty.
  if (factory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2)) != kResultOk ||
      factory2 == nullptr) {
    LogInfo(kCategory, "VST3 cast to IPluginFactory2 failed...");
    return;
  }
  for (int32 i = 0; i < count; ++i) {
    if (factory2->getClassInfo2(i, &mClassInfo2) == kResultOk &&
        std::strncmp(mClassInfo2.category, kVstAudioEffectClass, PClassInfo::kCategorySize) == 0)
      break;
  }
  // This is set only when the factory offers IPluginFactory2 and has at least one class;
  // GetVersion depends on it.
  mHasClassInfo2 = count > 0;
  // Releases the reference that queryInterface added.
  factory2->release();
}

CFakeHostVST3::~CFakeHostVST3() {
  TORVALIN_TRACE_FUNCTION(kCategory, kLogInfo, "CFakeHostVST3::~CFakeHostVST3");
  Quit();  // a host refused by its owner was never initialised: nothing to tear down
  // The module is unloaded after Quit, so the loader is already gone when the module's code goes.
  mModule.Unload();
}

void CFakeHostVST3::Init() {
  if (mModule.Factory() == nullptr) return;
  // The loader is built from the class FindAudioClass left in mClassInfo. Nothing happens when the
  // module failed to load.
  mVst3Loader = std::make_unique<CVST3Loader>(mModule.Factory(), mClassInfo, mOwner);
}

void CFakeHostVST3::SetupProcessing() {
  if (mVst3Loader != nullptr) mVst3Loader->setupProcessing();
}

void CFakeHostVST3::Quit() {
  // A second call, or a host that was never initialised, returns here.
  if (mVst3Loader == nullptr) return;
  TORVALIN_TRACE_FUNCTION(kCategory, kLogInfo, "CFakeHostVST3::Quit");
  CloseGUI();  // the view goes before the controller that made it
  mVst3Loader.reset();
}

// ---- Identity ----

std::string CFakeHostVST3::GetVendor() {
  if (mModule.Factory() == nullptr) return {};
  PFactoryInfo info{};
  mModule.Factory()->getFactoryInfo(&info);
  return FieldText(info.vendor);
}

std::string CFakeHostVST3::GetVersion() {
  if (mModule.Factory() == nullptr || !mHasClassInfo2) return {};
  return FieldText(mClassInfo2.version);
}

// ---- Parameters ----

std::int32_t CFakeHostVST3::GetParameterCount() {
  // Returning -1 keeps "no controller" apart from a plug-in that has zero parameters.
  if (mVst3Loader == nullptr || mVst3Loader->controller() == nullptr) return -1;
  return mVst3Loader->parameterCount();
}

bool CFakeHostVST3::GetParameterInfo(std::int32_t index, char* name, std::size_t nameCapacity, float& value) {
  // The index is a position in the controller's list, and it is checked against the loader's count
  // before the controller is asked.
  if (mVst3Loader == nullptr || mVst3Loader->controller() == nullptr || index < 0 ||
      index >= mVst3Loader->parameterCount())
    return false;
  Vst::ParameterInfo info{};
  if (mVst3Loader->controller()->getParameterInfo(index, info) != kResultOk) return false;
  String title(info.title);
  // The UTF-16 title is converted to UTF-8. If the conversion yields no text, the name is empty.
  title.toMultiByte(kCP_Utf8);
  CopyName(title.text8() != nullptr ? title.text8() : "", name, nameCapacity);
  // The current value: the owner compares changes with it.
  value = static_cast<float>(mVst3Loader->controller()->getParamNormalized(info.id));
  // The owner addresses parameters by index and the plug-in by identifier, so any mismatch between
  // the two is logged.
  if (static_cast<Vst::ParamID>(index) != info.id)
    LogDebug(kCategory, "Parameter ", index, " is identifier ", info.id, " (", name != nullptr ? name : "", ")");
  // Returns false for a read-only or hidden parameter, even though its name and value were still
  // filled in.
  return (info.flags & (Vst::ParameterInfo::kIsReadOnly | Vst::ParameterInfo::kIsHidden)) == 0;
}

void CFakeHostVST3::SetControllerParameter(std::int32_t index, double value) {
  Vst::ParamID id = Vst::kNoParamId;
  // An index without an identifier is dropped silently.
  if (mVst3Loader == nullptr || mVst3Loader->controller() == nullptr || !mVst3Loader->parameterId(index, id)) return;
  mVst3Loader->controller()->setParamNormalized(id, value);
}

void CFakeHostVST3::AddInputChangeForProcessing(std::int32_t index, double value) {
  Vst::ParamID id = Vst::kNoParamId;
  if (mVst3Loader == nullptr || !mVst3Loader->parameterId(index, id)) return;
  // The change is queued at sample offset 0 for the processor and does not need a controller.
  mVst3Loader->addChange(id, value, 0);
}

}  // namespace torvalin::vst3
