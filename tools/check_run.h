// The command line of kwfront-check: kwfront-check FILE [--json] [--werror].
// Thread-safety: pure function of its arguments and the file.
//
//   int status = RunCheck({"i_zelk_asyn.KWFront", "--json"}, std::cout, std::cerr);
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zelk::kwcheck {

constexpr int kClean = 0;       // no errors (and, under --werror, no warnings)
constexpr int kMistakes = 1;    // errors, or warnings under --werror
constexpr int kUsageError = 2;  // the command line itself is wrong

// args without the program name. Findings go to out, the summary and usage to err.
int RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

std::string CheckUsageText();

}  // namespace zelk::kwcheck
