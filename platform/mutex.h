// A lock, the scoped holder of it and a condition variable waiting on it, annotated so that
// the compiler checks what each lock guards (platform/thread_annotations.h).
// Thread-safe: that is their job. A Mutex is not re-entrant. On Linux it is constant-initialised,
// so one at namespace scope is usable before the library's other initialisers have run (the
// load notification runs before them); Windows runs them before the notification.
//
//   platform::Mutex mu_;
//   std::deque<Item> items_ GUARDED_BY(mu_);
//   void Push(Item i) EXCLUDES(mu_) { platform::MutexLock hold(&mu_); items_.push_back(i); }
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/thread_annotations.h"

namespace zelk::platform {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() ACQUIRE() { mu_.lock(); }
  void Unlock() RELEASE() { mu_.unlock(); }
  bool TryLock() TRY_ACQUIRE(true) { return mu_.try_lock(); }

 private:
  friend class CondVar;
  std::mutex mu_;
};

// Holds a Mutex from construction to the end of the scope.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex* mu) ACQUIRE(mu) : mu_(mu) { mu->Lock(); }
  ~MutexLock() RELEASE() { mu_->Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex* const mu_;
};

// Waits for a change made under a Mutex. Waits may end early without a signal, so callers
// wait in a loop on their condition.
class CondVar {
 public:
  using Clock = std::chrono::steady_clock;

  CondVar() = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  // Releases mu while waiting and holds it again on return; false once deadline has passed.
  bool WaitUntil(Mutex* mu, Clock::time_point deadline) REQUIRES(mu) {
    std::unique_lock<std::mutex> held(mu->mu_, std::adopt_lock);
    const bool signalled = cv_.wait_until(held, deadline) == std::cv_status::no_timeout;
    held.release();  // still locked: the caller's MutexLock unlocks it
    return signalled || Clock::now() < deadline;
  }
  // Releases mu while waiting for a signal, with no time limit, and holds it again on return.
  void Wait(Mutex* mu) REQUIRES(mu) {
    std::unique_lock<std::mutex> held(mu->mu_, std::adopt_lock);
    cv_.wait(held);
    held.release();
  }
  void Signal() { cv_.notify_one(); }
  void SignalAll() { cv_.notify_all(); }

  // The deadline ms milliseconds from now.
  static Clock::time_point After(uint32_t ms) {
    return Clock::now() + std::chrono::milliseconds(ms);
  }

 private:
  std::condition_variable cv_;
};

}  // namespace zelk::platform
