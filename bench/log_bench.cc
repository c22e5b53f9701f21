// The log call's cost to its caller and the writer's sustained throughput, each measured
// against an asynchronous spdlog logger writing the same lines to a file in the same run.
// Prints ours / spdlog for both at the end.
#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "log/kw_write_log.h"
#include "log/write_log.h"

namespace {

namespace fs = std::filesystem;

// A typical line of the library: a step, some numbers, a customer.
const std::string kLine = "UniEntry 功能号:301 连接:0 客户号:1234567890 应答:12行 耗时:15ms";
// Lines of all threads between two drains: inside both queues, so neither caller ever
// blocks or drops. Large, as our writer looks at its queue only every 100 ms when idle.
constexpr int kBatch = 90000;
constexpr int kThroughputLines = 100000;  // the writer's queue limit

fs::path ScratchFolder(const std::string& tag) {
  static int serial = 0;
  fs::path p =
      fs::temp_directory_path() / ("zelk_log_bench_" + tag + "_" + std::to_string(++serial));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

size_t LinesUnder(const fs::path& dir) {
  size_t n = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) ++n;
  }
  return n;
}

struct Ours {
  fs::path Dir;
  std::unique_ptr<zelk::TKwWriteLog> Writer;

  void Open(const std::string& tag, size_t) {
    Dir = ScratchFolder(tag);
    zelk::WriteLogOptions o;
    o.settingsFolder = Dir.string();
    Writer = std::make_unique<zelk::TKwWriteLog>("bench_", (Dir / "frontlogs").string(), 100, o);
    zelk::InstallLogWriter(Writer.get());
  }
  void Log() { zelk::WriteLog(kLine); }
  size_t Queued() const { return Writer->Queued(); }
  void Close() {  // returns when every line is in the file
    zelk::InstallLogWriter(nullptr);
    Writer.reset();
  }
};

struct Spdlog {
  fs::path Dir;
  std::shared_ptr<spdlog::details::thread_pool> Pool;
  std::shared_ptr<spdlog::async_logger> Logger;

  void Open(const std::string& tag, size_t queue) {
    Dir = ScratchFolder(tag);
    Pool = std::make_shared<spdlog::details::thread_pool>(queue, 1);
    auto sink =
        std::make_shared<spdlog::sinks::basic_file_sink_mt>((Dir / "spd.log").string(), true);
    Logger = std::make_shared<spdlog::async_logger>("bench", sink, Pool,
                                                    spdlog::async_overflow_policy::block);
    Logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "%H:%M:%S.%e-->%v", spdlog::pattern_time_type::local, "\r\n"));
  }
  void Log() { Logger->info(spdlog::string_view_t(kLine.data(), kLine.size())); }
  size_t Queued() const { return Pool->queue_size(); }
  void Close() {  // the pool's threads finish the queue before they are joined
    Logger.reset();
    Pool.reset();
  }
};

template <typename L>
L& Shared() {
  static L l;
  return l;
}

template <typename L>
void OpenShared(const benchmark::State&) {
  Shared<L>().Open("call", kBatch + 10000);
}

template <typename L>
void CloseShared(const benchmark::State&) {
  Shared<L>().Close();
  fs::remove_all(Shared<L>().Dir);
}

template <typename L>
void BM_Call(benchmark::State& state) {
  L& l = Shared<L>();
  const int batch = kBatch / state.threads();
  int n = 0;
  for (auto _ : state) {
    l.Log();
    if (++n == batch) {
      n = 0;
      state.PauseTiming();
      while (l.Queued() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      state.ResumeTiming();
    }
  }
}

template <typename L>
void BM_Throughput(benchmark::State& state) {
  double lines = 0, seconds = 0;
  for (auto _ : state) {
    L l;
    l.Open("throughput", kThroughputLines + 1024);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kThroughputLines; ++i) l.Log();
    l.Close();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    size_t written = LinesUnder(l.Dir);
    fs::remove_all(l.Dir);
    if (written != static_cast<size_t>(kThroughputLines)) {
      state.SkipWithError(("lines written: " + std::to_string(written)).c_str());
      return;
    }
    lines += kThroughputLines;
    seconds += s;
  }
  state.counters["lines_per_s"] = lines / seconds;
}

BENCHMARK_TEMPLATE(BM_Call, Ours)
    ->Name("call/ours")
    ->Setup(OpenShared<Ours>)
    ->Teardown(CloseShared<Ours>)
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_Call, Spdlog)
    ->Name("call/spdlog")
    ->Setup(OpenShared<Spdlog>)
    ->Teardown(CloseShared<Spdlog>)
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_Throughput, Ours)
    ->Name("throughput/ours")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Throughput, Spdlog)
    ->Name("throughput/spdlog")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Keeps every run so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) runs_[r.benchmark_name()] = r;
    ConsoleReporter::ReportRuns(runs);
  }
  const Run* Find(const std::string& prefix, const std::string& suffix) const {
    for (const auto& [name, run] : runs_)
      if (name.rfind(prefix, 0) == 0 && name.find(suffix) != std::string::npos) return &run;
    return nullptr;
  }

 private:
  std::map<std::string, Run> runs_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nours / spdlog:\n");
  for (const char* threads : {"threads:1", "threads:4"}) {
    const auto* o = reporter.Find("call/ours", threads);
    const auto* s = reporter.Find("call/spdlog", threads);
    if (o && s)
      std::printf("  caller cost per call, %s: %.0f ns / %.0f ns = %.2f (lower is better)\n",
                  threads, o->GetAdjustedRealTime(), s->GetAdjustedRealTime(),
                  o->GetAdjustedRealTime() / s->GetAdjustedRealTime());
  }
  const auto* o = reporter.Find("throughput/ours", "");
  const auto* s = reporter.Find("throughput/spdlog", "");
  if (o && s && o->counters.count("lines_per_s") && s->counters.count("lines_per_s")) {
    double a = o->counters.at("lines_per_s"), b = s->counters.at("lines_per_s");
    std::printf("  writer throughput: %.0f lines/s / %.0f lines/s = %.2f (higher is better)\n", a,
                b, a / b);
  }
  return 0;
}
