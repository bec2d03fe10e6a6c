#pragma once
// Which thread may call the engine directly. The plug-in marks a thread for
// the length of a scope: its audio callbacks (real time), and its own
// construction before any host can render. Every other thread hands engine
// messages over through the engine's lock-free queue.

namespace lumo::plugin {

struct EngineThreadRole {
  const void* owner = nullptr;  // the plug-in object that marked this thread
  bool realTime = false;        // inside an audio callback: no I/O, no locks, no allocation
};

inline thread_local EngineThreadRole currentEngineThreadRole;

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

inline bool mayCallEngineDirectly(const void* owner) { return currentEngineThreadRole.owner == owner; }
inline bool onRealTimeThreadOf(const void* owner) {
  return currentEngineThreadRole.owner == owner && currentEngineThreadRole.realTime;
}

}  // namespace lumo::plugin
