// The asynchronous path end to end through the exports, against the counter stand-in: requests
// submitted with UnAsynEntryEx from 1, 4 or 16 threads while the benchmark's own thread polls
// ExecThreadFuncEx, as a front host does. Each benchmark is repeated; the figures at the end
// are the min / median / max of the repetitions.
// - instant: the counter answers at once. At most 512 requests are on their way at a time (a
//   host keeps a window; without one the latency would be that of a queue growing for as long
//   as the run lasts): requests/s and the latency p50 / p99 / p99.9 from the UnAsynEntryEx of
//   a request to the ExecThreadFuncEx that delivers its answer. Goals: 100 000 requests/s,
//   p99 within 5 ms. Also the reply thread's CPU time per answer. Beside it, in the same
//   repetition, the stand-in alone: the very gateway calls the library makes per request
//   (checked call by call against the stand-in's counts), made directly from as many threads,
//   each making a request's calls one after the other. The stand-in locks only the shard of
//   sessions a call's session lies in, so calls on different sessions seldom wait for each
//   other; this is what the same calls from that many threads get through it (the library's
//   run adds its reply thread as one more caller); the ratio says how much of it the library
//   reaches.
// - outstanding: 10 000 requests on their way at once, the counter answering each 50 ms after
//   Fix_AsyncRun: requests/s and the CPU time per delivered answer of the library's reply
//   thread (its busiest thread: the other one, the log writer, has nothing to write) and of
//   all the library's threads together, read from /proc/self/task/<tid>/schedstat.
// - memory: 1 000 000 requests in one process, the heap in use (mallinfo2: every arena and
//   the mapped chunks) after every 100 000; flat when the last figure is the first.
// The library logs nothing (logLevel=-1) and the stand-in keeps no journal, so the figures
// are those of the path. Every run's latencies go to async_latency.tsv (or the file given as
// --latency_out=PATH) as quantiles, which latency_svg draws (scripts/bench.sh does both).
// Run it from anywhere: it copies its mapping file and scenario (bench/fixtures) beside itself.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/gateway_calls.h"
#include "pack/unpack.h"
#include "sim/r9sdk/message_builder.h"
#include "testing/files.h"
#include "testing/front_machine.h"
#include "testing/request_pack.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using zelk::testkit::Fields;
using zelk::testkit::FrontMachine;

constexpr int kInstantFunc = 301;  // counter function 700001, answered at once
constexpr int kDelayedFunc = 302;  // 700002, answered 50 ms after Fix_AsyncRun
constexpr int kInstantWindow = 512;
constexpr int kOutstanding = 10000;
constexpr int64_t kInstantRequests = 50000;
constexpr int64_t kOutstandingRequests = 100000;
constexpr int64_t kMemoryRequests = 1000000;
constexpr int64_t kMemoryEvery = 100000;
// A run that delivers nothing for this long has lost requests.
constexpr auto kStall = std::chrono::seconds(40);

const Fields kOrder = {{"fund_account", "100001"},
                       {"password", "123456"},
                       {"branch_no", "0101"},
                       {"exchange_type", "1"},
                       {"stock_account", "A123456789"},
                       {"stock_code", "600000"},
                       {"entrust_bs", "1"},
                       {"entrust_amount", "500"},
                       {"entrust_price", "10.25"},
                       {"entrust_prop", "0"},
                       {"batch_no", "7"},
                       {"remark", "bench"},
                       {"vc_entrust_ip", "10.0.0.8"},
                       {"vc_entrust_station", "00AABBCCDDEE"}};

std::string Fixture(const std::string& name) {
  return zelk::testkit::ReadFileBytes(std::string(ZELK_BENCH_FIXTURES) + name);
}

// The stand-in's entry points the ceiling calls, resolved by name like the library does.
// The process's threads by id.
std::set<int> ThreadIds() {
  std::set<int> ids;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/self/task", ec))
    ids.insert(std::atoi(e.path().filename().c_str()));
  return ids;
}

// CPU time the thread has run, in nanoseconds (the first figure of proc(5)'s schedstat).
int64_t ThreadCpuNs(int tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
  long long ns = 0;
  in >> ns;
  return ns;
}

// CPU time of the library's threads over a call: the busiest one's (the reply thread's) and
// all of theirs, in nanoseconds.
struct LibraryCpu {
  int64_t busiest = 0, all = 0;
};

template <typename Call>
LibraryCpu MeasureLibraryCpu(const std::vector<int>& tids, Call call) {
  std::vector<int64_t> before;
  for (int tid : tids) before.push_back(ThreadCpuNs(tid));
  call();
  LibraryCpu cpu;
  for (size_t i = 0; i < tids.size(); ++i) {
    const int64_t used = ThreadCpuNs(tids[i]) - before[i];
    cpu.busiest = std::max(cpu.busiest, used);
    cpu.all += used;
  }
  return cpu;
}

double HeapInUseMb() {
  struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

struct RunResult {
  double seconds = 0;
  int64_t delivered = 0;
  std::vector<double> latenciesUs;  // when asked for
  std::string problem;              // "" when every request was answered with ErrNo 0
};

class AsyncBench {
 public:
  void Start() {
    const std::string mapping = Fixture("async.KWFront");
    const std::string scenario = Fixture("async.scenario");
    if (mapping.empty() || scenario.empty())
      throw std::runtime_error(std::string("fixtures missing in ") + ZELK_BENCH_FIXTURES);
    m_.SetMapping(mapping);
    m_.SetSettings("[log]\nlogLevel=-1\n");
    m_.SetScenario(scenario);
    m_.ClearLogs();
    const std::set<int> before = ThreadIds();
    if (!m_.Load()) throw std::runtime_error("the library did not load");
    conn_ = m_.AddConnect();
    submit_ = m_.Exports().UnAsynEntryEx;
    poll_ = m_.Exports().ExecThreadFuncEx;
    if (!submit_ || !poll_)
      throw std::runtime_error("the library lacks UnAsynEntryEx or ExecThreadFuncEx");
    message_ = zelk::r9sdk::RequestMessage(zelk::testkit::MakeRequest(kOrder), 1).Build();
    answer_ = static_cast<char*>(std::malloc(static_cast<size_t>(capacity_)));
    CheckAnswer(kInstantFunc);
    CheckAnswer(kDelayedFunc);
    // The same file again: the loader hands back the instance the library uses.
    if (!sim_.Open(m_.Folder() + zelk::testkit::GatewayStandInFileName()))
      throw std::runtime_error("cannot open the stand-in");
    zelk::bench::ResolveGatewayCalls(sim_, gw_);
    handle_ = gw_.Fix_Connect("127.0.0.1@9100/tcp", "", "", 30);
    if (handle_ == 0) throw std::runtime_error("ceiling: Fix_Connect failed");
    token_ = zelk::bench::GatewayLogin(gw_, handle_, "ceiling");
    CheckSameGatewayCalls();
    // The library's threads (the reply thread and the log writer) run by now.
    for (int tid : ThreadIds())
      if (!before.count(tid)) libraryThreads_.push_back(tid);
  }

  void Stop() {
    std::free(answer_);
    answer_ = nullptr;
    sim_.Close();
    m_.Unload();
    m_.ClearLogs();
  }

  const std::vector<int>& LibraryThreads() const { return libraryThreads_; }

  // total requests of func from `threads` submitting threads, at most window of them on
  // their way; this thread polls. every > 0: onEvery(delivered) after every that many.
  RunResult Run(int func, int64_t total, int threads, int window, bool keepLatencies,
                int64_t every = 0, const std::function<void(int64_t)>& onEvery = nullptr) {
    // Each submitting thread has window / threads slots of its own, each holding the request
    // message; a slot is busy from its submission until its answer is delivered. The two
    // sides share no lock of their own (a lock here would be the harness's cost, not the
    // path's): a slot's flag hands it back, and the library's hand-over of the request
    // orders the write of its submission time before the read.
    const int perThread = std::max(1, window / threads);
    const size_t slotCount = static_cast<size_t>(perThread) * static_cast<size_t>(threads);
    const size_t slotSize = (message_.size() + 63) / 64 * 64;
    std::vector<char> slots(slotSize * slotCount);
    for (size_t s = 0; s < slotCount; ++s)
      std::memcpy(&slots[slotSize * s], message_.data(), message_.size());
    std::vector<std::atomic<bool>> busy(slotCount);
    std::vector<Clock::time_point> sentAt(slotCount);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> next{0}, refused{0};
    std::mutex problemMu;
    std::string problem;
    auto note = [&](const std::string& what) {
      std::lock_guard<std::mutex> lock(problemMu);
      if (problem.empty()) problem = what;
    };

    RunResult result;
    if (keepLatencies) result.latenciesUs.reserve(static_cast<size_t>(total));
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> submitters;
    for (int t = 0; t < threads; ++t) {
      submitters.emplace_back([&, t] {
        const size_t first = static_cast<size_t>(t) * static_cast<size_t>(perThread);
        size_t cursor = 0;
        for (int64_t k = next++; k < total; k = next++) {
          size_t slot = slotCount;
          while (slot == slotCount) {
            for (size_t i = 0; i < static_cast<size_t>(perThread); ++i) {
              const size_t s = first + (cursor + i) % static_cast<size_t>(perThread);
              if (!busy[s].load(std::memory_order_acquire)) {
                slot = s;
                cursor = (cursor + i + 1) % static_cast<size_t>(perThread);
                break;
              }
            }
            if (slot == slotCount) {
              if (stop.load()) return;
              std::this_thread::yield();
            }
          }
          busy[slot].store(true, std::memory_order_relaxed);
          char errText[256] = {};
          char* errBuf = errText;
          int r = -1;
          sentAt[slot] = Clock::now();
          try {
            r = submit_(conn_, func, &slots[slotSize * slot], static_cast<int>(message_.size()),
                        &errBuf, 0, 0);
          } catch (const std::exception& e) {
            std::snprintf(errText, sizeof errText, "raised: %s", e.what());
          }
          if (r != 0) {
            note("UnAsynEntryEx " + std::to_string(r) + ": " + errText);
            busy[slot].store(false, std::memory_order_release);
            ++refused;
          }
        }
      });
    }

    Clock::time_point lastDelivery = start;
    while (result.delivered + refused.load() < total) {
      void* reqData = nullptr;
      int reqDataLen = 0, errNo = 0, size = capacity_, pending = 0;
      int r = 1;
      try {
        r = poll_(0, &reqData, &answer_, &reqDataLen, &errNo, &size, &pending);
      } catch (const std::exception& e) {
        note(std::string("ExecThreadFuncEx raised: ") + e.what());
        break;
      }
      const Clock::time_point now = Clock::now();
      if (r != 0) {
        if (now - lastDelivery > kStall) {
          note("no answer for " + std::to_string(total - result.delivered - refused.load()) +
               " requests");
          break;
        }
        std::this_thread::yield();
        continue;
      }
      capacity_ = std::max(capacity_, size);
      answerLen_ = size;
      lastDelivery = now;
      const auto offset = static_cast<size_t>(static_cast<char*>(reqData) - slots.data());
      const size_t slot = offset / slotSize;
      if (offset % slotSize != 0 || slot >= slotCount) {
        note("ExecThreadFuncEx handed back a request address that was never given");
        break;
      }
      if (keepLatencies)
        result.latenciesUs.push_back(
            std::chrono::duration<double, std::micro>(now - sentAt[slot]).count());
      if (errNo != 0) note("ErrNo " + std::to_string(errNo));
      busy[slot].store(false, std::memory_order_release);
      ++result.delivered;
      if (every > 0 && result.delivered % every == 0) onEvery(result.delivered);
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    stop.store(true);
    for (std::thread& t : submitters) t.join();
    result.problem = problem;
    return result;
  }

  // The gateway calls the library makes for one request of 700001, made directly on the
  // stand-in by the calling thread: the submission's, then the reply's. False when the
  // counter did not answer.
  bool CeilingRequest() const {
    const zelk::bench::GatewayCalls& g = gw_;
    const uint32_t s = g.Fix_AllocateSession(handle_);
    g.Fix_SetWTFS(s, "32");
    g.Fix_SetFBDM(s, "9999");
    g.Fix_SetDestFBDM(s, "1001");
    g.Fix_SetNode(s, "IP:10.0.0.8,MAC:00AABBCCDDEE");
    g.Fix_CreateReq(s, 700001);
    g.Fix_SetString(s, 605, "900001");
    g.Fix_SetString(s, 716, "100001");
    char password[64] = "123456";
    g.Fix_Encode(password);
    g.Fix_SetString(s, 598, password);
    g.Fix_SetString(s, 9101, "SH");
    g.Fix_SetString(s, 9102, "A123456789");
    g.Fix_SetString(s, 9103, "600000");
    g.Fix_SetLong(s, 9104, 1);
    g.Fix_SetLong(s, 9105, 500);
    g.Fix_SetDouble(s, 9106, 10.25);
    g.Fix_SetLong(s, 9107, 0);
    g.Fix_SetLong(s, 9108, 7);
    g.Fix_SetString(s, 9109, "bench");
    g.Fix_SetToken(s, token_.c_str());
    bool ok = false;
    if (g.Fix_AsyncRun(s) && g.Fix_IsReplyed(s, 0) && g.Fix_GetCode(s) >= 0) {
      const int rows = g.Fix_GetCount(s);
      char buf[1024];
      for (int row = 0; row < rows; ++row) {
        benchmark::DoNotOptimize(g.Fix_GetLong(s, 9130, row));
        benchmark::DoNotOptimize(g.Fix_GetLong(s, 9108, row));
        benchmark::DoNotOptimize(g.Fix_GetItem(s, 9131, buf, 1024, row));
      }
      ok = rows == 1;
    }
    g.Fix_ReleaseSession(s);
    return ok;
  }

  // total ceiling requests from `threads` threads; the seconds they took, or -1 when one
  // was not answered.
  double RunCeiling(int64_t total, int threads) const {
    std::atomic<int64_t> next{0};
    std::atomic<bool> failed{false};
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
      workers.emplace_back([&] {
        for (int64_t k = next++; k < total; k = next++)
          if (!CeilingRequest()) failed = true;
      });
    for (std::thread& w : workers) w.join();
    return failed ? -1 : std::chrono::duration<double>(Clock::now() - start).count();
  }

 private:
  // The ceiling is only a ceiling of the library's calls when it makes exactly those.
  void CheckSameGatewayCalls() {
    gw_.FixSim_ClearJournal();
    RunResult r = Run(kInstantFunc, 1, 1, 1, false);
    const auto library = zelk::bench::GatewayCallCounts(gw_);
    gw_.FixSim_ClearJournal();
    const bool answered = CeilingRequest();
    const auto ceiling = zelk::bench::GatewayCallCounts(gw_);
    if (!r.problem.empty() || !answered)
      throw std::runtime_error("ceiling check: a request was not answered");
    std::string differ;
    for (const auto& [name, n] : library)
      if (ceiling.at(name) != n)
        differ += " " + name + " " + std::to_string(n) + "/" + std::to_string(ceiling.at(name));
    if (!differ.empty())
      throw std::runtime_error(
          "the ceiling does not make the library's gateway calls (library/"
          "ceiling):" +
          differ);
  }

  // One request, answered with the stand-in's row, before anything is timed.
  void CheckAnswer(int func) {
    RunResult r = Run(func, 1, 1, 1, false);
    if (!r.problem.empty())
      throw std::runtime_error("request " + std::to_string(func) + ": " + r.problem);
    zelk::TUnpack u(true);
    std::vector<char> copy(answer_, answer_ + answerLen_);
    u.Open(copy.data(), static_cast<int32_t>(copy.size()));
    zelk::TUnpackSection& s = u.Section(0);
    s.First();
    if (s.Rows() != 1 || s.FindField("entrust_no").AsString() != "80001")
      throw std::runtime_error("request " + std::to_string(func) + ": not the stand-in's answer");
  }

  FrontMachine m_;
  zelk::platform::DynLib sim_;
  zelk::bench::GatewayCalls gw_{};
  uint32_t handle_ = 0;
  std::string token_;
  int conn_ = -1;
  UnAsynEntryExFn submit_ = nullptr;
  ExecThreadFuncExFn poll_ = nullptr;
  std::string message_;
  char* answer_ = nullptr;  // the polling thread's buffer, grown by the library
  int capacity_ = 4096;
  int answerLen_ = 0;  // of the last answer
  std::vector<int> libraryThreads_;
};

AsyncBench& TheBench() {
  static AsyncBench b;
  return b;
}

// Every run's latencies (us) under the name the picture gives them, in the order run.
std::vector<std::pair<std::string, std::vector<double>>>& AllLatencies() {
  static std::vector<std::pair<std::string, std::vector<double>>> all;
  return all;
}

std::vector<double>& Latencies(const std::string& name) {
  auto& all = AllLatencies();
  for (auto& [n, us] : all)
    if (n == name) return us;
  return all.emplace_back(name, std::vector<double>()).second;
}

double Percentile(std::vector<double>& v, double p) {
  const auto at = static_cast<size_t>(std::ceil(p / 100 * static_cast<double>(v.size()) - 1e-9));
  const size_t k = std::min(v.size() - 1, at == 0 ? 0 : at - 1);
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

void SetLatencyCounters(benchmark::State& state, std::vector<double> us) {
  if (us.empty()) return;
  state.counters["p50_ms"] = Percentile(us, 50) / 1000;
  state.counters["p99_ms"] = Percentile(us, 99) / 1000;
  state.counters["p99.9_ms"] = Percentile(us, 99.9) / 1000;
}

bool Failed(benchmark::State& state, const RunResult& r) {
  if (r.problem.empty()) return false;
  state.SkipWithError(r.problem.c_str());
  return true;
}

// The library's run and the ceiling's (the same gateway calls made directly, from as many
// threads) in one repetition, their order alternating, so that the ratio compares runs made
// side by side.
void BM_Instant(benchmark::State& state) {
  static int repetition = 0;
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const bool libraryFirst = repetition++ % 2 == 0;
    double ceiling = 0;
    if (!libraryFirst) ceiling = TheBench().RunCeiling(kInstantRequests, threads);
    RunResult r;
    const LibraryCpu cpu = MeasureLibraryCpu(TheBench().LibraryThreads(), [&] {
      r = TheBench().Run(kInstantFunc, kInstantRequests, threads, kInstantWindow, true);
    });
    if (libraryFirst) ceiling = TheBench().RunCeiling(kInstantRequests, threads);
    if (Failed(state, r)) break;
    if (ceiling <= 0) {
      state.SkipWithError("the stand-in did not answer a ceiling request");
      break;
    }
    state.SetIterationTime(r.seconds);
    const double rate = static_cast<double>(r.delivered) / r.seconds;
    const double ceilingRate = static_cast<double>(kInstantRequests) / ceiling;
    state.counters["requests_per_s"] = rate;
    state.counters["stand_in_alone_per_s"] = ceilingRate;
    state.counters["of_stand_in"] = rate / ceilingRate;
    state.counters["reply_cpu_us"] =
        static_cast<double>(cpu.busiest) / 1000 / static_cast<double>(r.delivered);
    std::vector<double>& all =
        Latencies("instant, " + std::to_string(threads) + (threads == 1 ? " thread" : " threads"));
    all.insert(all.end(), r.latenciesUs.begin(), r.latenciesUs.end());
    SetLatencyCounters(state, std::move(r.latenciesUs));
  }
}

void BM_Outstanding(benchmark::State& state) {
  for (auto _ : state) {
    RunResult r;
    const LibraryCpu cpu = MeasureLibraryCpu(TheBench().LibraryThreads(), [&] {
      r = TheBench().Run(kDelayedFunc, kOutstandingRequests, 4, kOutstanding, true);
    });
    if (Failed(state, r)) break;
    state.SetIterationTime(r.seconds);
    const double n = static_cast<double>(r.delivered);
    state.counters["requests_per_s"] = n / r.seconds;
    state.counters["reply_cpu_us"] = static_cast<double>(cpu.busiest) / 1000 / n;
    state.counters["library_cpu_us"] = static_cast<double>(cpu.all) / 1000 / n;
    std::vector<double>& kept = Latencies("10 000 outstanding, 50 ms counter");
    kept.insert(kept.end(), r.latenciesUs.begin(), r.latenciesUs.end());
    SetLatencyCounters(state, std::move(r.latenciesUs));
  }
}

void BM_Memory(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> heap;
    RunResult r = TheBench().Run(kInstantFunc, kMemoryRequests, 4, kInstantWindow, false,
                                 kMemoryEvery, [&](int64_t) { heap.push_back(HeapInUseMb()); });
    if (Failed(state, r)) break;
    state.SetIterationTime(r.seconds);
    std::printf("heap in use (MB) after each 100 000 of 1 000 000 requests:");
    for (double mb : heap) std::printf(" %.1f", mb);
    std::printf("\n");
    state.counters["requests_per_s"] = static_cast<double>(r.delivered) / r.seconds;
    state.counters["heap_first_mb"] = heap.front();
    state.counters["heap_last_mb"] = heap.back();
    state.counters["heap_max_mb"] = *std::max_element(heap.begin(), heap.end());
    // From the first sample (the path warmed up) to the last.
    state.counters["growth_kb"] = (heap.back() - heap.front()) * 1024;
  }
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

BENCHMARK(BM_Instant)
    ->Name("instant")
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Iterations(1)
    ->Repetitions(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);
BENCHMARK(BM_Outstanding)
    ->Name("outstanding_10000")
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);
BENCHMARK(BM_Memory)
    ->Name("memory_1000000")
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);

// Keeps the min, median and max of every benchmark's counters for the figures at the end.
class FigureReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Aggregate) continue;
      for (const auto& [name, counter] : r.counters)
        figures_[r.run_name.function_name + "/" + r.run_name.args][name][r.aggregate_name] =
            counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintFigure(const std::string& run, const std::string& counter, const char* label,
                   const char* goal) const {
    auto r = figures_.find(run);
    if (r == figures_.end() || !r->second.count(counter)) {
      std::printf("  %-34s %-16s (no figure: the run failed)\n", run.c_str(), label);
      return;
    }
    const auto& a = r->second.at(counter);
    auto get = [&](const char* k) { return a.count(k) ? a.at(k) : NAN; };
    std::printf("  %-34s %-16s %12.3f %12.3f %12.3f   %s\n", run.c_str(), label, get("min"),
                get("median"), get("max"), goal);
  }

 private:
  std::map<std::string, std::map<std::string, std::map<std::string, double>>> figures_;
};

// Each run's latencies as quantiles for latency_svg: "run<TAB>quantile<TAB>ms" lines, the
// quantiles spread evenly over the "nines" (0, 0.9, 0.99, ... 0.9999) with 0.5, 0.99 and
// 0.999 among them, then the maximum (quantile 1).
void WriteLatencyQuantiles(const std::string& path) {
  std::set<double> quantiles = {0.5, 0.99, 0.999, 1};
  for (int i = 0; i <= 200; ++i) quantiles.insert(1 - std::pow(10.0, -4.0 * i / 200));
  std::ofstream out(path);
  out << "# run\tquantile\tlatency_ms (async_bench)\n";
  out.precision(9);
  for (auto& [name, us] : AllLatencies()) {
    if (us.empty()) continue;
    std::sort(us.begin(), us.end());
    for (double q : quantiles) {
      const auto at = static_cast<size_t>(std::ceil(q * static_cast<double>(us.size()) - 1e-9));
      out << name << "\t" << q << "\t" << us[std::min(us.size() - 1, at == 0 ? 0 : at - 1)] / 1000
          << "\n";
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string latencyOut = "async_latency.tsv";
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--latency_out=", 0) == 0)
      latencyOut = a.substr(14);
    else
      args.push_back(argv[i]);
  }
  char aggregates[] = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, aggregates);
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::remove(latencyOut.c_str());  // a failed run leaves none behind to be drawn again
  try {
    TheBench().Start();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "async_bench: %s\n", e.what());
    return 1;
  }
  std::printf("library threads: %zu (the reply thread and the log writer)\n",
              TheBench().LibraryThreads().size());
  FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  TheBench().Stop();

  std::printf("\nfigures over the repetitions:%46s %12s %12s   goal\n", "min", "median", "max");
  for (const char* t : {"1", "4", "16"}) {
    const std::string run = std::string("instant/threads:") + t;
    reporter.PrintFigure(run, "requests_per_s", "requests/s", ">= 100000");
    reporter.PrintFigure(run, "stand_in_alone_per_s", "stand-in alone/s", "");
    reporter.PrintFigure(run, "of_stand_in", "library/stand-in", "");
    reporter.PrintFigure(run, "reply_cpu_us", "reply us/answer", "");
    reporter.PrintFigure(run, "p50_ms", "p50 ms", "");
    reporter.PrintFigure(run, "p99_ms", "p99 ms", "<= 5");
    reporter.PrintFigure(run, "p99.9_ms", "p99.9 ms", "");
  }
  reporter.PrintFigure("outstanding_10000/", "requests_per_s", "requests/s", "");
  reporter.PrintFigure("outstanding_10000/", "reply_cpu_us", "reply us/answer", "");
  reporter.PrintFigure("outstanding_10000/", "library_cpu_us", "library us/answer", "");
  reporter.PrintFigure("outstanding_10000/", "p50_ms", "p50 ms", "");
  reporter.PrintFigure("outstanding_10000/", "p99_ms", "p99 ms", "");
  reporter.PrintFigure("memory_1000000/", "heap_first_mb", "heap MB @100k", "");
  reporter.PrintFigure("memory_1000000/", "heap_last_mb", "heap MB @1M", "");
  reporter.PrintFigure("memory_1000000/", "growth_kb", "growth KB", "flat");
  WriteLatencyQuantiles(latencyOut);
  std::printf("latency quantiles: %s\n", latencyOut.c_str());
  return 0;
}
