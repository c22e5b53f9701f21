// Test helpers for the request side: one-row front requests built with TPack and opened
// with TUnpack, mapping tables loaded from a fixture or from text, and the texts that reach
// the log while a capture is alive.
// Thread-safety: one test thread; a RequestLogCapture is the process's log writer while it lives.
#pragma once

#include <memory>
#include <string>

#include "common/error.h"
#include "mapping/mapping_file.h"
#include "mapping/mapping_tables.h"
#include "pack/pack.h"
#include "pack/unpack.h"
#include "platform/platform.h"
#include "testing/files.h"
#include "testing/log_capture.h"
#include "testing/request_pack.h"

namespace zelk::test_request {

using testkit::Fields;

// A front request of one section and one row, opened and positioned on that row.
using Request = testkit::OneRowRequest;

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
  explicit MappingText(const std::string& text) : folder_("mapreq") { Write(text); }

  void Write(const std::string& text) const { folder_.Write("i_zelk_asyn.KWFront", text); }
  std::string Path() const { return folder_.Path() + "i_zelk_asyn.KWFront"; }
  std::unique_ptr<MappingTables> Load() const {
    return LoadTables(folder_.Path(), "i_zelk_asyn.KWFront");
  }

 private:
  testkit::ScratchFolder folder_;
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

using RequestLogCapture = testkit::LogCapture;

}  // namespace zelk::test_request
