// Throughput of the V1 pack writer and reader on a 100-row x 20-column answer; the reader
// against a bare memchr walk over the same bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio.h"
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

// The least any in-place parser must do: find every terminator with memchr and zero it.
size_t MemchrWalk(char* p, size_t n) {
  size_t fields = 0;
  for (char* end = p + n; p < end; ++p) {
    p = static_cast<char*>(std::memchr(p, '\x01', static_cast<size_t>(end - p)));
    if (p == nullptr) break;
    *p = '\0';
    ++fields;
  }
  return fields;
}

// Parsing in place consumes the terminators, so a batch parses fresh copies, made before its
// time starts; together they stay within the second-level cache.
constexpr int kCopies = 32;

template <typename Parse>
zelk::bench::Batch TimePasses(const std::string& bytes, std::vector<std::string>& copies,
                              Parse parse) {
  using Clock = std::chrono::steady_clock;
  copies.resize(kCopies);
  for (std::string& c : copies) c.assign(bytes);
  const Clock::time_point start = Clock::now();
  for (std::string& c : copies) parse(&c[0], c.size());
  return {std::chrono::duration<double>(Clock::now() - start).count(),
          static_cast<double>(kCopies) * static_cast<double>(bytes.size())};
}

zelk::bench::Ratio g_parse("pack_parse", zelk::bench::Better::kHigher, 0.8);

// The reader against the memchr walk over the same pack, pair by pair; units are bytes.
void BM_PackParse(benchmark::State& state) {
  const Answer a = MakeAnswer();
  zelk::TPack pack(true);
  Write(pack, a);
  const std::string bytes(pack.Buffer(), static_cast<size_t>(pack.Position()));
  const size_t fields = 2 + static_cast<size_t>(kCols) * (kRows + 1);
  std::vector<std::string> work;
  zelk::TUnpack unpack(false);
  bool ok = true;
  zelk::bench::RunPairs(
      state, g_parse,
      [&] {
        return TimePasses(bytes, work, [&](char* p, size_t n) {
          unpack.Open(p, static_cast<int32_t>(n));
          ok = ok && unpack.Section(0).Rows() == kRows;
        });
      },
      [&] {
        return TimePasses(bytes, work,
                          [&](char* p, size_t n) { ok = ok && MemchrWalk(p, n) == fields; });
      });
  if (!ok) state.SkipWithError("a pass did not see the whole pack");
}
BENCHMARK(BM_PackParse)->UseManualTime()->Iterations(25)->Unit(benchmark::kMicrosecond);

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
