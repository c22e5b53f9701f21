/*
 * Checks the percentile ranks on small samples worked out by hand, and the printed form.
 */
#include "tools/latency.h"

#include <gtest/gtest.h>

namespace zelk::host_tool {
namespace {

TEST(Latency, PercentilesAreNearestRanks) {
  std::vector<double> hundred;
  for (int i = 100; i >= 1; --i) hundred.push_back(i);  // any order
  struct Case {
    std::vector<double> values;
    double min, p50, p90, p99, p999, max;
  };
  // For {5, 1, 3}, p50 has rank ceil(1.5) = 2, the 3, and p90 has rank ceil(2.7) = 3, the 5.
  const Case cases[] = {
      {hundred, 1, 50, 90, 99, 100, 100},
      {{7}, 7, 7, 7, 7, 7, 7},
      {{5, 1, 3}, 1, 3, 5, 5, 5, 5},
      {{2, 1}, 1, 1, 2, 2, 2, 2},
  };
  for (const Case& c : cases) {
    LatencySummary s = SummarizeLatencies(c.values);
    EXPECT_EQ(s.count, c.values.size());
    EXPECT_EQ(s.min, c.min);
    EXPECT_EQ(s.p50, c.p50);
    EXPECT_EQ(s.p90, c.p90);
    EXPECT_EQ(s.p99, c.p99);
    EXPECT_EQ(s.p999, c.p999);
    EXPECT_EQ(s.max, c.max);
  }
  std::vector<double> thousand;
  for (int i = 1; i <= 1000; ++i) thousand.push_back(i);
  EXPECT_EQ(Percentile(thousand, 99.9), 999);
  EXPECT_EQ(SummarizeLatencies({}).count, 0u);
}

// With two values p50 has rank 1, the smaller, and p90 has rank ceil(1.8) = 2, the larger.
TEST(Latency, FormatsTwoDecimals) {
  EXPECT_EQ(FormatLatencies(SummarizeLatencies({0.123, 30001.2})),
            "min 0.12  p50 0.12  p90 30001.20  p99 30001.20  p99.9 30001.20  max 30001.20");
}

}  // namespace
}  // namespace zelk::host_tool
