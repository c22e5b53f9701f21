// zelk-host's asynchronous mode: the requests submitted with UnAsynEntryEx from one or several
// threads while the calling thread polls ExecThreadFuncEx; each answer, error and time-out is
// printed as it arrives with its request and latency, a progress line now and then, and a
// summary at the end. The run ends when every submitted request has ended, or when the wait
// after the last submission is over.
// Thread-safety: one run at a time; it starts and joins its submitting threads itself.
//
//   int code = RunAsync(options, lib, conn, requests, std::cout, std::cerr);
#pragma once

#include <ostream>
#include <vector>

#include "tools/front_library.h"
#include "tools/host_options.h"
#include "tools/request_line.h"

namespace zelk::host_tool {

// Sends every request options.repeat times; returns the exit code the run calls for
// (tools/host_session.h). What came back goes to out, what went wrong to err.
int RunAsync(const HostOptions& options, const FrontLibrary& lib, int connNo,
             const std::vector<FrontRequest>& requests, std::ostream& out, std::ostream& err);

}  // namespace zelk::host_tool
