// A background thread that can be woken and asked to stop.
// Thread-safe: Wake, StopRequested and WaitForWake may run on any thread; Start and Stop
// belong to the owner. Stop is safe inside the platform's unload notification: it waits
// for the body to finish, never for the thread's exit (which needs the loader lock).
//
//   WorkerThread t;
//   t.Start([](void* ctx) { auto* t = ...; while (!t->StopRequested()) { work();
//   t->WaitForWake(100); } }, ctx); t.Wake(); t.Stop(5000);
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/mutex.h"

namespace zelk::platform {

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
  void Wake() EXCLUDES(mu_);
  // Returns true when woken or asked to stop, false when ms passed.
  bool WaitForWake(uint32_t ms) EXCLUDES(mu_);
  // Returns only when woken or asked to stop.
  void WaitForWake() EXCLUDES(mu_);
  bool StopRequested() const { return stop_.load(std::memory_order_acquire); }
  // Asks the body to return, wakes it and waits up to timeoutMs. False on time-out
  // (the thread is then left running and detached).
  bool Stop(uint32_t timeoutMs) EXCLUDES(mu_, deferLock_);
  bool Running() const EXCLUDES(mu_);
  // The body has begun running on its thread.
  bool Entered() const { return entered_.load(std::memory_order_acquire); }
  // Started while starts were deferred and not launched since: no thread exists yet.
  bool Deferred() const EXCLUDES(deferLock_);

  // A thread created while the loader lock is held cannot begin before the lock is
  // released, and one that has not begun when its library is unloaded would start in
  // unmapped code. So starts made inside the load notification are deferred, and the
  // library's entry points start them (waiting until each has begun) on first use.
  static void DeferStarts(bool defer);
  static void StartDeferred() EXCLUDES(deferLock_);

  struct Native;  // per-platform thread handle

 private:
  static void RunBody(WorkerThread* self);

  bool Launch();

  // The load notification may register threads before the library's other initialisers
  // have run: a Mutex needs none (platform/mutex.h), the list is made on first use.
  static Mutex deferLock_;
  static std::vector<WorkerThread*>& DeferredThreads() REQUIRES(deferLock_);

  Body body_ = nullptr;
  void* ctx_ = nullptr;
  std::atomic<bool> stop_{false};
  bool started_ = false;
  bool deferred_ GUARDED_BY(deferLock_) = false;  // registered, not launched yet
  std::atomic<bool> entered_{false};
  mutable Mutex mu_ ACQUIRED_AFTER(deferLock_);
  CondVar cv_;
  bool finished_ GUARDED_BY(mu_) = false;
  bool woken_ GUARDED_BY(mu_) = false;
  Native* native_ = nullptr;  // owned until FinishNative takes it

  friend struct Native;
};

}  // namespace zelk::platform
