// zelk-log from its parsed command line to its exit status: reads or follows the files,
// prints the selected lines or the summary to out and problems to err.
// Thread-safety: one run per thread.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>

#include "tools/log_options.h"

namespace zelk::log_tool {

constexpr int kLogRead = 0;
constexpr int kLogInputProblem = 1;
constexpr int kLogUsage = 2;

// Following, between two looks at the files. Defaults: a real sleep, nothing else.
struct FollowHooks {
  std::function<void(int32_t ms)> sleep;
  std::function<void()> afterLook;
};

int RunZelkLog(const LogOptions& options, std::ostream& out, std::ostream& err,
               const FollowHooks& hooks = {});

}  // namespace zelk::log_tool
