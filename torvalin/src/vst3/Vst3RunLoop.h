#pragma once
// The Linux run loop a host offers VST 3 editors: plug-ins register handlers
// for file descriptors (called when the descriptor can be read) and timers
// (called every interval). Linux has no common event loop, so the host
// drives this one from its GUI thread: Dispatch polls the descriptors without
// waiting and fires the timers that are due.
//
// Registrations do not hold references: a plug-in unregisters its handlers
// before it lets them go (the format's rule). Handlers may register and
// unregister during a dispatch; one unregistered there is not called again.

#include "pluginterfaces/gui/iplugview.h"

#include <chrono>
#include <vector>

namespace torvalin::vst3 {

class Vst3RunLoop {
public:
  using Clock = std::chrono::steady_clock;

  Steinberg::tresult registerEventHandler(Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd);
  // Every descriptor of that handler.
  Steinberg::tresult unregisterEventHandler(Steinberg::Linux::IEventHandler* handler);
  Steinberg::tresult registerTimer(Steinberg::Linux::ITimerHandler* handler, Steinberg::Linux::TimerInterval milliseconds,
                                   Clock::time_point now = Clock::now());
  Steinberg::tresult unregisterTimer(Steinberg::Linux::ITimerHandler* handler);

  // GUI thread: handlers of readable (or hung-up) descriptors, then due timers.
  void Dispatch(Clock::time_point now = Clock::now());

  bool Empty() const { return mHandlers.empty() && mTimers.empty(); }

private:
  struct Handler {
    Steinberg::Linux::IEventHandler* handler;
    Steinberg::Linux::FileDescriptor fd;
  };
  struct Timer {
    Steinberg::Linux::ITimerHandler* handler;
    Clock::duration interval;
    Clock::time_point due;
  };
  bool Registered(const Handler& entry) const;
  bool Registered(Steinberg::Linux::ITimerHandler* handler) const;

  std::vector<Handler> mHandlers;
  std::vector<Timer> mTimers;
};

}  // namespace torvalin::vst3
