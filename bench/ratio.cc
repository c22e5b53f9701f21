/*
 * Collects the time or throughput ratios of paired batches and prints a summary of them. Ratio
 * objects enter themselves in a process-wide list when constructed. RunPairs then feeds one ratio
 * per benchmark iteration through Pair and Add, and PrintRatios walks the list. Samples pile up
 * over all runs of a benchmark, so the summary covers more than one run's counter.
 */
#include "bench/ratio.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace zelk::bench {

namespace {

std::vector<Ratio*>& AllRatios() {
  // A function-local static is built on first use, so Ratio globals in other source files can
  // register during static initialization in whatever order it happens.
  static std::vector<Ratio*> all;
  return all;
}

}  // namespace

Ratio::Ratio(std::string name, Better better, double goal)
    : name_(std::move(name)), better_(better), goal_(goal) {
  for (const Ratio* r : AllRatios())
    if (r->name_ == name_) throw std::logic_error("two ratios named " + name_);
  AllRatios().push_back(this);
}

double Ratio::Add(const Batch& ours, const Batch& peer) {
  const double oursPerUnit = ours.Seconds / ours.Units;
  const double peerPerUnit = peer.Seconds / peer.Units;
  // Ours 2 s for 4 units and peer 3 s for 3 units give 0.5 and 1 s per unit: 0.5 for kLower, 2 for
  // kHigher.
  const double r =
      better_ == Better::kLower ? oursPerUnit / peerPerUnit : peerPerUnit / oursPerUnit;
  samples_.push_back(r);
  return r;
}

double Ratio::Pair(const std::function<Batch()>& ours, const std::function<Batch()>& peer) {
  Batch o, p;
  if (oursFirst_) {
    o = ours();
    p = peer();
  } else {
    p = peer();
    o = ours();
  }
  oursFirst_ = !oursFirst_;
  return Add(o, p);
}

void RunPairs(benchmark::State& state, Ratio& ratio, const std::function<Batch()>& ours,
              const std::function<Batch()>& peer) {
  std::vector<double> pairs;
  double oursSeconds = 0, oursUnits = 0, peerSeconds = 0, peerUnits = 0;
  for (auto _ : state) {
    Batch o, p;
    // Each lambda stores its batch in o or p as well as returning it, because Pair hands back only
    // the ratio.
    pairs.push_back(ratio.Pair([&] { return o = ours(); }, [&] { return p = peer(); }));
    oursSeconds += o.Seconds;
    oursUnits += o.Units;
    peerSeconds += p.Seconds;
    peerUnits += p.Units;
    state.SetIterationTime(o.Seconds + p.Seconds);
  }
  if (pairs.empty() || oursUnits <= 0 || peerUnits <= 0) return;
  if (ratio.Direction() == Better::kLower) {
    state.counters["ours_ns"] = oursSeconds / oursUnits * 1e9;
    state.counters["peer_ns"] = peerSeconds / peerUnits * 1e9;
  } else {
    state.counters["ours_per_s"] = oursUnits / oursSeconds;
    state.counters["peer_per_s"] = peerUnits / peerSeconds;
  }
  state.counters["ratio"] = Median(pairs);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  // Sorted 1, 2, 4, 8 gives (2 + 4) / 2 = 3.
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void PrintRatios() {
  for (const Ratio* r : AllRatios()) {
    const std::vector<double>& s = r->Samples();
    if (s.empty()) continue;
    const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
    std::printf("ratio %s %.3f %.3f %.3f %s%.2f\n", r->Name().c_str(), Median(s), *lo, *hi,
                r->Direction() == Better::kLower ? "<=" : ">=", r->Goal());
  }
  std::fflush(stdout);
}

}  // namespace zelk::bench
