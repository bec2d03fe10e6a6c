// The hosted VST 2.4 plug-in's editor inside the host's view (GUI thread).

#include "torvalin/src/vst2/CFakeHostVST2.h"

#include "platform/aax/AAX_IViewContainer.h"
#include "torvalin/src/log/CLog.h"

namespace {

// The editor's rectangle, or null (reported) when the plug-in gives none.
ERect* EditorRect(AEffect* effect) {
  // Queried directly through the dispatcher, since every caller has already checked that an effect
  // is held. A missing rectangle is asserted and passed on as null.
  ERect* rect = nullptr;
  effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f);
  CSingleton<CLog>::Instance().Assert(rect != nullptr, "eRect != 0", __LINE__, LogSourceName(__FILE__), "gui");
  return rect;
}

}  // namespace

void CFakeHostVST2::CreateGUI(AAX_IViewContainer* container) {
  // The container is kept even without a plug-in; the flag makes the next TimerWakeup apply the
  // editor's size.
  mResizePending = true;
  mViewContainer = container;
  if (mEffect == nullptr || container == nullptr) return;
  ERect* rect = nullptr;
  // The rectangle is asked for before the editor opens; its answer is not used here.
  Dispatch(effEditGetRect, 0, 0, &rect);
  Dispatch(effEditOpen, 0, 0, container->GetPtr());
}

std::int32_t CFakeHostVST2::TimerWakeup() {
  if (mEffect == nullptr) return 0;
  Dispatch(effEditIdle);
  // The size is applied once per opened editor. While the plug-in gives no rectangle, the flag
  // stays set and the next tick tries again.
  if (mResizePending && mViewContainer != nullptr) {
    if (const ERect* rect = EditorRect(mEffect)) {
      AAX_Point size;
      size.vert = static_cast<float>(rect->bottom - rect->top);
      size.horz = static_cast<float>(rect->right - rect->left);
      LogInfo("gui", "VST2 - TimerWakeup set view size to ", size.vert, "x", size.horz);
      mViewContainer->SetViewSize(size);
      mResizePending = false;
    }
  }
  return 0;
}

void CFakeHostVST2::GetViewSize(float& width, float& height) {
  if (mEffect == nullptr) return;
  TORVALIN_TRACE("gui", kLogInfo, "Ask Get View Size...");
  const ERect* rect = EditorRect(mEffect);
  if (rect == nullptr) return;
  width = static_cast<float>(rect->right - rect->left);
  height = static_cast<float>(rect->bottom - rect->top);
  LogInfo("gui", "VST2 Get View Size Width = ", width, " - Height = ", height);
  LogDebug("gui", "eRect->bottom = ", rect->bottom);
  LogDebug("gui", "eRect->top = ", rect->top);
  LogDebug("gui", "eRect->right = ", rect->right);
  LogDebug("gui", "eRect->left = ", rect->left);
}

void CFakeHostVST2::CloseGUI() {
  if (mEffect != nullptr) {
    TORVALIN_TRACE("gui", kLogInfo, "HOST> Close editor...");
    Dispatch(effEditClose);
  }
  // Without a container, later audioMasterSizeWindow requests and pending resizes have nowhere to
  // go and are ignored.
  mViewContainer = nullptr;
  mResizePending = false;
}
