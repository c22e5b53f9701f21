// Throughput of the V1 pack writer and reader on a 100-row x 20-column answer.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "pack/pack.h"
#include "pack/unpack.h"

namespace {

constexpr int kRows = 100;
constexpr int kCols = 20;

struct Answer {
  std::vector<std::string> names;
  std::vector<std::string> values;  // row after row
};

// Column names and values of the sizes a holdings or orders answer carries.
Answer MakeAnswer() {
  Answer a;
  for (int c = 0; c < kCols; ++c) a.names.push_back("column_name_" + std::to_string(c));
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      a.values.push_back(c % 3 == 0   ? std::to_string(600000 + r * kCols + c)
                         : c % 3 == 1 ? std::to_string(r * 1.25 + c) + "0"
                                      : "value text " + std::to_string(c));
    }
  }
  return a;
}

void Write(zelk::TPack& pack, const Answer& a) {
  zelk::TPackSection& s = pack.Section(0);
  s.BeginData(kCols, kRows);
  for (const std::string& n : a.names) s.AddName(n);
  for (const std::string& v : a.values) s.AddValue(v);
}

void BM_PackWrite(benchmark::State& state) {
  const Answer a = MakeAnswer();
  zelk::TPack pack(true);
  for (auto _ : state) {
    Write(pack, a);
    benchmark::DoNotOptimize(pack.Buffer());
  }
  state.SetBytesProcessed(state.iterations() * pack.Position());
}
BENCHMARK(BM_PackWrite);

void BM_PackParse(benchmark::State& state) {
  const Answer a = MakeAnswer();
  zelk::TPack pack(true);
  Write(pack, a);
  const std::string bytes(pack.Buffer(), static_cast<size_t>(pack.Position()));
  std::string work = bytes;
  zelk::TUnpack unpack(false);
  for (auto _ : state) {
    // Parsing in place consumes the terminators; restore them outside the timing.
    state.PauseTiming();
    work.assign(bytes);
    state.ResumeTiming();
    unpack.Open(&work[0], static_cast<int32_t>(work.size()));
    benchmark::DoNotOptimize(unpack.Section(0).Rows());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_PackParse);

// Parse plus reading every column of every row by name, as the answer rules do.
void BM_PackParseAndRead(benchmark::State& state) {
  const Answer a = MakeAnswer();
  zelk::TPack pack(true);
  Write(pack, a);
  const std::string bytes(pack.Buffer(), static_cast<size_t>(pack.Position()));
  zelk::TUnpack unpack(true);
  for (auto _ : state) {
    unpack.Open(bytes.data(), static_cast<int32_t>(bytes.size()));
    zelk::TUnpackSection& s = unpack.Section(0);
    size_t total = 0;
    for (; !s.Eof(); s.Next()) {
      for (const std::string& n : a.names) total += s.FieldByName(n).Len;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_PackParseAndRead);

}  // namespace
