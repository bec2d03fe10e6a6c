#pragma once
// The frame a hosted VST 3 editor view lives in: resize requests go to the
// host's view container, and on Linux it is also the run loop the view
// registers its descriptors and timers with (the host's GUI thread drives it
// through Dispatch).
//
// The host owns it for the hosted instance's whole life and hands the same
// frame to every view it opens: views (and toolkits inside them) keep
// pointers to the frame and its run loop, and some never give back the
// references they took. References are counted for the plug-in's sake but
// never delete the frame; Detach cuts it off from the container (and from
// registrations a closed view left behind) when the editor closes.

#include "pluginterfaces/gui/iplugview.h"
#include "torvalin/src/vst3/Vst3RunLoop.h"

#include <atomic>

class AAX_IViewContainer;

namespace torvalin::vst3 {

class CPlugFrame final : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop {
public:
  CPlugFrame() = default;
  ~CPlugFrame() = default;
  CPlugFrame(const CPlugFrame&) = delete;
  CPlugFrame& operator=(const CPlugFrame&) = delete;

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
  void Attach(AAX_IViewContainer* container) { mContainer = container; }
  void Detach() {
    mContainer = nullptr;
    mRunLoop = Vst3RunLoop();
  }
  void Dispatch() { mRunLoop.Dispatch(); }

private:
  std::atomic<Steinberg::int32> mRefCount{1};
  AAX_IViewContainer* mContainer = nullptr;
  Vst3RunLoop mRunLoop;
};

}  // namespace torvalin::vst3
