// Test helpers for the answer side: counter answers and front requests as opened V1 packs,
// field-map entries, and the texts that reach the log while a capture is alive.
// Thread-safety: one test thread; a LogCapture is the process's log writer while it lives.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/inter_public.h"
#include "log/log_capture.h"
#include "log/write_log.h"
#include "mapping/mapping_tables.h"
#include "pack/pack.h"
#include "pack/unpack.h"
#include "platform/platform.h"

namespace zelk::testing_support {

using Row = std::vector<std::string>;

// Writes a one-section V1 pack with TPack; the raw bytes.
inline std::string WritePack(const std::vector<std::string>& cols, const std::vector<Row>& rows) {
  TPack pack(true);
  TPackSection& s = pack.Section(0);
  s.BeginData(static_cast<int32_t>(cols.size()), static_cast<int32_t>(rows.size()));
  for (const std::string& c : cols) s.AddName(c);
  for (const Row& r : rows)
    for (const std::string& v : r) s.AddValue(v);
  return std::string(pack.Buffer(), static_cast<size_t>(pack.Position()));
}

// An owning reader over such a pack, positioned on its first row.
class Pack {
 public:
  Pack(const std::vector<std::string>& cols, const std::vector<Row>& rows) : reader_(true) {
    const std::string bytes = WritePack(cols, rows);
    reader_.Open(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  TUnpack& operator*() { return reader_; }
  TUnpack* operator->() { return &reader_; }

 private:
  TUnpack reader_;
};

inline TFieldMapRec Rec(const std::string& col, const std::string& kind, const std::string& a1 = "",
                        const std::string& a2 = "", const std::string& a3 = "",
                        const std::string& a4 = "") {
  return MakeFieldMapRec(col, kind, a1, a2, a3, a4);
}

inline void AddDict(TStrOrderList<std::string>& dict, const std::string& key,
                    const std::string& value) {
  auto v = std::make_unique<std::string>(value);
  dict.Add(key, v);
}

using zelk::LogCapture;

}  // namespace zelk::testing_support
