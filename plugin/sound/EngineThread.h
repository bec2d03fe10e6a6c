#pragma once
// Which thread may call the engine directly, and which may not wait. The
// plug-in marks a thread for the length of a scope: its audio callbacks
// (direct and real time), its own construction before any host can render
// (direct), and a rewrite of the whole record while no render runs (direct).
// Every other thread hands engine messages over through the engine's
// lock-free queue.
//
// A thread that applies values others left waiting for the record (it may
// be the host's audio thread) must not wait either: it marks itself with a
// NoWaitScope, and what would wait (a preset load) goes to the worker.

namespace lumo::plugin {

struct EngineThreadRole {
  const void* owner = nullptr;  // the plug-in object that marked this thread
  bool realTime = false;        // inside an audio callback: no I/O, no locks, no allocation
};

inline thread_local EngineThreadRole currentEngineThreadRole;
inline thread_local int noWaitDepth = 0;

class EngineThreadScope {
 public:
  EngineThreadScope(const void* owner, bool realTime) : saved_(currentEngineThreadRole) {
    currentEngineThreadRole = EngineThreadRole{owner, realTime};
  }
  ~EngineThreadScope() { currentEngineThreadRole = saved_; }
  EngineThreadScope(const EngineThreadScope&) = delete;
  EngineThreadScope& operator=(const EngineThreadScope&) = delete;

 private:
  EngineThreadRole saved_;
};

// Nothing done on this thread meanwhile waits, whatever the thread.
class NoWaitScope {
 public:
  NoWaitScope() { ++noWaitDepth; }
  ~NoWaitScope() { --noWaitDepth; }
  NoWaitScope(const NoWaitScope&) = delete;
  NoWaitScope& operator=(const NoWaitScope&) = delete;
};

inline bool mayCallEngineDirectly(const void* owner) { return currentEngineThreadRole.owner == owner; }
inline bool onRealTimeThreadOf(const void* owner) {
  return currentEngineThreadRole.owner == owner && currentEngineThreadRole.realTime;
}
// False inside the owner's audio callbacks and inside a NoWaitScope.
inline bool mayWaitOnThisThread(const void* owner) { return noWaitDepth == 0 && !onRealTimeThreadOf(owner); }

}  // namespace lumo::plugin
