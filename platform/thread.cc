#include "platform/thread.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/thread_native.h"

namespace zelk::platform {

namespace {
// Constant-initialised, or made on first use: start-up may run before this file's dynamic
// initialisers.
std::atomic<bool> g_defer{false};
std::mutex g_deferredLock;
std::atomic<bool> g_anyDeferred{false};

// Guarded by g_deferredLock.
std::vector<WorkerThread*>& DeferredThreads() {
  static std::vector<WorkerThread*> threads;
  return threads;
}
}  // namespace

void WorkerThread::DeferStarts(bool defer) { g_defer.store(defer, std::memory_order_release); }

void WorkerThread::StartDeferred() {
  if (!g_anyDeferred.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> g(g_deferredLock);
  for (WorkerThread* t : DeferredThreads()) {
    t->deferred_ = false;
    if (!t->Launch()) continue;
    std::unique_lock<std::mutex> lk(t->mu_);
    t->cv_.wait_for(lk, std::chrono::seconds(10), [t] { return t->Entered() || t->finished_; });
  }
  DeferredThreads().clear();
  g_anyDeferred.store(false, std::memory_order_release);
}

WorkerThread::WorkerThread() = default;

bool WorkerThread::Deferred() const {
  std::lock_guard<std::mutex> g(g_deferredLock);
  return deferred_;
}

WorkerThread::~WorkerThread() {
  if (started_) Stop(60000);
}

void WorkerThread::RunBody(WorkerThread* self) {
  {
    std::lock_guard<std::mutex> g(self->mu_);
    self->entered_.store(true, std::memory_order_release);
    self->cv_.notify_all();
  }
  self->body_(self->ctx_);
  std::lock_guard<std::mutex> g(self->mu_);
  self->finished_ = true;
  self->cv_.notify_all();
}

bool WorkerThread::Start(Body body, void* ctx) {
  if (started_) return false;
  body_ = body;
  ctx_ = ctx;
  stop_ = false;
  finished_ = false;
  entered_ = false;
  if (g_defer.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> g(g_deferredLock);
    DeferredThreads().push_back(this);
    g_anyDeferred.store(true, std::memory_order_release);
    deferred_ = true;
    started_ = true;
    return true;
  }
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
  std::lock_guard<std::mutex> g(mu_);
  woken_ = true;
  cv_.notify_all();
}

bool WorkerThread::WaitForWake(uint32_t ms) {
  std::unique_lock<std::mutex> lk(mu_);
  bool got =
      cv_.wait_for(lk, std::chrono::milliseconds(ms), [this] { return woken_ || StopRequested(); });
  woken_ = false;
  return got;
}

bool WorkerThread::Stop(uint32_t timeoutMs) {
  if (!started_) return true;
  {
    std::lock_guard<std::mutex> g(g_deferredLock);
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
  if (!native_) {
    started_ = false;
    return true;
  }
  {
    std::lock_guard<std::mutex> g(mu_);
    stop_.store(true, std::memory_order_release);
    cv_.notify_all();
  }
  bool done;
  {
    std::unique_lock<std::mutex> lk(mu_);
    done = cv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [this] { return finished_; });
  }
  FinishNative(native_, done);
  native_ = nullptr;
  started_ = false;
  return done;
}

}  // namespace zelk::platform
