// Test helpers for the request side: one-row front requests built with TPack and opened
// with TUnpack, mapping tables loaded from a fixture or from text, and the texts that reach
// the log while a capture is alive.
// Thread-safety: one test thread; a RequestLogCapture is the process's log writer while it lives.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "log/kw_write_log.h"
#include "log/log_capture.h"
#include "log/write_log.h"
#include "mapping/mapping_file.h"
#include "mapping/mapping_tables.h"
#include "pack/pack.h"
#include "pack/unpack.h"
#include "platform/platform.h"

namespace zelk::test_request {

using Fields = std::vector<std::pair<std::string, std::string>>;

// A front request of one section and one row, opened and positioned on that row.
class Request {
 public:
  Request(std::initializer_list<std::pair<std::string, std::string>> fields)
      : Request(Fields(fields)) {}
  explicit Request(const Fields& given) : reader_(true) {
    // A pack has at least one column; an unrelated one stands in for "no fields".
    const Fields fields = given.empty() ? Fields{{"_no_fields", ""}} : given;
    TPack pack(true);
    TPackSection& s = pack.Section(0);
    s.BeginData(static_cast<int32_t>(fields.size()), 1);
    for (const auto& f : fields) s.AddName(f.first);
    for (const auto& f : fields) s.AddValue(f.second);
    reader_.Open(static_cast<const char*>(pack.Buffer()), pack.Position());
  }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  TUnpack& operator*() { return reader_; }
  TUnpack* operator->() { return &reader_; }

 private:
  TUnpack reader_;
};

// Tables that read folder + name as their mapping file, loaded the way start-up does.
inline std::unique_ptr<MappingTables> LoadTables(const std::string& folder,
                                                 const std::string& name) {
  auto t = std::make_unique<MappingTables>();
  t->exeFolder = folder;
  t->fileName = folder + name;
  MappingCaches load;  // the tests bring their own caches to the lookups
  LoadMappingFile(*t, load);
  return t;
}

inline std::string Fixture(const std::string& name) {
  return std::string(ZELK_MAPPING_TESTDATA) + name;
}

inline std::unique_ptr<MappingTables> LoadFixture(const std::string& name) {
  return LoadTables(ZELK_MAPPING_TESTDATA, name);
}

// A mapping file i_zelk_asyn.KWFront written from text into a fresh temporary folder.
class MappingText {
 public:
  explicit MappingText(const std::string& text) {
    static std::atomic<int> serial{0};
    folder_ = ::testing::TempDir() + "mapreq_" + std::to_string(serial++) + platform::kPathSep;
    platform::CreateDirs(folder_);
    Write(text);
  }
  ~MappingText() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  MappingText(const MappingText&) = delete;
  MappingText& operator=(const MappingText&) = delete;

  void Write(const std::string& text) const { std::ofstream(Path(), std::ios::binary) << text; }
  std::string Path() const { return folder_ + "i_zelk_asyn.KWFront"; }
  std::unique_ptr<MappingTables> Load() const { return LoadTables(folder_, "i_zelk_asyn.KWFront"); }

 private:
  std::string folder_;
};

// The message of the zelk::Error that f raises, or "(no error)".
template <typename F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

using RequestLogCapture = LogCapture;

}  // namespace zelk::test_request
