// libFuzzer target: arbitrary bytes checked as a mapping file by kwfront-check's entry point,
// and its findings printed in both forms. Every input must give findings, never a crash, a
// hang or an exception; findings come sorted by line, none past the file's last line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "log/write_log.h"
#include "tools/check_findings.h"
#include "tools/mapping_check.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Lines as the ini reader counts them.
uint32_t LineCount(const std::string& t) {
  uint32_t n = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\n' || (t[i] == '\r' && (i + 1 == t.size() || t[i + 1] != '\n'))) ++n;
  }
  return n + 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Log texts are dropped: kept ones would pile up across runs and look like leaks.
  zelk::InstallLogWriter(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zelk::kwcheck;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const Findings f = CheckMappingText(bytes);
  const std::vector<Finding> sorted = f.Sorted();
  Check(sorted.size() + f.NotKept() == f.Errors() + f.Warnings());
  if (bytes.empty()) Check(f.Errors() == 1 && sorted.size() == 1 && sorted[0].line == 0);
  const uint32_t lines = LineCount(bytes);
  for (size_t i = 0; i < sorted.size(); ++i) {
    Check(!sorted[i].text.empty());
    Check(sorted[i].line <= lines);
    if (i > 0) Check(sorted[i - 1].line <= sorted[i].line);
  }
  const std::string text = FindingsText("f", f);
  const std::string json = FindingsJson("f", f);
  Check(json.front() == '[' && json.find('\n') != std::string::npos);
  for (unsigned char c : json) Check(c >= 0x20 || c == '\n');
  (void)text;
  return 0;
}
