// The log call against an asynchronous spdlog logger writing the same lines to a file, pair by
// pair in one run:
// - caller cost, 1 and 4 threads: both consumer threads parked, so only putting the entry in
//   the queue counts; the callers run on threads of their own, timed from the first one's
//   start to the last one's end while the benchmark's thread sleeps, after unmeasured pairs
//   that bring both sides to their steady state;
// - writer throughput: the same number of lines already queued, from releasing the parked
//   consumer until the file is complete and closed;
// - end to end: one thread logs while the consumer runs, until the file is complete and closed.
#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/sink.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/ratio.h"
#include "log/kw_write_log.h"
#include "log/write_log.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using zelk::bench::Batch;
using zelk::bench::Better;
using zelk::bench::Ratio;

// A typical line of the library: a step, some numbers, a customer.
const std::string kLine = "UniEntry 功能号:301 连接:0 客户号:1234567890 应答:12行 耗时:15ms";
// Calls of all threads in one caller batch: what a busy host logs between two writer rounds
// (100 ms at 20000 lines a second). Both queues take them without dropping or blocking, as
// neither consumer runs meanwhile.
constexpr int kCallerBatch = 2000;
// Caller batches of either side run before the measured ones.
constexpr int kWarmUpPairs = 2;
// Lines of one writer or end-to-end batch, below the writer's queue limit.
constexpr int kLines = 90000;
// spdlog's own default, room enough for the callers' batches of both runs of a pair.
constexpr size_t kSpdlogQueue = 8192;
static_assert(kSpdlogQueue > 2 * kCallerBatch, "a parked spdlog would block its callers");

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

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

// Where a consumer thread is held while the callers are measured. Pass is on the consumer's
// path; open, it costs one load.
class Gate {
 public:
  void Close() {
    std::lock_guard<std::mutex> g(mu_);
    open_.store(false);
  }
  void Open() {
    {
      std::lock_guard<std::mutex> g(mu_);
      open_.store(true);
    }
    cv_.notify_all();
  }
  void Pass() {
    if (open_.load(std::memory_order_acquire)) return;
    std::unique_lock<std::mutex> lk(mu_);
    ++held_;
    cv_.notify_all();
    cv_.wait(lk, [&] { return open_.load(); });
    --held_;
  }
  void WaitHeld() {
    std::unique_lock<std::mutex> lk(mu_);
    cv_.wait(lk, [&] { return held_ > 0; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::atomic<bool> open_{true};
  int held_ = 0;  // guarded by mu_
};

// Our writer, fed through the log call. Parked inside its tick reading, which it makes for
// every entry it writes.
struct Ours {
  fs::path Dir;
  Gate Held;
  std::unique_ptr<zelk::TKwWriteLog> Writer;
  size_t Extra = 0;  // lines of its own: one per park

  void Open(const std::string& tag, size_t) {
    Dir = ScratchFolder(tag);
    Extra = 0;
    zelk::WriteLogOptions o;
    o.settingsFolder = Dir.string();
    o.tickCount = [this] {
      Held.Pass();
      return zelk::platform::TickCountMs();
    };
    Writer = std::make_unique<zelk::TKwWriteLog>("bench_", (Dir / "frontlogs").string(), 100, o);
    zelk::InstallLogWriter(Writer.get());
  }
  void Log() { zelk::WriteLog(kLine); }
  // Held at the next entry it writes, once it has taken what was queued.
  void Park() {
    while (Writer->Queued() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Held.Close();
    zelk::WriteLog("park");
    ++Extra;
    Held.WaitHeld();
  }
  void Unpark() { Held.Open(); }
  void Close() {  // returns when every line is in the file
    zelk::InstallLogWriter(nullptr);
    Writer.reset();
  }
};

// Holds spdlog's worker inside a sink of a second logger on the same pool.
class GateSink : public spdlog::sinks::sink {
 public:
  explicit GateSink(Gate& gate) : gate_(gate) {}
  void log(const spdlog::details::log_msg&) override { gate_.Pass(); }
  void flush() override {}
  void set_pattern(const std::string&) override {}
  void set_formatter(std::unique_ptr<spdlog::formatter>) override {}

 private:
  Gate& gate_;
};

struct Spdlog {
  fs::path Dir;
  Gate Held;
  std::shared_ptr<spdlog::details::thread_pool> Pool;
  std::shared_ptr<spdlog::async_logger> Logger;
  std::shared_ptr<spdlog::async_logger> Parker;
  size_t Extra = 0;

  void Open(const std::string& tag, size_t queue) {
    Dir = ScratchFolder(tag);
    Pool = std::make_shared<spdlog::details::thread_pool>(queue, 1);
    auto sink =
        std::make_shared<spdlog::sinks::basic_file_sink_mt>((Dir / "spd.log").string(), true);
    Logger = std::make_shared<spdlog::async_logger>("bench", sink, Pool,
                                                    spdlog::async_overflow_policy::block);
    Logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "%H:%M:%S.%e-->%v", spdlog::pattern_time_type::local, "\r\n"));
    Parker = std::make_shared<spdlog::async_logger>("park", std::make_shared<GateSink>(Held), Pool,
                                                    spdlog::async_overflow_policy::block);
  }
  void Log() { Logger->info(spdlog::string_view_t(kLine.data(), kLine.size())); }
  // Held once it has written everything queued before.
  void Park() {
    Held.Close();
    Parker->info("park");
    Held.WaitHeld();
  }
  void Unpark() { Held.Open(); }
  void Close() {  // the pool's thread finishes the queue before it is joined
    Parker.reset();
    Logger.reset();
    Pool.reset();
  }
};

// Threads that make their calls together on a signal.
class Callers {
 public:
  explicit Callers(int n) {
    spans_.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
      threads_.emplace_back([this, i] { Loop(spans_[static_cast<size_t>(i)]); });
  }
  ~Callers() {
    {
      std::lock_guard<std::mutex> g(mu_);
      quit_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
  }
  // Every thread calls call() perThread times; the time runs from the first thread's start,
  // given once all of them wait for it, until the last one is done. Meanwhile this thread
  // sleeps, so it takes nothing from the callers.
  double Run(const std::function<void()>& call, int perThread) {
    const int n = static_cast<int>(threads_.size());
    {
      std::lock_guard<std::mutex> g(mu_);
      call_ = &call;
      perThread_ = perThread;
      ready_.store(0);
      done_ = 0;
      go_.store(false);
      ++round_;
    }
    cv_.notify_all();
    while (ready_.load() < n) std::this_thread::yield();
    go_.store(true, std::memory_order_release);
    std::unique_lock<std::mutex> lk(mu_);
    doneCv_.wait(lk, [&] { return done_ == n; });
    Clock::time_point first = spans_[0].first, last = spans_[0].second;
    for (const auto& [start, end] : spans_) {
      first = std::min(first, start);
      last = std::max(last, end);
    }
    return std::chrono::duration<double>(last - first).count();
  }

 private:
  void Loop(std::pair<Clock::time_point, Clock::time_point>& span) {
    uint64_t seen = 0;
    for (;;) {
      const std::function<void()>* call;
      int count;
      {
        std::unique_lock<std::mutex> lk(mu_);
        cv_.wait(lk, [&] { return quit_ || round_ != seen; });
        if (quit_) return;
        seen = round_;
        call = call_;
        count = perThread_;
      }
      ready_.fetch_add(1);
      while (!go_.load(std::memory_order_acquire)) {
      }
      const Clock::time_point start = Clock::now();
      for (int i = 0; i < count; ++i) (*call)();
      const Clock::time_point end = Clock::now();
      std::lock_guard<std::mutex> g(mu_);
      span = {start, end};
      if (++done_ == static_cast<int>(threads_.size())) doneCv_.notify_one();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool quit_ = false;                            // guarded by mu_
  uint64_t round_ = 0;                           // guarded by mu_
  const std::function<void()>* call_ = nullptr;  // guarded by mu_
  int perThread_ = 0;                            // guarded by mu_
  int done_ = 0;                                 // guarded by mu_
  std::condition_variable doneCv_;
  std::vector<std::pair<Clock::time_point, Clock::time_point>> spans_;  // guarded by mu_
  std::atomic<int> ready_{0};
  std::atomic<bool> go_{false};
};

Ratio g_caller1("log_caller_1t", Better::kLower, 0.5);
Ratio g_caller4("log_caller_4t", Better::kLower, 0.5);
Ratio g_writer("log_writer", Better::kHigher, 1.0);
Ratio g_endToEnd("log_end_to_end", Better::kHigher, 1.0);

template <typename L>
Batch CallerBatch(L& l, Callers& callers, int threads) {
  l.Park();
  const int each = kCallerBatch / threads;
  const double s = callers.Run([&l] { l.Log(); }, each);
  l.Unpark();
  return {s, static_cast<double>(each) * threads};
}

// Both writers stay open through the run; each pair parks both, so neither consumer runs
// while the other side's callers are measured either.
void BM_Caller(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  Ours ours;
  Spdlog spd;
  ours.Open("caller_ours", 0);
  spd.Open("caller_spdlog", kSpdlogQueue);
  Callers callers(threads);
  size_t calls = 0;
  auto oursBatch = [&] {
    spd.Park();
    Batch b = CallerBatch(ours, callers, threads);
    spd.Unpark();
    calls += static_cast<size_t>(b.Units);
    return b;
  };
  auto spdBatch = [&] {
    ours.Park();
    Batch b = CallerBatch(spd, callers, threads);
    ours.Unpark();
    return b;
  };
  // Unmeasured pairs first, so that both sides are timed in their steady state: spdlog's
  // queue is allocated whole when it is made, ours grows each lane's two buffers in its first
  // two batches; the callers' threads and caches start cold for both.
  for (int i = 0; i < kWarmUpPairs; ++i) {
    oursBatch();
    spdBatch();
  }
  zelk::bench::RunPairs(state, threads == 1 ? g_caller1 : g_caller4, oursBatch, spdBatch);
  ours.Close();
  spd.Close();
  const size_t oursLines = LinesUnder(ours.Dir), spdLines = LinesUnder(spd.Dir);
  fs::remove_all(ours.Dir);
  fs::remove_all(spd.Dir);
  if (oursLines != calls + ours.Extra || spdLines != calls)
    state.SkipWithError(("lines written: ours " + std::to_string(oursLines) + ", spdlog " +
                         std::to_string(spdLines) + " of " + std::to_string(calls))
                            .c_str());
}
BENCHMARK(BM_Caller)->Arg(1)->Arg(4)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

// Opens a fresh writer, runs the batch and checks the file holds every line.
template <typename L>
Batch FileBatch(const std::string& tag, const std::function<double(L&)>& timed, bool& ok) {
  L l;
  l.Open(tag, kLines + 1024);
  const double s = timed(l);
  ok = ok && LinesUnder(l.Dir) == kLines + l.Extra;
  fs::remove_all(l.Dir);
  return {s, kLines};
}

template <typename L>
double QueuedThenReleased(L& l) {
  l.Park();
  for (int i = 0; i < kLines; ++i) l.Log();
  const Clock::time_point start = Clock::now();
  l.Unpark();
  l.Close();
  return Since(start);
}

template <typename L>
double LoggedWhileRunning(L& l) {
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kLines; ++i) l.Log();
  l.Close();
  return Since(start);
}

void BM_Writer(benchmark::State& state) {
  bool ok = true;
  zelk::bench::RunPairs(
      state, g_writer, [&] { return FileBatch<Ours>("writer", QueuedThenReleased<Ours>, ok); },
      [&] { return FileBatch<Spdlog>("writer", QueuedThenReleased<Spdlog>, ok); });
  if (!ok) state.SkipWithError("a file lacks lines");
}
BENCHMARK(BM_Writer)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_EndToEnd(benchmark::State& state) {
  bool ok = true;
  zelk::bench::RunPairs(
      state, g_endToEnd, [&] { return FileBatch<Ours>("e2e", LoggedWhileRunning<Ours>, ok); },
      [&] { return FileBatch<Spdlog>("e2e", LoggedWhileRunning<Spdlog>, ok); });
  if (!ok) state.SkipWithError("a file lacks lines");
}
BENCHMARK(BM_EndToEnd)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
