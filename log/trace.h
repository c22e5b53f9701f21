// The translation trace of zelk-host --trace: the route, the counter request fields, the
// answer rows and the dictionary translations of each request, as lines handed to a sink.
// Off in the library hosts load (no sink; nothing is formatted, one branch per trace point);
// the trace build of the library sets the sink through its own export (host/trace_hooks.cc).
// Thread-safety: Tracing and Trace from any thread; SetTraceSink from any thread, but a host
// sets it before its first request and clears it after its last.
//
//   if (Tracing()) Trace("route: " + entry);
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace zelk {

// The sink as the trace build's export takes it: one GBK line without its line end.
using TraceLineFn = void (*)(void* context, const char* line, int32_t length);
// The trace build's export: void ZelkTrace_SetSink(TraceLineFn fn, void* context); a null fn
// switches the trace off.
inline constexpr char kTraceSinkExport[] = "ZelkTrace_SetSink";

namespace trace_detail {
extern std::atomic<bool> g_tracing;
}

inline bool Tracing() { return trace_detail::g_tracing.load(std::memory_order_relaxed); }

// Hands line to the sink, if one is set. Secrets never reach it: callers write "***".
void Trace(const std::string& line);

void SetTraceSink(TraceLineFn fn, void* context);

// value in double quotes, as the trace shows values (an empty one stays visible).
std::string TraceQuoted(const std::string& value);

}  // namespace zelk
