// One run of zelk-host: load the library, connect, send the requests (through UniEntry, or
// with --async through UnAsynEntryEx, tools/async_run.h), show the answers.
// Thread-safety: one run at a time (UniEntry must not run on two threads at once).
//
//   HostOptions o;  ParseHostOptions(args, o);
//   int exitCode = RunHost(o, std::cout, std::cerr);
#pragma once

#include <ostream>

#include "tools/host_options.h"

namespace zelk::host_tool {

// Exit codes of the tool.
inline constexpr int kAllAnswered = 0;   // every result was 0
inline constexpr int kResultFailed = 1;  // some result was negative, or an error answer came
// raised, not loadable, unreadable or unmatched answer, a request that never ended, bad input
inline constexpr int kBroken = 2;

// Answers and results go to out; what went wrong with the run goes to err.
int RunHost(const HostOptions& options, std::ostream& out, std::ostream& err);

}  // namespace zelk::host_tool
