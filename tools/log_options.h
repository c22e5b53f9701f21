// The command line of zelk-log.
// Thread-safety: pure functions.
//
//   LogOptions o;
//   std::string error = ParseLogOptions({"--function", "403", "frontlogs"}, o);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/log_filter.h"

namespace zelk::log_tool {

struct LogOptions {
  std::vector<std::string> paths;  // files and folders; empty: the frontlogs folder
  std::string name;                // which log of a folder; empty: its only one
  LogFilter filter;                // account and text already GBK
  bool follow = false;
  int32_t pollMs = 500;
  int64_t idleExitMs = -1;  // follow: stop after this long without a new line; -1 never
  int64_t tail = -1;        // of what is there already, the last N lines; -1 all (10 following)
  bool summary = false;
  int32_t slowest = 3;
  int64_t maxLine = 65536;
  bool help = false;
};

// Reads args (without the program name); "" on success, else what is wrong. Options take
// "--name value" or "--name=value"; "--" ends the options.
std::string ParseLogOptions(const std::vector<std::string>& args, LogOptions& out);

std::string LogUsageText();

}  // namespace zelk::log_tool
