// kwfront-check: finds the mistakes of a mapping file before it goes live (see
// CheckUsageText).
#include <iostream>
#include <string>
#include <vector>

#include "tools/check_run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return zelk::kwcheck::RunCheck(args, std::cout, std::cerr);
}
