/*
 * Runs a caller's function on a background thread that its owner starts and stops, and that other
 * threads can wake through a flag kept under mu_. Start launches at once or, while starts are
 * deferred, puts the object in a static list that StartDeferred later launches and empties.
 * RunBody sets entered_ before the body and finished_ after it; StartDeferred and Stop wait on cv_
 * for these. Where both locks are held, deferLock_ is taken before mu_.
 */
#include "platform/thread.h"

#include <algorithm>

#include "platform/thread_native.h"

namespace zelk::platform {

namespace {
// Constant-initialised, or made on first use: start-up may run before this file's dynamic
// initialisers.
std::atomic<bool> g_defer{false};
std::atomic<bool> g_anyDeferred{false};
}  // namespace

Mutex WorkerThread::deferLock_;

std::vector<WorkerThread*>& WorkerThread::DeferredThreads() {
  static std::vector<WorkerThread*> threads;
  return threads;
}

void WorkerThread::DeferStarts(bool defer) { g_defer.store(defer, std::memory_order_release); }

void WorkerThread::StartDeferred() {
  if (!g_anyDeferred.load(std::memory_order_acquire)) return;
  MutexLock g(&deferLock_);
  for (WorkerThread* t : DeferredThreads()) {
    t->deferred_ = false;
    if (!t->Launch()) continue;
    MutexLock lk(&t->mu_);
    // One deadline per thread, fixed before the loop, so repeated signals cannot stretch the ten
    // seconds.
    const CondVar::Clock::time_point deadline = CondVar::After(10000);
    while (!t->Entered() && !t->finished_) {
      if (!t->cv_.WaitUntil(&t->mu_, deadline)) break;
    }
  }
  DeferredThreads().clear();
  g_anyDeferred.store(false, std::memory_order_release);
}

WorkerThread::WorkerThread() = default;

bool WorkerThread::Deferred() const {
  MutexLock g(&deferLock_);
  return deferred_;
}

bool WorkerThread::Running() const {
  MutexLock g(&mu_);
  return started_ && !finished_;
}

WorkerThread::~WorkerThread() {
  if (started_) Stop(60000);
}

void WorkerThread::RunBody(WorkerThread* self) {
  {
    // entered_ is atomic but still changes under mu_: StartDeferred tests it under that lock, so
    // the signal cannot fall between its test and its wait.
    MutexLock g(&self->mu_);
    self->entered_.store(true, std::memory_order_release);
    self->cv_.SignalAll();
  }
  self->body_(self->ctx_);
  MutexLock g(&self->mu_);
  self->finished_ = true;
  self->cv_.SignalAll();
}

bool WorkerThread::Start(Body body, void* ctx) {
  if (started_) return false;
  body_ = body;
  ctx_ = ctx;
  stop_ = false;
  {
    MutexLock g(&mu_);
    finished_ = false;
  }
  entered_ = false;
  if (g_defer.load(std::memory_order_acquire)) {
    MutexLock g(&deferLock_);
    DeferredThreads().push_back(this);
    g_anyDeferred.store(true, std::memory_order_release);
    deferred_ = true;
    started_ = true;
    return true;
  }
  // started_ is set only after a successful launch, so a failed Start can be tried again.
  if (!Launch()) return false;
  started_ = true;
  return true;
}

bool WorkerThread::Launch() {
  Native* n = nullptr;
  if (!StartNative(n, &WorkerThread::RunBody, this)) return false;
  native_ = n;
  return true;
}

void WorkerThread::Wake() {
  MutexLock g(&mu_);
  woken_ = true;
  cv_.SignalAll();
}

bool WorkerThread::WaitForWake(uint32_t ms) {
  MutexLock g(&mu_);
  const CondVar::Clock::time_point deadline = CondVar::After(ms);
  while (!woken_ && !StopRequested()) {
    if (!cv_.WaitUntil(&mu_, deadline)) break;
  }
  // Tested again after the loop, so a wake that lands right at the deadline still returns true.
  // Wakes that came before this point merge into one.
  const bool got = woken_ || StopRequested();
  woken_ = false;
  return got;
}

void WorkerThread::WaitForWake() {
  MutexLock g(&mu_);
  while (!woken_ && !StopRequested()) cv_.Wait(&mu_);
  woken_ = false;
}

bool WorkerThread::Stop(uint32_t timeoutMs) {
  if (!started_) return true;
  {
    MutexLock g(&deferLock_);
    if (deferred_) {
      // Never launched: nothing runs, nothing to wait for.
      std::vector<WorkerThread*>& threads = DeferredThreads();
      threads.erase(std::remove(threads.begin(), threads.end(), this), threads.end());
      g_anyDeferred.store(!threads.empty(), std::memory_order_release);
      deferred_ = false;
      started_ = false;
      stop_.store(true, std::memory_order_release);
      return true;
    }
  }
  // No handle here means that a deferred launch failed: StartDeferred cleared deferred_ while
  // started_ stayed true, so there is no thread to wait for.
  if (!native_) {
    started_ = false;
    return true;
  }
  bool done;
  {
    MutexLock g(&mu_);
    stop_.store(true, std::memory_order_release);
    cv_.SignalAll();
    const CondVar::Clock::time_point deadline = CondVar::After(timeoutMs);
    while (!finished_) {
      if (!cv_.WaitUntil(&mu_, deadline)) break;
    }
    done = finished_;
  }
  FinishNative(native_, done);
  native_ = nullptr;
  started_ = false;
  return done;
}

}  // namespace zelk::platform
