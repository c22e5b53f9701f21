// Latencies of a run summarised for a person: the count, the extremes and the percentiles
// p50, p90, p99 and p99.9 by nearest rank.
// Thread-safety: pure functions.
//
//   LatencySummary s = SummarizeLatencies(latenciesMs);
//   std::cout << "latency ms: " << FormatLatencies(s) << "\n";
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zelk::host_tool {

struct LatencySummary {
  size_t count = 0;
  double min = 0, p50 = 0, p90 = 0, p99 = 0, p999 = 0, max = 0;
};

// The smallest value with at least p percent of the values at or below it; sorted must be
// in ascending order and not empty.
double Percentile(const std::vector<double>& sorted, double p);

LatencySummary SummarizeLatencies(std::vector<double> values);

// "min 0.05  p50 0.21  p90 0.50  p99 1.20  p99.9 3.00  max 3.10", two decimals each.
std::string FormatLatencies(const LatencySummary& s);

}  // namespace zelk::host_tool
