/*
 * Sorts a run's latencies once, reads the extremes and nearest-rank percentiles from that order,
 * and formats them on one line without the count.
 */
#include "tools/latency.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zelk::host_tool {

double Percentile(const std::vector<double>& sorted, double p) {
  // Less a hair, so that 99.9 % of 1000, which is not exact in binary, is rank 999.
  double rank = std::ceil(p / 100 * static_cast<double>(sorted.size()) - 1e-9);
  // Ranks start at 1: for three values, p50 gives ceil(1.5) = 2, index 1.
  size_t at = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
  return sorted[std::min(at, sorted.size() - 1)];
}

LatencySummary SummarizeLatencies(std::vector<double> values) {
  LatencySummary s;
  s.count = values.size();
  // Percentile needs a value, so an empty run returns here, all zeros.
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  s.min = values.front();
  s.max = values.back();
  s.p50 = Percentile(values, 50);
  s.p90 = Percentile(values, 90);
  s.p99 = Percentile(values, 99);
  s.p999 = Percentile(values, 99.9);
  return s;
}

std::string FormatLatencies(const LatencySummary& s) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "min %.2f  p50 %.2f  p90 %.2f  p99 %.2f  p99.9 %.2f  max %.2f",
                s.min, s.p50, s.p90, s.p99, s.p999, s.max);
  return buf;
}

}  // namespace zelk::host_tool
