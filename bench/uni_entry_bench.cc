// UniEntry against the counter stand-in, beside a baseline that makes the same gateway calls
// directly on the same stand-in: an order entry (12 counter request fields, one answer row) and
// a query (100 answer rows of 20 columns). The library logs everything, as it does by default.
// Each pair runs a batch of library requests and a batch of baseline requests back to back, and
// the ratio lines give library time ÷ baseline time (uni_order, uni_query). uni_threads8 is the
// throughput of 8 host threads calling UniEntry at once ÷ that of one thread, on a counter
// function that answers after 2 ms.
// Run it from anywhere: it copies its mapping file and scenario (bench/fixtures) beside itself
// and writes its logs there. For a profiler, "--profile=SIDE:KIND:N" makes N requests of one
// side (library or baseline) and kind (order or query) instead of the benchmarks:
//   valgrind --tool=callgrind --toggle-collect=UniEntry ./uni_entry_bench
//   --profile=library:order:2000
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/gateway_calls.h"
#include "bench/ratio.h"
#include "bench/runner.h"
#include "pack/unpack.h"
#include "platform/platform.h"
#include "testing/files.h"
#include "testing/front_machine.h"
#include "testing/host_library.h"
#include "testing/request_pack.h"

namespace {

namespace fs = std::filesystem;
using zelk::testkit::Fields;
using zelk::testkit::FrontMachine;

std::string Fixture(const std::string& name) {
  return zelk::testkit::ReadFileBytes(std::string(ZELK_BENCH_FIXTURES) + name);
}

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

const Fields kQuery = {{"fund_account", "100001"},
                       {"password", "123456"},
                       {"branch_no", "0101"},
                       {"position_str", "0"},
                       {"request_num", "100"},
                       {"vc_entrust_ip", "10.0.0.8"},
                       {"vc_entrust_station", "00AABBCCDDEE"}};

constexpr char kStation[] = "IP:10.0.0.8,MAC:00AABBCCDDEE";
// 302 is the order entry again, routed to a counter function that answers after 2 ms.
constexpr int kOrderFunc = 301, kQueryFunc = 401, kSlowOrderFunc = 302;
constexpr int kQueryRows = 100, kQueryCols = 20;
// Log lines a batch of requests may queue: well inside the writer's queue limit, so no line
// is ever dropped and every request pays for all of its logging.
constexpr int kLinesPerBatch = 40000;
constexpr int kThreads = 8;
constexpr int kSlowRequestsPerThread = 25;  // 50 ms of counter time for each thread

// The stand-in's entry points the baseline calls, resolved by name like the library does.
// What one host thread calls UniEntry with: its own copy of the request (parsing changes it
// in place, so every call gets a fresh copy, as from a host) and its own answer buffer.
class Caller {
 public:
  Caller(UniEntryFn uniEntry, int conn)
      : uniEntry_(uniEntry),
        conn_(conn),
        ansCapacity_(256 * 1024),
        ansBuf_(static_cast<char*>(std::malloc(static_cast<size_t>(ansCapacity_)))) {}
  ~Caller() { std::free(ansBuf_); }
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

  // False when the request did not answer with result 0.
  bool Call(int func, const std::string& request) {
    scratch_.assign(request.begin(), request.end());
    int32_t size = ansCapacity_, len = 0;
    const int r = uniEntry_(func, conn_, scratch_.data(), static_cast<int>(scratch_.size()),
                            &ansBuf_, &size, &len, 0);
    ansCapacity_ = size;
    lastAnswerLen_ = len;
    return r == 0;
  }
  std::string LastAnswer() const {
    return std::string(ansBuf_, static_cast<size_t>(lastAnswerLen_));
  }

 private:
  UniEntryFn uniEntry_;
  int conn_;
  int32_t ansCapacity_;
  char* ansBuf_;
  int32_t lastAnswerLen_ = 0;
  std::vector<char> scratch_;
};

class Bench {
 public:
  void Start() {
    const std::string mapping = Fixture("uni_entry.KWFront");
    const std::string scenario = Fixture("uni_entry.scenario");
    if (mapping.empty() || scenario.empty())
      throw std::runtime_error(std::string("fixtures missing in ") + ZELK_BENCH_FIXTURES);
    m_.SetMapping(mapping);
    m_.SetSettings("");
    m_.SetScenario(scenario);
    m_.ClearLogs();
    if (!m_.Load()) throw std::runtime_error("the library did not load");
    conn_ = m_.AddConnect();
    uniEntry_ = m_.Exports().UniEntry;
    if (!uniEntry_) throw std::runtime_error("missing entry point UniEntry");
    // The same file again: the loader hands back the instance the front machine loaded.
    if (!sim_.Open(m_.Folder() + zelk::testkit::GatewayStandInFileName()))
      throw std::runtime_error("cannot open the stand-in");
    zelk::bench::ResolveGatewayCalls(sim_, gw_);

    orderRequest_ = zelk::testkit::MakeRequest(kOrder);
    queryRequest_ = zelk::testkit::MakeRequest(kQuery);
    main_ = std::make_unique<Caller>(uniEntry_, conn_);

    handle_ = gw_.Fix_Connect("127.0.0.1@9100/tcp", "", "", 30);
    if (handle_ == 0) throw std::runtime_error("baseline: Fix_Connect failed");
    token_ = zelk::bench::GatewayLogin(gw_, handle_, "baseline");
    CheckAnswers();
    CheckSameGatewayCalls(kOrderFunc);
    CheckSameGatewayCalls(kQueryFunc);
    MeasureLogLines();
  }

  void Stop() {
    main_.reset();
    sim_.Close();
    m_.Unload();
    WaitForLogWriter();
    m_.ClearLogs();
  }

  // One request through the library on the benchmark's thread; false when it did not answer
  // with result 0.
  bool Library(int func) { return main_->Call(func, Request(func)); }

  const std::string& Request(int func) const {
    return func == kQueryFunc ? queryRequest_ : orderRequest_;
  }

  // threads host threads, each making requests calls of func at once; the seconds from their
  // start until the last one is done. False in ok when a request failed.
  double Concurrent(int func, int threads, int requests, bool& ok) {
    std::vector<std::unique_ptr<Caller>> callers;
    for (int i = 0; i < threads; ++i) callers.push_back(std::make_unique<Caller>(uniEntry_, conn_));
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<bool> failed{false};
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
      pool.emplace_back([&, i] {
        ready.fetch_add(1);
        while (!go.load()) std::this_thread::yield();
        for (int n = 0; n < requests; ++n)
          if (!callers[static_cast<size_t>(i)]->Call(func, Request(func))) failed.store(true);
      });
    while (ready.load() < threads) std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    go.store(true);
    for (std::thread& t : pool) t.join();
    ok = !failed.load();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  // The same gateway calls without the library; false when the counter did not answer.
  bool Baseline(int func) {
    const zelk::bench::GatewayCalls& g = gw_;
    const uint32_t s = g.Fix_AllocateSession(handle_);
    g.Fix_SetWTFS(s, "32");
    g.Fix_SetFBDM(s, "0101");
    g.Fix_SetDestFBDM(s, "0101");
    g.Fix_SetNode(s, kStation);
    char password[64] = "123456";
    bool ok = false;
    if (func == kOrderFunc) {
      g.Fix_CreateReq(s, 700001);
      g.Fix_SetString(s, 605, "900001");
      g.Fix_SetString(s, 716, "100001");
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
      if (g.Fix_Run(s) && g.Fix_GetCode(s) >= 0) {
        const int rows = g.Fix_GetCount(s);
        char buf[1024];
        for (int row = 0; row < rows; ++row) {
          benchmark::DoNotOptimize(g.Fix_GetLong(s, 9130, row));
          benchmark::DoNotOptimize(g.Fix_GetLong(s, 9108, row));
          benchmark::DoNotOptimize(g.Fix_GetItem(s, 9131, buf, 1024, row));
        }
        ok = rows == 1;
      }
    } else {
      g.Fix_CreateReq(s, 700010);
      g.Fix_SetString(s, 605, "900001");
      g.Fix_SetString(s, 716, "100001");
      g.Fix_Encode(password);
      g.Fix_SetString(s, 598, password);
      g.Fix_SetString(s, 9120, "0");
      g.Fix_SetLong(s, 9121, 100);
      g.Fix_SetToken(s, token_.c_str());
      if (g.Fix_Run(s) && g.Fix_GetCode(s) >= 0) {
        const int rows = g.Fix_GetCount(s);
        char buf[1024];
        for (int row = 0; row < rows; ++row)
          for (int field = 1; field <= kQueryCols; ++field) {
            if (field % 5 == 0)
              benchmark::DoNotOptimize(g.Fix_GetLong(s, field, row));
            else
              benchmark::DoNotOptimize(g.Fix_GetItem(s, field, buf, 1024, row));
          }
        ok = rows == kQueryRows;
      }
    }
    g.Fix_ReleaseSession(s);
    return ok;
  }

  int RequestsBetweenDrains(int func) const {
    const double lines = LogLinesPerRequest(func);
    return lines > 0 ? static_cast<int>(kLinesPerBatch / lines) : 1000;
  }

  // Returns once the log writer has written every line queued so far: the files stop growing
  // for longer than the writer's 100 ms pause between two passes over its queue.
  void WaitForLogWriter() const {
    int64_t last = -1;
    for (int stable = 0; stable < 6;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      const int64_t now = LogBytes();
      stable = now == last ? stable + 1 : 0;
      last = now;
    }
  }

  double LogLinesPerRequest(int func) const {
    return func == kOrderFunc ? orderLines_ : queryLines_;
  }

 private:
  // Both paths answer what they should before anything is timed.
  void CheckAnswers() {
    struct Expect {
      int func, rows, cols;
    };
    for (const Expect& e : {Expect{kOrderFunc, 1, 4}, Expect{kQueryFunc, kQueryRows, kQueryCols}}) {
      if (!Library(e.func))
        throw std::runtime_error("library: request " + std::to_string(e.func) + " failed");
      std::string bytes = main_->LastAnswer();
      zelk::TUnpack u(true);
      u.Open(&bytes[0], static_cast<int32_t>(bytes.size()));
      if (u.Section(0).Rows() != e.rows || u.Section(0).Cols() != e.cols)
        throw std::runtime_error("library: request " + std::to_string(e.func) + " answered " +
                                 std::to_string(u.Section(0).Rows()) + " rows of " +
                                 std::to_string(u.Section(0).Cols()) + " columns");
      if (!Baseline(e.func))
        throw std::runtime_error("baseline: request " + std::to_string(e.func) + " failed");
    }
    if (!Library(kSlowOrderFunc))
      throw std::runtime_error("library: request " + std::to_string(kSlowOrderFunc) + " failed");
  }

  // The baseline is only a baseline when it makes exactly the library's gateway calls.
  void CheckSameGatewayCalls(int func) {
    gw_.FixSim_ClearJournal();
    Library(func);
    const auto library = zelk::bench::GatewayCallCounts(gw_);
    gw_.FixSim_ClearJournal();
    Baseline(func);
    const auto baseline = zelk::bench::GatewayCallCounts(gw_);
    for (const auto& [name, n] : library)
      if (baseline.at(name) != n)
        throw std::runtime_error("request " + std::to_string(func) + ": the library calls " + name +
                                 " " + std::to_string(n) + " times, the baseline " +
                                 std::to_string(baseline.at(name)));
  }

  int64_t LogBytes() const {
    int64_t total = 0;
    std::error_code ec;
    const fs::path root(m_.Folder() + "frontlogs");
    if (!fs::exists(root, ec)) return 0;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file(ec)) total += static_cast<int64_t>(it->file_size(ec));
    return total;
  }

  int64_t LogLines() {
    int64_t n = 0;
    for (char c : m_.LogText(0))
      if (c == '\n') ++n;
    return n;
  }

  // Lines one request writes, to size the batches between two drains of the log queue.
  void MeasureLogLines() {
    constexpr int kProbe = 20;
    for (int func : {kOrderFunc, kQueryFunc}) {
      WaitForLogWriter();
      const int64_t before = LogLines();
      for (int i = 0; i < kProbe; ++i) Library(func);
      WaitForLogWriter();
      (func == kOrderFunc ? orderLines_ : queryLines_) =
          static_cast<double>(LogLines() - before) / kProbe;
    }
  }

  FrontMachine m_;
  zelk::platform::DynLib sim_;
  UniEntryFn uniEntry_ = nullptr;
  zelk::bench::GatewayCalls gw_{};
  int conn_ = -1;
  uint32_t handle_ = 0;
  std::string token_;
  std::string orderRequest_, queryRequest_;
  std::unique_ptr<Caller> main_;
  double orderLines_ = 0, queryLines_ = 0;
};

Bench& TheBench() {
  static Bench b;
  return b;
}

zelk::bench::Ratio g_order("uni_order", zelk::bench::Better::kLower, 1.5);
zelk::bench::Ratio g_query("uni_query", zelk::bench::Better::kLower, 1.3);
zelk::bench::Ratio g_threads("uni_threads8", zelk::bench::Better::kHigher, 6);

// One pair: rounds of a few library requests and as many baseline requests, which side goes
// first alternating from round to round, each side's time summed over the rounds. Sides
// interleaved this finely see the same machine: its speed drifts too much from run to run, and
// even within a few milliseconds, to compare requests run one batch after the other.
struct PairShape {
  int rounds;
  int perRound;
};
PairShape ShapeOf(int func) { return func == kOrderFunc ? PairShape{20, 10} : PairShape{10, 1}; }

void BM_Request(benchmark::State& state, int func) {
  using Clock = std::chrono::steady_clock;
  Bench& b = TheBench();
  const PairShape shape = ShapeOf(func);
  const int perPair = shape.rounds * shape.perRound;
  const int drainEvery = std::max(1, b.RequestsBetweenDrains(func) / perPair);
  zelk::bench::Ratio& ratio = func == kOrderFunc ? g_order : g_query;
  b.WaitForLogWriter();  // the lines of earlier runs are not this run's cost
  std::vector<double> pairs;
  double library = 0, baseline = 0;
  bool ok = true;
  for (auto _ : state) {
    if (pairs.size() % static_cast<size_t>(drainEvery) == 0) b.WaitForLogWriter();  // not timed
    double l = 0, g = 0;
    for (int round = 0; round < shape.rounds; ++round) {
      for (int turn = 0; turn < 2; ++turn) {
        const bool lib = (turn == 0) == (round % 2 == 0);
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < shape.perRound; ++i)
          ok = (lib ? b.Library(func) : b.Baseline(func)) && ok;
        (lib ? l : g) += std::chrono::duration<double>(Clock::now() - start).count();
      }
    }
    pairs.push_back(l / g);
    library += l;
    baseline += g;
    state.SetIterationTime(l + g);
  }
  if (!ok) {
    state.SkipWithError("a request did not answer as it should");
    return;
  }
  const double requests = static_cast<double>(pairs.size()) * perPair;
  if (requests <= 0) return;
  // One sample per repetition, so that the ratio line gives min, median and max of them.
  ratio.Add({library, requests}, {baseline, requests});
  state.counters["library_ns"] = library / requests * 1e9;
  state.counters["baseline_ns"] = baseline / requests * 1e9;
  state.counters["ratio"] = library / baseline;
  state.counters["pair_median"] = zelk::bench::Median(pairs);
}

// 8 host threads at once against one thread, all on the counter function that answers after
// 2 ms; each side makes kSlowRequestsPerThread requests per thread.
void BM_Threads(benchmark::State& state) {
  Bench& b = TheBench();
  bool ok = true;
  double manySeconds = 0, oneSeconds = 0, many = 0, one = 0;
  bool manyFirst = true;
  for (auto _ : state) {
    double pairSeconds = 0;
    for (int turn = 0; turn < 2; ++turn) {
      const int threads = (turn == 0) == manyFirst ? kThreads : 1;
      b.WaitForLogWriter();  // not timed
      bool sideOk = true;
      const double seconds = b.Concurrent(kSlowOrderFunc, threads, kSlowRequestsPerThread, sideOk);
      ok = ok && sideOk;
      (threads == 1 ? oneSeconds : manySeconds) += seconds;
      (threads == 1 ? one : many) += threads * kSlowRequestsPerThread;
      pairSeconds += seconds;
    }
    manyFirst = !manyFirst;
    state.SetIterationTime(pairSeconds);
  }
  if (!ok) {
    state.SkipWithError("a request did not answer as it should");
    return;
  }
  if (one <= 0 || many <= 0) return;
  g_threads.Add({manySeconds, many}, {oneSeconds, one});  // one sample per repetition
  state.counters["threads8_per_s"] = many / manySeconds;
  state.counters["thread1_per_s"] = one / oneSeconds;
  state.counters["ratio"] = (many / manySeconds) / (one / oneSeconds);
}

// Time is that of both sides of a pair together; the counters split it. A fixed number of
// pairs: the runs the library would make to find one are not reported, and their samples
// would reach the ratio lines.
BENCHMARK_CAPTURE(BM_Request, order, kOrderFunc)
    ->Name("uni_order")
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Request, query, kQueryFunc)
    ->Name("uni_query")
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Threads)
    ->Name("uni_threads8")
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// "--profile=SIDE:KIND:N": N requests, nothing measured.
int Profile(const std::string& what) {
  const size_t a = what.find(':'), b = what.find(':', a == std::string::npos ? a : a + 1);
  if (b == std::string::npos) return 2;
  const std::string side = what.substr(0, a), kind = what.substr(a + 1, b - a - 1);
  const int n = std::atoi(what.c_str() + b + 1);
  if ((side != "library" && side != "baseline") || (kind != "order" && kind != "query")) return 2;
  const int func = kind == "order" ? kOrderFunc : kQueryFunc;
  Bench& bench = TheBench();
  bool ok = true;
  for (int i = 0; i < n; ++i) {
    ok = (side == "library" ? bench.Library(func) : bench.Baseline(func)) && ok;
    if ((i + 1) % std::max(1, bench.RequestsBetweenDrains(func)) == 0) bench.WaitForLogWriter();
  }
  return ok ? 0 : 1;
}

int main(int argc, char** argv) {
  std::string profile;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--profile=", 0) == 0)
      profile = a.substr(10);
    else
      args.push_back(argv[i]);
  }
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  // Repeated in a shuffled order.
  if (!zelk::bench::Initialize(argc, argv, {"--benchmark_enable_random_interleaving=true"}))
    return 1;
  try {
    TheBench().Start();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "uni_entry_bench: %s\n", e.what());
    return 1;
  }
  if (!profile.empty()) {
    const int r = Profile(profile);
    TheBench().Stop();
    if (r == 2) std::fprintf(stderr, "uni_entry_bench: --profile=library|baseline:order|query:N\n");
    return r;
  }
  std::printf("log lines per request: order %.1f, query %.1f\n",
              TheBench().LogLinesPerRequest(kOrderFunc), TheBench().LogLinesPerRequest(kQueryFunc));
  zelk::bench::Run();
  TheBench().Stop();
  return 0;
}
