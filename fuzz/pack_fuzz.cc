// libFuzzer target: arbitrary bytes through the V1 pack reader, then what it read written
// back through TPack and read again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "pack/pack.h"
#include "pack/unpack.h"

namespace {

using zelk::Error;
using zelk::TPack;
using zelk::TPackSection;
using zelk::TUnpack;
using zelk::TUnpackSection;

struct Table {
  int32_t cols = 0;
  std::vector<std::string> names;
  std::vector<std::string> values;  // row after row
};

// Reads every value of every section and returns section 0 as a table.
Table Walk(TUnpack& u) {
  Table first;
  for (int32_t i = 0; i < u.SectionCount(); ++i) {
    TUnpackSection& s = u.Section(i);
    std::vector<std::string> names;
    for (int32_t c = 0; c < s.Cols(); ++c) names.push_back(s.Name(c).AsString());
    if (i == 0) {
      first.cols = s.Cols();
      first.names = names;
    }
    s.CaseSensitive = (i % 2) == 0;
    int32_t row = 0;
    for (s.First(); !s.Eof(); s.Next(), ++row) {
      for (int32_t c = 0; c < s.Cols(); ++c) {
        const std::string& n = names[static_cast<size_t>(c)];
        const zelk::TField& f = s.FieldByName(n);
        if (std::strlen(f.Value) != f.Len) std::abort();
        (void)f.AsInteger();
        (void)f.AsFloat();
        if (s.CaseSensitive && &s.FindField(n) != &f) std::abort();
        // Name() indexes every entry: the value of this very column, repeated names included.
        if (i == 0) first.values.push_back(s.Name(s.Cols() * (row + 1) + c).AsString());
      }
      s.FindField("no such column");
    }
    s.CaseSensitive = true;
    if (!s.HasField("no such column")) {
      try {
        s.FieldByName("no such column");
        std::abort();
      } catch (const Error&) {
      }
    }
  }
  return first;
}

void RoundTrip(const Table& t) {
  if (t.cols <= 0 || t.cols > 99999) return;  // six digits do not fit the rewritten header
  TPack pack(true);
  TPackSection& w = pack.Section(0);
  const int32_t rows = static_cast<int32_t>(t.values.size() / static_cast<size_t>(t.cols));
  w.BeginData(t.cols, 0);
  for (const std::string& n : t.names) w.AddName(n);
  for (const std::string& v : t.values) w.AddValue(v);
  w.RewriteHeader(0, t.cols, rows);
  if (pack.Buffer()[pack.Position()] != '\0') std::abort();

  TUnpack again(true);
  again.Open(static_cast<const char*>(pack.Buffer()), pack.Position());
  if (again.SectionCount() != 1 || again.Section(0).Rows() != rows) std::abort();
  TUnpackSection& s = again.Section(0);
  size_t k = 0;
  for (s.First(); !s.Eof(); s.Next()) {
    for (int32_t c = 0; c < t.cols; ++c) {
      // A repeated name reads the first column of that name.
      const std::string& n = t.names[static_cast<size_t>(c)];
      const std::string& v = s.FieldByName(n).AsString();
      size_t firstCol = 0;
      while (t.names[firstCol] != n) ++firstCol;
      const size_t rowStart = k - static_cast<size_t>(c);
      if (v != t.values[rowStart + firstCol]) std::abort();
      ++k;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const int32_t len = static_cast<int32_t>(size);

  // Exactly size bytes on the heap, so any read or write past Len is caught.
  std::unique_ptr<char, decltype(&std::free)> copy(
      static_cast<char*>(std::malloc(size == 0 ? 1 : size)), &std::free);
  if (size > 0) std::memcpy(copy.get(), data, size);
  TUnpack borrowing(false);
  bool borrowedOk = true;
  try {
    borrowing.Open(copy.get(), len);
  } catch (const Error&) {
    borrowedOk = false;
  }

  TUnpack owning(true);
  bool ownedOk = true;
  try {
    owning.Open(reinterpret_cast<const char*>(data), len);
  } catch (const Error&) {
    ownedOk = false;
  }
  if (borrowedOk != ownedOk) std::abort();
  if (!ownedOk) return 0;

  const Table fromBorrowed = Walk(borrowing);
  const Table fromOwned = Walk(owning);
  if (fromOwned.values != fromBorrowed.values || fromOwned.names != fromBorrowed.names) {
    std::abort();
  }
  RoundTrip(fromOwned);
  return 0;
}
