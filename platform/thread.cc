#include "platform/thread.h"

#include <chrono>

#include "platform/thread_native.h"

namespace zelk::platform {

WorkerThread::WorkerThread() = default;

WorkerThread::~WorkerThread() {
  if (started_) Stop(60000);
}

void WorkerThread::RunBody(WorkerThread* self) {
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
  Native* n = nullptr;
  if (!StartNative(n, &WorkerThread::RunBody, this)) return false;
  native_ = n;
  started_ = true;
  return true;
}

void WorkerThread::Wake() {
  std::lock_guard<std::mutex> g(mu_);
  woken_ = true;
  cv_.notify_all();
}

bool WorkerThread::WaitForWake(uint32_t ms) {
  std::unique_lock<std::mutex> lk(mu_);
  bool got = cv_.wait_for(lk, std::chrono::milliseconds(ms),
                          [this] { return woken_ || StopRequested(); });
  woken_ = false;
  return got;
}

bool WorkerThread::Stop(uint32_t timeoutMs) {
  if (!started_) return true;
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
