// The hosted VST 3 plug-in's editor view in the host's view container (GUI thread).

#include "torvalin/src/vst3/CFakeHostVST3.h"

#include "platform/aax/AAX_IViewContainer.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "torvalin/src/log/CLog.h"

namespace torvalin::vst3 {

using namespace Steinberg;

namespace {

constexpr const char* kCategory = "fakehost";

// The view platform type of a container, null when the format has none for it.
FIDString PlatformType(std::int32_t containerType) {
  switch (containerType) {
    case AAX_eViewContainer_Type_X11Window: return kPlatformTypeX11EmbedWindowID;
    case AAX_eViewContainer_Type_HWND: return kPlatformTypeHWND;
    case AAX_eViewContainer_Type_NSView: return kPlatformTypeNSView;
    case AAX_eViewContainer_Type_HIView: return kPlatformTypeHIView;
    default: return nullptr;
  }
}

}  // namespace

void CFakeHostVST3::CreateGUI(AAX_IViewContainer* container) {
  CloseGUI();  // one view at a time
  if (mVst3Loader == nullptr || mVst3Loader->controller() == nullptr || container == nullptr) return;
  const FIDString type = PlatformType(container->GetType());
  if (type == nullptr) {
    TORVALIN_TRACE_FUNCTION(kCategory, kLogError, "CFakeHostVST3::CreateGUI", "no view type for container type ",
                            container->GetType());
    return;
  }
  void* parent = container->GetPtr();
  IPlugView* view = mVst3Loader->controller()->createView(Vst::ViewType::kEditor);
  if (view == nullptr || parent == nullptr) {
    LogError("gui", "Standard View not created by Controller");
    if (view != nullptr) view->release();
    return;
  }
  if (view->isPlatformTypeSupported(type) != kResultTrue) {
    LogError("gui", "The plug-in's view does not support ", type);
    view->release();
    return;
  }
  // The frame first: a Linux view finds the run loop through it while it attaches.
  if (mPlugFrame == nullptr) mPlugFrame = std::make_unique<CPlugFrame>();
  mPlugFrame->Attach(container);
  view->setFrame(mPlugFrame.get());
  if (view->attached(parent, type) != kResultOk) {
    LogError("gui", "The plug-in's view did not attach to the host's window");
    view->setFrame(nullptr);
    mPlugFrame->Detach();
    view->release();
    return;
  }
  mView = view;
  // The container takes the editor's size at once.
  ViewRect rect;
  if (mView->getSize(&rect) == kResultOk && rect.getWidth() > 0 && rect.getHeight() > 0) {
    AAX_Point size;
    size.vert = static_cast<float>(rect.getHeight());
    size.horz = static_cast<float>(rect.getWidth());
    container->SetViewSize(size);
  }
}

void CFakeHostVST3::GetViewSize(float& width, float& height) {
  if (mView == nullptr) return;
  ViewRect rect;
  if (mView->getSize(&rect) != kResultOk) return;
  width = static_cast<float>(rect.getWidth());
  height = static_cast<float>(rect.getHeight());
}

std::int32_t CFakeHostVST3::TimerWakeup() {
  if (mView != nullptr) mPlugFrame->Dispatch();
  if (mVst3Loader != nullptr) mVst3Loader->syncController();
  return 0;
}

void CFakeHostVST3::CloseGUI() {
  if (mView != nullptr) {
    // The view lets go of the frame (and its run loop) while both still exist.
    mView->removed();
    mView->setFrame(nullptr);
    // Reported, never thrown: this also runs while the instance is destroyed.
    if (mView->release() != 0) LogError(kCategory, "assert fail  => ret == 0", '\n', " mView not released");
  }
  if (mPlugFrame != nullptr) mPlugFrame->Detach();
  mView = nullptr;
}

}  // namespace torvalin::vst3
