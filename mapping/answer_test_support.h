// Test helpers for the answer side: counter answers and front requests as opened V1 packs,
// field-map entries, and the texts that reach the log while a capture is alive.
// Thread-safety: one test thread; a LogCapture is the process's log writer while it lives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/inter_public.h"
#include "mapping/mapping_tables.h"
#include "pack/unpack.h"
#include "testing/log_capture.h"
#include "testing/request_pack.h"

namespace zelk::testing_support {

using testkit::Row;

// Writes a one-section V1 pack with TPack; the raw bytes.
inline std::string WritePack(const std::vector<std::string>& cols, const std::vector<Row>& rows) {
  return testkit::PackBytes(cols, rows);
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

using testkit::LogCapture;

}  // namespace zelk::testing_support
