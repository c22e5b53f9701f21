// The command line of zelk-host: options first, then at most one request.
// Thread-safety: pure functions.
//
//   HostOptions o;
//   std::string error = ParseHostOptions({"--port", "9100", "330300", "fund_account=1"}, o);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelk::host_tool {

struct HostOptions {
  std::string libraryPath;  // empty: the library beside the executable
  std::string host = "127.0.0.1";
  int32_t port = 9100;
  std::string branch;
  std::string wtfs;
  std::string requestFile;                // --file
  std::vector<std::string> requestWords;  // the request after the options, as given
  bool test = false;
  bool close = false;
  bool quiet = false;
  bool help = false;
  int32_t repeat = 1;  // every request this many times
  // Each request's translation (route, counter request fields, answer rows) before its
  // answer, through the trace build of the library.
  bool trace = false;

  // Asynchronous mode: UnAsynEntryEx from `threads` threads, this one polling ExecThreadFuncEx.
  bool async = false;
  int32_t threads = 1;
  double waitSeconds = 60;     // after the last submission, for the answers still due
  double progressSeconds = 1;  // between two progress lines; 0: none
  bool brief = false;          // one line per answer instead of its table
};

// Reads args (without the program name) into out; "" on success, else what is wrong.
// Options take "--name value" or "--name=value"; "--" ends the options.
std::string ParseHostOptions(const std::vector<std::string>& args, HostOptions& out);

std::string UsageText();

}  // namespace zelk::host_tool
