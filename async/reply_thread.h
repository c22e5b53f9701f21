// The reply thread (TMyThread): runs poll passes of the reply collection while counter
// requests are outstanding, 2 ms apart, and blocks without a time-out while none are. A pass
// that handed on at least half of the requests it asked about is followed at once: the
// counter answers as fast as it is asked, and a pause would only hold the answers back.
// Thread-safety: Wake from any thread; Start and Stop by the owner. Passes run on this one
// thread, so they never overlap. Stop never waits for the thread's exit, which would need
// the platform's loader lock inside the unload notification.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/thread.h"

namespace zelk {

struct AsyncContext;

// What one pass of the reply collection did: the counter requests it asked about and those
// that left the list (answered, failed, given up).
struct PassResult {
  int polled = 0;
  int handedOn = 0;
};

// Whether the reply thread pauses after this pass before the next one.
inline bool PauseAfter(const PassResult& pass) {
  return pass.handedOn == 0 || pass.handedOn * 2 < pass.polled;
}

class TMyThread {
 public:
  static constexpr int kPauseMs = 2;
  static constexpr int kPauseAfterFailureMs = 10;

  TMyThread() = default;
  ~TMyThread() { Stop(); }
  TMyThread(const TMyThread&) = delete;
  TMyThread& operator=(const TMyThread&) = delete;

  void Start(AsyncContext& context);
  // A wake that comes while a pass runs makes at least one more pass.
  void Wake() { thread_.Wake(); }
  void Stop();
  // Passes run so far.
  uint64_t Passes() const { return passes_.load(std::memory_order_relaxed); }

 private:
  static void Execute(void* self);

  AsyncContext* context_ = nullptr;
  std::atomic<uint64_t> passes_{0};
  platform::WorkerThread thread_;
};

}  // namespace zelk
