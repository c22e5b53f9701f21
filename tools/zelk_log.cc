// zelk-log: the library's logs in UTF-8, followed, filtered or summed up (see LogUsageText).
#include <iostream>
#include <string>
#include <vector>

#include "tools/log_options.h"
#include "tools/log_run.h"

int main(int argc, char** argv) {
  using namespace zelk::log_tool;
  std::vector<std::string> args(argv + 1, argv + argc);
  LogOptions options;
  const std::string error = ParseLogOptions(args, options);
  if (!error.empty()) {
    std::cerr << "zelk-log: " << error << "\n(zelk-log --help shows the usage)\n";
    return kLogUsage;
  }
  if (options.help) {
    std::cout << LogUsageText();
    return kLogRead;
  }
  std::ios::sync_with_stdio(false);
  return RunZelkLog(options, std::cout, std::cerr);
}
