// Ratios of the library against a peer doing the same work, measured side by side: each pair
// runs one batch of either side back to back, gives one ratio, and the ratios of all pairs are
// printed after the table as "ratio NAME MEDIAN MIN MAX GOAL" (GOAL "<=x" or ">=x").
// Thread-safety: a Ratio is fed from one benchmark thread at a time; PrintRatios runs once
// the benchmarks are done.
//
//   zelk::bench::Ratio caller("log_caller_1t", zelk::bench::Better::kLower, 0.5);
//   void BM_Caller(benchmark::State& state) {
//     zelk::bench::RunPairs(state, caller, [&] { return OursBatch(); }, [&] { return PeerBatch();
//     });
//   }
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace zelk::bench {

// kLower: a time ratio, our time per unit of work ÷ the peer's. kHigher: a throughput ratio,
// our units per second ÷ the peer's.
enum class Better { kLower, kHigher };

// One batch of one side: how long its measured part took and how much work it did.
struct Batch {
  double Seconds = 0;
  double Units = 1;
};

class Ratio {
 public:
  // Kept in a list of the process, in the order made; one per name.
  Ratio(std::string name, Better better, double goal);
  Ratio(const Ratio&) = delete;
  Ratio& operator=(const Ratio&) = delete;

  // Our batch ÷ the peer's as this ratio counts it; also kept for the summary.
  double Add(const Batch& ours, const Batch& peer);
  // Runs one batch of each side, back to back; which one goes first alternates from pair to
  // pair, so that a side is not always the one that finds the caches cold.
  double Pair(const std::function<Batch()>& ours, const std::function<Batch()>& peer);

  const std::string& Name() const { return name_; }
  Better Direction() const { return better_; }
  double Goal() const { return goal_; }
  const std::vector<double>& Samples() const { return samples_; }

 private:
  std::string name_;
  Better better_;
  double goal_;
  bool oursFirst_ = true;
  std::vector<double> samples_;
};

// Every benchmark iteration is one pair. The iteration time (manual) is both batches
// together; the counters give each side's time per unit (kLower) or units per second
// (kHigher), and this run's median pair ratio.
void RunPairs(benchmark::State& state, Ratio& ratio, const std::function<Batch()>& ours,
              const std::function<Batch()>& peer);

// Median of the values (the mean of the middle two for an even count); 0 when empty.
double Median(std::vector<double> values);

// One line per ratio that has pairs, in the order the ratios were made.
void PrintRatios();

}  // namespace zelk::bench
