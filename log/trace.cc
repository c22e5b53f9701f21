/*
 * Hands trace lines to one sink under a mutex that keeps function and context paired; the atomic
 * flag only spares callers formatting.
 */
#include "log/trace.h"

#include "platform/mutex.h"

namespace zelk {

namespace trace_detail {
std::atomic<bool> g_tracing{false};
}

namespace {

platform::Mutex g_sinkMutex;
TraceLineFn g_fn GUARDED_BY(g_sinkMutex) = nullptr;
void* g_context GUARDED_BY(g_sinkMutex) = nullptr;

}  // namespace

void Trace(const std::string& line) {
  platform::MutexLock hold(&g_sinkMutex);  // lines of calls made at once stay whole
  // Called with the mutex held, so once SetTraceSink returns, the previous sink is no longer
  // running.
  if (g_fn) g_fn(g_context, line.data(), static_cast<int32_t>(line.size()));
}

void SetTraceSink(TraceLineFn fn, void* context) {
  platform::MutexLock hold(&g_sinkMutex);
  g_fn = fn;
  g_context = fn ? context : nullptr;
  // Relaxed is enough: a stale true still meets the null check in Trace.
  trace_detail::g_tracing.store(fn != nullptr, std::memory_order_relaxed);
}

std::string TraceQuoted(const std::string& value) { return "\"" + value + "\""; }

}  // namespace zelk
