/*
 * Keeps the file-descriptor handlers and timers a plug-in registers with its Linux run loop, and
 * runs them from Dispatch, which is given the current time. Dispatch polls the registered
 * descriptors without waiting and calls onFDIsSet for the ready ones. It then fires each due timer
 * once and moves its deadline on. Both steps iterate copies and check that an entry is still
 * registered before calling it.
 */
#include "torvalin/src/vst3/Vst3RunLoop.h"

#include <poll.h>

#include <algorithm>

namespace torvalin::vst3 {

using namespace Steinberg;

tresult Vst3RunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) {
  if (handler == nullptr || fd < 0) return kInvalidArgument;
  const Handler entry{handler, fd};
  // The same handler and descriptor are stored once; one handler with several descriptors gets one
  // entry per descriptor.
  if (!Registered(entry)) mHandlers.push_back(entry);
  return kResultOk;
}

// Removes every entry of the handler, whatever its descriptor; returns kResultFalse when there was
// none.
tresult Vst3RunLoop::unregisterEventHandler(Linux::IEventHandler* handler) {
  const auto before = mHandlers.size();
  mHandlers.erase(std::remove_if(mHandlers.begin(), mHandlers.end(),
                                 [handler](const Handler& entry) { return entry.handler == handler; }),
                  mHandlers.end());
  return mHandlers.size() != before ? kResultOk : kResultFalse;
}

tresult Vst3RunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds,
                                   Clock::time_point now) {
  if (handler == nullptr) return kInvalidArgument;
  // Registering again replaces the earlier timer, so each handler has at most one; it first falls
  // due one interval after now.
  unregisterTimer(handler);
  const auto interval = std::chrono::milliseconds(milliseconds);
  mTimers.push_back(Timer{handler, interval, now + interval});
  return kResultOk;
}

tresult Vst3RunLoop::unregisterTimer(Linux::ITimerHandler* handler) {
  const auto before = mTimers.size();
  mTimers.erase(std::remove_if(mTimers.begin(), mTimers.end(),
                               [handler](const Timer& timer) { return timer.handler == handler; }),
                mTimers.end());
  return mTimers.size() != before ? kResultOk : kResultFalse;
}

bool Vst3RunLoop::Registered(const Handler& entry) const {
  return std::any_of(mHandlers.begin(), mHandlers.end(), [&](const Handler& other) {
    return other.handler == entry.handler && other.fd == entry.fd;
  });
}

bool Vst3RunLoop::Registered(Linux::ITimerHandler* handler) const {
  return std::any_of(mTimers.begin(), mTimers.end(), [handler](const Timer& timer) { return timer.handler == handler; });
}

void Vst3RunLoop::Dispatch(Clock::time_point now) {
  // Work on copies: a handler may change the registrations while it runs.
  const std::vector<Handler> handlers = mHandlers;
  if (!handlers.empty()) {
    std::vector<pollfd> fds;
    for (const Handler& entry : handlers) fds.push_back(pollfd{entry.fd, POLLIN, 0});
    // A zero timeout means poll never blocks; a poll error or no ready descriptor skips all
    // handlers.
    if (::poll(fds.data(), fds.size(), 0) > 0) {
      for (std::size_t i = 0; i < handlers.size(); ++i) {
        // Hang-up and error also wake the handler, so it learns that its descriptor is closed.
        const short ready = fds[i].revents & (POLLIN | POLLHUP | POLLERR);
        if (ready != 0 && Registered(handlers[i])) handlers[i].handler->onFDIsSet(handlers[i].fd);
      }
    }
  }
  const std::vector<Timer> timers = mTimers;
  for (const Timer& timer : timers) {
    if (timer.due > now || !Registered(timer.handler)) continue;
    for (Timer& live : mTimers) {
      if (live.handler != timer.handler) continue;
      // A late dispatch fires once and starts a fresh interval (no catching up).
      live.due += live.interval;
      // Example: interval 10 ms, due at 100, dispatched at 125: due becomes 110, which has already
      // passed, so it is set to 135.
      if (live.due <= now) live.due = now + live.interval;
    }
    timer.handler->onTimer();
  }
}

}  // namespace torvalin::vst3
