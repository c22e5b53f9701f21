// A background thread that can be woken and asked to stop, and a re-entrant lock.
// Thread-safe: Wake, StopRequested and WaitForWake may run on any thread; Start and Stop
// belong to the owner. Stop is safe inside the platform's unload notification: it waits
// for the body to finish, never for the thread's exit (which needs the loader lock).
//
//   WorkerThread t;
//   t.Start([](void* ctx) { auto* t = ...; while (!t->StopRequested()) { work();
//   t->WaitForWake(100); } }, ctx); t.Wake(); t.Stop(5000);
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace zelk::platform {

using ReentrantLock = std::recursive_mutex;

class WorkerThread {
 public:
  using Body = void (*)(void* ctx);

  WorkerThread();
  ~WorkerThread();  // Stop(INFINITE-like) when still running
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Inside the platform's load notification (see DeferStarts) the thread is only
  // registered and begins with the next StartDeferred.
  bool Start(Body body, void* ctx);
  // A wake is remembered until a WaitForWake consumes it, so none is lost.
  void Wake();
  // Returns true when woken or asked to stop, false when ms passed.
  bool WaitForWake(uint32_t ms);
  bool StopRequested() const { return stop_.load(std::memory_order_acquire); }
  // Asks the body to return, wakes it and waits up to timeoutMs. False on time-out
  // (the thread is then left running and detached).
  bool Stop(uint32_t timeoutMs);
  bool Running() const { return started_ && !finished_; }
  // The body has begun running on its thread.
  bool Entered() const { return entered_.load(std::memory_order_acquire); }
  // Started while starts were deferred and not launched since: no thread exists yet.
  bool Deferred() const;

  // A thread created while the loader lock is held cannot begin before the lock is
  // released, and one that has not begun when its library is unloaded would start in
  // unmapped code. So starts made inside the load notification are deferred, and the
  // library's entry points start them (waiting until each has begun) on first use.
  static void DeferStarts(bool defer);
  static void StartDeferred();

  struct Native;  // per-platform thread handle

 private:
  static void RunBody(WorkerThread* self);

  Body body_ = nullptr;
  void* ctx_ = nullptr;
  std::atomic<bool> stop_{false};
  bool Launch();
  bool started_ = false;
  bool deferred_ = false;  // registered, not launched yet
  std::atomic<bool> entered_{false};
  bool finished_ = false;  // guarded by mu_
  bool woken_ = false;     // guarded by mu_
  std::mutex mu_;
  std::condition_variable cv_;
  Native* native_ = nullptr;  // owned until FinishNative takes it

  friend struct Native;
};

}  // namespace zelk::platform
