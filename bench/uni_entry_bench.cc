// UniEntry per request against the counter stand-in, beside a baseline that makes the same
// gateway calls directly on the same stand-in: an order entry (12 counter request fields, one
// answer row) and a query (100 answer rows of 20 columns). The library logs everything, as it
// does by default. Library and baseline requests alternate and are timed one by one; the
// counters split the time, and the end prints library / baseline (the goal is at most 2).
// Run it from anywhere: it copies its mapping file and scenario (bench/fixtures) beside itself
// and writes its logs there.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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
constexpr int kOrderFunc = 301, kQueryFunc = 401;
constexpr int kQueryRows = 100, kQueryCols = 20;
// Log lines a batch of requests may queue: well inside the writer's queue limit, so no line
// is ever dropped and every request pays for all of its logging.
constexpr int kLinesPerBatch = 40000;

// The stand-in's entry points the baseline calls, resolved by name like the library does.
struct GatewayCalls {
  uint32_t (*Fix_Connect)(const char*, const char*, const char*, int);
  uint32_t (*Fix_AllocateSession)(uint32_t);
  int (*Fix_ReleaseSession)(uint32_t);
  int (*Fix_CreateReq)(uint32_t, int);
  int (*Fix_SetWTFS)(uint32_t, const char*);
  int (*Fix_SetFBDM)(uint32_t, const char*);
  int (*Fix_SetDestFBDM)(uint32_t, const char*);
  int (*Fix_SetNode)(uint32_t, const char*);
  int (*Fix_SetToken)(uint32_t, const char*);
  int (*Fix_SetString)(uint32_t, int, const char*);
  int (*Fix_SetLong)(uint32_t, int, int32_t);
  int (*Fix_SetDouble)(uint32_t, int, double);
  int (*Fix_Encode)(char*);
  int (*Fix_Run)(uint32_t);
  int32_t (*Fix_GetCode)(uint32_t);
  int (*Fix_GetCount)(uint32_t);
  char* (*Fix_GetItem)(uint32_t, int, char*, int, int);
  int32_t (*Fix_GetLong)(uint32_t, int, int);
  int (*Fix_GetToken)(uint32_t, char*, int);
  void (*FixSim_ClearJournal)();
  int (*FixSim_CallCount)(const char*);
};

const char* const kCountedCalls[] = {
    "Fix_AllocateSession", "Fix_ReleaseSession", "Fix_CreateReq", "Fix_SetWTFS",   "Fix_SetFBDM",
    "Fix_SetDestFBDM",     "Fix_SetNode",        "Fix_SetToken",  "Fix_SetString", "Fix_SetLong",
    "Fix_SetDouble",       "Fix_Encode",         "Fix_Run",       "Fix_GetCode",   "Fix_GetCount",
    "Fix_GetItem",         "Fix_GetLong",        "Fix_GetDouble", "Fix_GetErrMsg", "Fix_GetToken"};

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
    Resolve();

    orderRequest_ = zelk::testkit::MakeRequest(kOrder);
    queryRequest_ = zelk::testkit::MakeRequest(kQuery);
    ansCapacity_ = 256 * 1024;
    ansBuf_ = static_cast<char*>(std::malloc(static_cast<size_t>(ansCapacity_)));

    handle_ = gw_.Fix_Connect("127.0.0.1@9100/tcp", "", "", 30);
    if (handle_ == 0) throw std::runtime_error("baseline: Fix_Connect failed");
    Login();
    CheckAnswers();
    CheckSameGatewayCalls(kOrderFunc);
    CheckSameGatewayCalls(kQueryFunc);
    MeasureLogLines();
  }

  void Stop() {
    std::free(ansBuf_);
    ansBuf_ = nullptr;
    sim_.Close();
    m_.Unload();
    WaitForLogWriter();
    m_.ClearLogs();
  }

  // One request through the library; false when it did not answer with result 0.
  bool Library(int func) {
    const std::string& proto = func == kOrderFunc ? orderRequest_ : queryRequest_;
    // Parsing changes the request in place, so every call gets a fresh copy, as from a host.
    scratch_.assign(proto.begin(), proto.end());
    int32_t size = ansCapacity_, len = 0;
    const int r = uniEntry_(func, conn_, scratch_.data(), static_cast<int>(scratch_.size()),
                            &ansBuf_, &size, &len, 0);
    ansCapacity_ = size;
    lastAnswerLen_ = len;
    return r == 0;
  }

  // The same gateway calls without the library; false when the counter did not answer.
  bool Baseline(int func) {
    const GatewayCalls& g = gw_;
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

  int BatchSize(int func) const {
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
  static void* Need(const zelk::platform::DynLib& lib, const char* name) {
    void* p = lib.Symbol(name);
    if (!p) throw std::runtime_error(std::string("missing entry point ") + name);
    return p;
  }

  void Resolve() {
#define ZELK_RESOLVE(name) gw_.name = reinterpret_cast<decltype(gw_.name)>(Need(sim_, #name))
    ZELK_RESOLVE(Fix_Connect);
    ZELK_RESOLVE(Fix_AllocateSession);
    ZELK_RESOLVE(Fix_ReleaseSession);
    ZELK_RESOLVE(Fix_CreateReq);
    ZELK_RESOLVE(Fix_SetWTFS);
    ZELK_RESOLVE(Fix_SetFBDM);
    ZELK_RESOLVE(Fix_SetDestFBDM);
    ZELK_RESOLVE(Fix_SetNode);
    ZELK_RESOLVE(Fix_SetToken);
    ZELK_RESOLVE(Fix_SetString);
    ZELK_RESOLVE(Fix_SetLong);
    ZELK_RESOLVE(Fix_SetDouble);
    ZELK_RESOLVE(Fix_Encode);
    ZELK_RESOLVE(Fix_Run);
    ZELK_RESOLVE(Fix_GetCode);
    ZELK_RESOLVE(Fix_GetCount);
    ZELK_RESOLVE(Fix_GetItem);
    ZELK_RESOLVE(Fix_GetLong);
    ZELK_RESOLVE(Fix_GetToken);
    ZELK_RESOLVE(FixSim_ClearJournal);
    ZELK_RESOLVE(FixSim_CallCount);
#undef ZELK_RESOLVE
  }

  // The baseline's own customer login, as the library makes it once per connection.
  void Login() {
    const uint32_t s = gw_.Fix_AllocateSession(handle_);
    char password[64] = "123456";
    gw_.Fix_Encode(password);
    gw_.Fix_CreateReq(s, 610301);
    gw_.Fix_SetString(s, 605, "100001");
    gw_.Fix_SetString(s, 598, password);
    char buf[513] = {};
    if (!gw_.Fix_Run(s) || gw_.Fix_GetCode(s) < 0 || !gw_.Fix_GetToken(s, buf, 512)) {
      gw_.Fix_ReleaseSession(s);
      throw std::runtime_error("baseline: login failed");
    }
    token_ = buf;
    gw_.Fix_ReleaseSession(s);
  }

  // Both paths answer what they should before anything is timed.
  void CheckAnswers() {
    struct Expect {
      int func, rows, cols;
    };
    for (const Expect& e : {Expect{kOrderFunc, 1, 4}, Expect{kQueryFunc, kQueryRows, kQueryCols}}) {
      if (!Library(e.func))
        throw std::runtime_error("library: request " + std::to_string(e.func) + " failed");
      std::string bytes(ansBuf_, static_cast<size_t>(lastAnswerLen_));
      zelk::TUnpack u(true);
      u.Open(&bytes[0], static_cast<int32_t>(bytes.size()));
      if (u.Section(0).Rows() != e.rows || u.Section(0).Cols() != e.cols)
        throw std::runtime_error("library: request " + std::to_string(e.func) + " answered " +
                                 std::to_string(u.Section(0).Rows()) + " rows of " +
                                 std::to_string(u.Section(0).Cols()) + " columns");
      if (!Baseline(e.func))
        throw std::runtime_error("baseline: request " + std::to_string(e.func) + " failed");
    }
  }

  std::map<std::string, int> CallCounts() const {
    std::map<std::string, int> counts;
    for (const char* name : kCountedCalls) counts[name] = gw_.FixSim_CallCount(name);
    return counts;
  }

  // The baseline is only a baseline when it makes exactly the library's gateway calls.
  void CheckSameGatewayCalls(int func) {
    gw_.FixSim_ClearJournal();
    Library(func);
    const auto library = CallCounts();
    gw_.FixSim_ClearJournal();
    Baseline(func);
    const auto baseline = CallCounts();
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
  GatewayCalls gw_{};
  int conn_ = -1;
  uint32_t handle_ = 0;
  std::string token_;
  std::string orderRequest_, queryRequest_;
  std::vector<char> scratch_;
  char* ansBuf_ = nullptr;
  int32_t ansCapacity_ = 0;
  int32_t lastAnswerLen_ = 0;
  double orderLines_ = 0, queryLines_ = 0;
};

Bench& TheBench() {
  static Bench b;
  return b;
}

// One request through the library and one making the same gateway calls directly, in turns
// (which one goes first alternates) and each timed on its own: the machine's speed drifts
// too much from run to run to compare benchmarks run one after the other.
void BM_Request(benchmark::State& state, int func) {
  using Clock = std::chrono::steady_clock;
  Bench& b = TheBench();
  const int batch = b.BatchSize(func);
  b.WaitForLogWriter();  // the lines of earlier runs are not this run's cost
  double library = 0, baseline = 0;
  int n = 0;
  bool libraryFirst = true;
  for (auto _ : state) {
    bool ok = true;
    double l = 0, g = 0;
    for (int turn = 0; turn < 2; ++turn) {
      const bool lib = (turn == 0) == libraryFirst;
      const Clock::time_point start = Clock::now();
      ok = (lib ? b.Library(func) : b.Baseline(func)) && ok;
      (lib ? l : g) = std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (!ok) {
      state.SkipWithError("a request did not answer as it should");
      break;
    }
    libraryFirst = !libraryFirst;
    library += l;
    baseline += g;
    state.SetIterationTime(l + g);
    if (++n == batch) {
      n = 0;
      b.WaitForLogWriter();  // not counted: the time is manual
    }
  }
  if (state.iterations() == 0 || baseline <= 0) return;
  const double perRequest = 1e6 / static_cast<double>(state.iterations());
  state.counters["library_us"] = library * perRequest;
  state.counters["baseline_us"] = baseline * perRequest;
  state.counters["ratio"] = library / baseline;
}

// Time is that of one request and its baseline together; the counters split it.
BENCHMARK_CAPTURE(BM_Request, order, kOrderFunc)
    ->Name("order")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Request, query, kQueryFunc)
    ->Name("query")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Keeps the medians (or, without repetitions, the single runs) for the ratios after the table.
class RatioReporter : public zelk::bench::SpreadReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (median || (r.run_type == Run::RT_Iteration && r.repetitions <= 1))
        runs_[r.run_name.function_name] = r;
    }
    SpreadReporter::ReportRuns(runs);
  }
  // By the name given in BENCHMARK_CAPTURE; the runs' names carry suffixes such as "/manual_time".
  const Run* Find(const std::string& name) const {
    for (const auto& [full, run] : runs_)
      if (full == name || full.rfind(name + "/", 0) == 0) return &run;
    return nullptr;
  }

 private:
  std::map<std::string, Run> runs_;
};

}  // namespace

int main(int argc, char** argv) {
  // Repeated in a shuffled order.
  if (!zelk::bench::Initialize(
          argc, argv,
          {"--benchmark_enable_random_interleaving=true", "--benchmark_repetitions=12"}))
    return 1;
  try {
    TheBench().Start();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "uni_entry_bench: %s\n", e.what());
    return 1;
  }
  std::printf("log lines per request: order %.1f, query %.1f\n",
              TheBench().LogLinesPerRequest(kOrderFunc), TheBench().LogLinesPerRequest(kQueryFunc));
  RatioReporter reporter;
  zelk::bench::Run(&reporter);
  TheBench().Stop();

  std::printf("\nlibrary / baseline per request (medians of the runs; the goal is at most 2):\n");
  for (const char* what : {"order", "query"}) {
    const auto* r = reporter.Find(what);
    if (!r || !r->counters.count("ratio")) continue;
    std::printf("  %-5s: %8.2f us / %8.2f us = %.2f\n", what, r->counters.at("library_us").value,
                r->counters.at("baseline_us").value, r->counters.at("ratio").value);
  }
  return 0;
}
