#pragma once
// Keeps the audio thread out of a plug-in while another thread changes it
// under its feet (a state restore, a new bus layout). The audio thread
// enters and leaves around its processing and never waits: while the gate is
// closed, Enter answers false and the caller writes silence instead. A
// closing thread waits (sleeping, never spinning the audio thread) until a
// call that entered before has left.

#include <atomic>
#include <chrono>

namespace torvalin {

class ProcessingGate {
public:
  // ---- Audio thread ----
  // false while closed; every true answer is followed by one Leave.
  bool Enter() {
    mInside.fetch_add(1, std::memory_order_seq_cst);
    if (mClosers.load(std::memory_order_seq_cst) == 0) return true;
    mInside.fetch_sub(1, std::memory_order_seq_cst);
    return false;
  }
  void Leave() { mInside.fetch_sub(1, std::memory_order_seq_cst); }

  bool IsClosed() const { return mClosers.load(std::memory_order_seq_cst) != 0; }

  // ---- Other threads ----
  // Closed for the scope's lifetime (closings nest).
  class Closed {
  public:
    explicit Closed(ProcessingGate& gate) : mGate(gate) { mGate.mClosers.fetch_add(1, std::memory_order_seq_cst); }
    ~Closed() { mGate.mClosers.fetch_sub(1, std::memory_order_seq_cst); }
    Closed(const Closed&) = delete;
    Closed& operator=(const Closed&) = delete;

    // Waits until no call is inside; false when one still is after the limit.
    bool Drained(std::chrono::milliseconds limit = std::chrono::seconds(2)) const;

  private:
    ProcessingGate& mGate;
  };

private:
  std::atomic<int> mInside{0};
  std::atomic<int> mClosers{0};
};

}  // namespace torvalin
