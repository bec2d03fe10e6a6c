#pragma once
// The frame a hosted VST 3 editor view lives in: resize requests go to the
// host's view container, and on Linux it is also the run loop the view
// registers its descriptors and timers with (the host's GUI thread drives it
// through Dispatch). Reference counted: the view may hold it as long as it
// likes; Detach cuts it off from the container when the editor closes.

#include "pluginterfaces/gui/iplugview.h"
#include "torvalin/src/vst3/Vst3RunLoop.h"

#include <atomic>

class AAX_IViewContainer;

namespace torvalin::vst3 {

class CPlugFrame final : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop {
public:
  // One reference, the creator's.
  explicit CPlugFrame(AAX_IViewContainer* container) : mContainer(container) {}

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  // The container takes the new size; then the view is told its size.
  Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* size) override;

  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                     Steinberg::Linux::FileDescriptor fd) override {
    return mRunLoop.registerEventHandler(handler, fd);
  }
  Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override {
    return mRunLoop.unregisterEventHandler(handler);
  }
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                              Steinberg::Linux::TimerInterval milliseconds) override {
    return mRunLoop.registerTimer(handler, milliseconds);
  }
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override {
    return mRunLoop.unregisterTimer(handler);
  }

  // GUI thread.
  void Dispatch() { mRunLoop.Dispatch(); }
  void Detach() { mContainer = nullptr; }

private:
  ~CPlugFrame() = default;

  std::atomic<Steinberg::int32> mRefCount{1};
  AAX_IViewContainer* mContainer;
  Vst3RunLoop mRunLoop;
};

}  // namespace torvalin::vst3
