// Start-up and first-use reads of a generated 50 MB mapping file.
// - startup: what the library does with the file when it loads (LoadMappingFile and the
//   version text of the start-up log line), each run in a child process of its own so that
//   its peak resident memory is its own; reported against the file's size.
// - first_use_read: one cache miss of GetFieldList (request or answer side) or
//   GetAnswerFieldList on a file unchanged since start-up; the slowest single read of each
//   repetition is reported beside the mean.
// - first_use_read_after_edit: the same miss when the file's time changed before it, so the
//   file is parsed again.
// Goals: every first-use read of an unchanged file under 1 ms; start-up peak memory under 3
// times the file's size. Figures are min/median/max over the repetitions.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/runner.h"
#include "mapping/mapping_file.h"
#include "mapping/mapping_tables.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uintmax_t kFileBytes = 50u << 20;
constexpr int kFirstFunction = 1000;

struct MappingFile {
  std::string folder;
  std::string path;
  int functions = 0;  // front functions kFirstFunction .. kFirstFunction + functions - 1
  uintmax_t bytes = 0;
};

std::string CounterId(int f) { return std::to_string(700000 + f); }

// The three sections of front function f: request fields, answer fields, counter answer
// fields.
std::string FunctionSections(int f) {
  const std::string fc = std::to_string(f) + "_" + CounterId(f);
  std::string s = "[RequestFields_" + fc + "]\r\n";
  for (int i = 10; i < 25; ++i) {
    const std::string n = std::to_string(i);
    s += "FID_FIELD" + n + "|" + std::to_string(9100 + i) + "|3=front_field_" + n +
         "|default|dict_" + n + "||\r\n";
  }
  s += "[AnswerFields_" + fc + "]\r\n";
  for (int i = 10; i < 30; ++i) {
    const std::string n = std::to_string(i);
    s += "column_" + n + "=1|FID_FIELD" + n + "|||\r\n";
  }
  s += "[AnswerFieldList_" + CounterId(f) + "]\r\n";
  for (int i = 10; i < 30; ++i)
    s += "FID_FIELD" + std::to_string(i) + "=3|" + std::to_string(9100 + i) + "\r\n";
  return s;
}

// Shaped like a real mapping file: dictionaries and filters, three sections per function
// until the file reaches its size, and the routing of every function.
MappingFile Generate() {
  MappingFile m;
  m.folder = (fs::temp_directory_path() / ("zelk_mapping_file_bench_" + std::to_string(getpid())))
                 .string() +
             "/";
  fs::create_directories(m.folder);
  m.path = m.folder + "i_zelk_asyn.KWFront";
  std::ofstream out(m.path, std::ios::binary);
  out << "[BaseInfo]\r\nVersion=bench-50MB\r\n[Dict2GT]\r\n";
  for (int i = 0; i < 2000; ++i) out << "dict_" << i / 10 << "," << i % 10 << "=G" << i << "\r\n";
  out << "[Dict2KW]\r\n";
  for (int i = 0; i < 2000; ++i) out << "dict_" << i / 10 << "," << i << "=K" << i % 10 << "\r\n";
  out << "[FilterRec]\r\n";
  for (int i = 0; i < 100; ++i) out << "<" << kFirstFunction + i << ">=FID_FIELD10|=|0|\r\n";
  // Routing takes about 30 bytes a function.
  const uintmax_t perFunction = FunctionSections(kFirstFunction).size() + 30;
  m.functions = static_cast<int>(kFileBytes / perFunction);
  for (int i = 0; i < m.functions; ++i) out << FunctionSections(kFirstFunction + i);
  out << "[FunctionNo]\r\n";
  for (int i = 0; i < m.functions; ++i)
    out << kFirstFunction + i << "=" << CounterId(kFirstFunction + i) << "\r\n";
  out << "[AsynFunc]\r\n";
  for (int i = 0; i < m.functions; ++i) out << kFirstFunction + i << "=1\r\n";
  out.close();
  m.bytes = fs::file_size(m.path);
  // A file in place for a while, as on a front machine.
  fs::last_write_time(m.path, fs::file_time_type::clock::now() - std::chrono::hours(1));
  return m;
}

const MappingFile& File() {
  static const MappingFile m = Generate();
  return m;
}

// The tables and their caches, as the library holds them.
struct Mapping {
  zelk::MappingTables tables;
  zelk::MappingCaches caches;
};

std::unique_ptr<Mapping> StartUp(const MappingFile& m) {
  auto t = std::make_unique<Mapping>();
  t->tables.exeFolder = m.folder;
  t->tables.fileName = m.path;
  zelk::LoadMappingFile(t->tables, t->caches);
  benchmark::DoNotOptimize(zelk::MappingFileVersion(t->tables, t->caches));
  return t;
}

struct ChildResult {
  double seconds = 0;
  long peakKb = 0;
};

void BM_StartUp(benchmark::State& state) {
  const MappingFile& m = File();
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("pipe failed");
      break;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      const Clock::time_point start = Clock::now();
      auto t = StartUp(m);
      ChildResult r;
      r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
      rusage u{};
      getrusage(RUSAGE_SELF, &u);
      r.peakKb = u.ru_maxrss;
      ssize_t ignored = write(fds[1], &r, sizeof r);
      (void)ignored;
      _exit(0);
    }
    close(fds[1]);
    ChildResult r;
    const bool got = read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!got) {
      state.SkipWithError("the start-up child failed");
      break;
    }
    state.SetIterationTime(r.seconds);
    state.counters["peak_MB"] = static_cast<double>(r.peakKb) / 1024.0;
    state.counters["peak_per_file"] = static_cast<double>(r.peakKb) * 1024.0 / m.bytes;
  }
  state.counters["file_MB"] = static_cast<double>(m.bytes) / (1 << 20);
}

// Each read is a miss of its own: a section not asked for before, in turn of the three kinds.
double Read(Mapping& t, int n) {
  const int f = kFirstFunction + n / 3;
  const Clock::time_point start = Clock::now();
  bool found;
  switch (n % 3) {
    case 0:
      found = zelk::GetFieldList(t.tables, t.caches, f, CounterId(f), false) != nullptr;
      break;
    case 1:
      found = zelk::GetFieldList(t.tables, t.caches, f, CounterId(f), true) != nullptr;
      break;
    default:
      found = zelk::GetAnswerFieldList(t.tables, t.caches, CounterId(f)) != nullptr;
      break;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return found ? seconds : -1;
}

void BM_FirstUseRead(benchmark::State& state) {
  const MappingFile& m = File();
  auto t = StartUp(m);
  const uint64_t parses = t->caches.file.ParseCount();
  double slowest = 0;
  int n = 0;
  for (auto _ : state) {
    if (n >= 3 * m.functions) {
      state.SkipWithError("ran out of sections");
      break;
    }
    const double s = Read(*t, n++);
    if (s < 0) {
      state.SkipWithError("a section was not found");
      break;
    }
    slowest = std::max(slowest, s);
    state.SetIterationTime(s);
  }
  if (t->caches.file.ParseCount() != parses)
    state.SkipWithError("the unchanged file was parsed again");
  state.counters["slowest_read_us"] = slowest * 1e6;
}

void BM_FirstUseReadAfterEdit(benchmark::State& state) {
  const MappingFile& m = File();
  auto t = StartUp(m);
  int n = 0;
  for (auto _ : state) {
    fs::last_write_time(m.path, fs::last_write_time(m.path) + std::chrono::seconds(1));
    const double s = Read(*t, n++);
    if (s < 0) {
      state.SkipWithError("a section was not found");
      break;
    }
    state.SetIterationTime(s);
  }
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

BENCHMARK(BM_StartUp)
    ->Name("startup")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FirstUseRead)
    ->Name("first_use_read")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3000)
    ->Repetitions(5)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FirstUseReadAfterEdit)
    ->Name("first_use_read_after_edit")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  if (!zelk::bench::Initialize(argc, argv)) return 1;
  zelk::bench::Run();
  std::error_code ignored;
  fs::remove_all(File().folder, ignored);
  return 0;
}
