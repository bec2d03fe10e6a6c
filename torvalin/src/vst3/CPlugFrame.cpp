/*
 * Gives the frame its COM identity and its resize path. queryInterface hands out the IPlugFrame or
 * run-loop face and takes a reference for each answer; the counts never free the object.
 * resizeView forwards a view's requested size to the host's container and tells the view only once
 * the container has accepted it.
 */
#include "torvalin/src/vst3/CPlugFrame.h"

#include "platform/aax/AAX_IViewContainer.h"
#include "torvalin/src/log/CLog.h"

namespace torvalin::vst3 {

using namespace Steinberg;

tresult PLUGIN_API CPlugFrame::queryInterface(const TUID iid, void** object) {
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPlugFrame::iid)) {
    *object = static_cast<IPlugFrame*>(this);
  } else if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
    *object = static_cast<Linux::IRunLoop*>(this);
  } else {
    *object = nullptr;
    return kNoInterface;
  }
  addRef();
  return kResultOk;
}

uint32 PLUGIN_API CPlugFrame::addRef() { return static_cast<uint32>(mRefCount.fetch_add(1) + 1); }

// The count may reach zero without a delete: the frame outlives every reference a view holds.
uint32 PLUGIN_API CPlugFrame::release() { return static_cast<uint32>(mRefCount.fetch_sub(1) - 1); }

tresult PLUGIN_API CPlugFrame::resizeView(IPlugView* view, ViewRect* size) {
  if (size == nullptr) return kInvalidArgument;
  LogInfo("gui", "Plugin ask to resize width=", size->getWidth(), " height=", size->getHeight());
  if (mContainer == nullptr) return kResultFalse;
  AAX_Point point;
  point.vert = static_cast<float>(size->getHeight());
  point.horz = static_cast<float>(size->getWidth());
  if (mContainer->SetViewSize(point) != AAX_SUCCESS) return kResultFalse;
  // A container that refuses the size returns above, so the view keeps its old size.
  if (view != nullptr) view->onSize(size);
  return kResultOk;
}

}  // namespace torvalin::vst3
