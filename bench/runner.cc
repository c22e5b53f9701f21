/*
 * Runs the registered benchmarks and condenses the repetitions of each into median, min and max
 * rows. Initialize must come first, since its flags make the library deliver every repetition to
 * the reporter. SpreadReporter holds those back until the median aggregate arrives, then adds the
 * extremes computed from them. Run prints the ratio lines once the table is complete.
 */
#include "bench/runner.h"

#include <algorithm>
#include <cstdio>

#include "bench/ratio.h"

namespace zelk::bench {

namespace {

using BenchRun = benchmark::BenchmarkReporter::Run;

// A run standing for the repetitions' min or max: the time per iteration and every counter
// are the extreme of the repetitions', each taken on its own.
BenchRun Extreme(const std::vector<BenchRun>& reps, const char* name, bool max) {
  auto pick = [max](double a, double b) { return max ? std::max(a, b) : std::min(a, b); };
  // The first repetition supplies the name and the set of counters, so reps must not be empty. A
  // counter that a later repetition lacks is skipped for that repetition.
  BenchRun out = reps.front();
  double real = out.real_accumulated_time / static_cast<double>(out.iterations);
  double cpu = out.cpu_accumulated_time / static_cast<double>(out.iterations);
  for (const BenchRun& r : reps) {
    const double n = static_cast<double>(r.iterations);
    real = pick(real, r.real_accumulated_time / n);
    cpu = pick(cpu, r.cpu_accumulated_time / n);
    for (auto& [key, counter] : out.counters) {
      auto it = r.counters.find(key);
      if (it != r.counters.end()) counter.value = pick(counter.value, it->second.value);
    }
  }
  out.run_type = BenchRun::RT_Aggregate;
  out.aggregate_name = name;
  out.aggregate_unit = benchmark::kTime;
  out.repetition_index = BenchRun::no_repetition_index;
  // The times are already per iteration, so a count of 1 keeps them unchanged when divided by it:
  // 0.001 s over 500 iterations is stored as 2e-6 s over one.
  out.iterations = 1;
  out.real_accumulated_time = real;
  out.cpu_accumulated_time = cpu;
  return out;
}

}  // namespace

// The library reports a benchmark's repetitions first and its aggregates in a later call.
void SpreadReporter::ReportRuns(const std::vector<Run>& runs) {
  std::vector<Run> shown;
  for (const Run& r : runs) {
    const std::string key = r.run_name.str();
    if (r.run_type == Run::RT_Iteration) {
      // Failed repetitions are shown at once and stay out of the extremes, as do benchmarks that
      // run only once.
      if (r.repetitions > 1 && !r.error_occurred)
        reps_[key].push_back(r);
      else
        shown.push_back(r);
    } else if (r.aggregate_name == "median") {
      shown.push_back(r);
      auto it = reps_.find(key);
      if (it != reps_.end()) {
        shown.push_back(Extreme(it->second, "min", false));
        shown.push_back(Extreme(it->second, "max", true));
        // Dropping the held runs keeps them out of any later extremes under the same name, while
        // extremesShown_ suppresses the benchmark's own min and max rows that would repeat these.
        reps_.erase(it);
        extremesShown_.insert(key);
      }
    } else if ((r.aggregate_name == "min" || r.aggregate_name == "max") &&
               !extremesShown_.count(key)) {
      shown.push_back(r);  // of a benchmark that reports its aggregates only
    }
  }
  // A call that brought only held-back repetitions prints nothing.
  if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
}

bool Initialize(int argc, char** argv, const std::vector<std::string>& defaults) {
  // The reporter needs every repetition to find the extremes.
  static std::vector<std::string> flags;
  // Static storage, because args holds pointers into these strings.
  flags = {"--benchmark_repetitions=8", "--benchmark_report_aggregates_only=false",
           "--benchmark_display_aggregates_only=false"};
  flags.insert(flags.end(), defaults.begin(), defaults.end());
  std::vector<char*> args;
  if (argc > 0) args.push_back(argv[0]);
  for (std::string& f : flags) args.push_back(&f[0]);
  // The command line goes last because a later flag overrides an earlier one: it beats defaults,
  // which in turn beat the built-in three.
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  // Counted before the terminating null is added, as with argc. Initialize then removes the flags
  // it knows and lowers n, so whatever is left is unrecognized and makes the result false.
  int n = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  return !benchmark::ReportUnrecognizedArguments(n, args.data());
}

void Run(SpreadReporter* reporter) {
  SpreadReporter own;
  // own serves only when the caller passes no reporter.
  benchmark::RunSpecifiedBenchmarks(reporter != nullptr ? reporter : &own);
  benchmark::Shutdown();
  std::fflush(stdout);
  PrintRatios();
}

int RunBenchmarks(int argc, char** argv) {
  if (!Initialize(argc, argv)) return 1;
  Run();
  return 0;
}

}  // namespace zelk::bench
