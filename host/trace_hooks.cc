// The trace build of the library (i_zelk_asyn_trace beside zelk-host): the library as hosts
// load it plus one export that sets the sink of the translation trace (log/trace.h). Built
// into that build only; zelk-host --trace loads it.
#include "include/i_zelk_asyn.h"
#include "log/trace.h"

extern "C" ZELK_EXPORT void ZelkTrace_SetSink(zelk::TraceLineFn fn, void* context) {
  zelk::SetTraceSink(fn, context);
}
