// Runs the registered benchmarks the way every benchmark binary of the tree reports them:
// repeated (8 times unless --benchmark_repetitions says otherwise), each shown as the median,
// min and max of its repetitions, then the ratio lines of bench/ratio.h.
// Thread-safety: from main only, Initialize before Run.
//
//   int main(int argc, char** argv) { return zelk::bench::RunBenchmarks(argc, argv); }
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zelk::bench {

// Shows a repeated benchmark as its median with the min and max of its repetitions instead of
// one line per repetition; a benchmark run once is shown as it is. Derive from it to look at
// the runs as well.
class SpreadReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;

 private:
  std::map<std::string, std::vector<Run>> reps_;  // by run name, until its aggregates come
  std::set<std::string> extremesShown_;           // run names
};

// Initialises the library with the tree's defaults, then defaults (a binary's own), then the
// command line's flags; a later flag wins. False when a flag is unknown.
bool Initialize(int argc, char** argv, const std::vector<std::string>& defaults = {});
// Runs the benchmarks through reporter (a SpreadReporter when null) and prints the ratios.
void Run(SpreadReporter* reporter = nullptr);

// Initialize and Run; main's result.
int RunBenchmarks(int argc, char** argv);

}  // namespace zelk::bench
