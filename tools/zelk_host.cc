// zelk-host: a front host on the command line (see UsageText for what it does).
#include <iostream>
#include <string>
#include <vector>

#include "tools/host_options.h"
#include "tools/host_session.h"

int main(int argc, char** argv) {
  using namespace zelk::host_tool;
  std::vector<std::string> args(argv + 1, argv + argc);
  HostOptions options;
  std::string error = ParseHostOptions(args, options);
  if (!error.empty()) {
    std::cerr << "zelk-host: " << error << "\n(zelk-host --help shows the usage)\n";
    return kBroken;
  }
  if (options.help || args.empty()) {
    std::cout << UsageText();
    return options.help ? kAllAnswered : kBroken;
  }
  return RunHost(options, std::cout, std::cerr);
}
