// What kwfront-check found: errors and warnings by line, and the two forms they are printed
// in (FILE:LINE: error: text for editors and CI, a JSON array for tools). Texts are kept as
// the file's GBK bytes and turned into UTF-8 when printed.
// Thread-safety: a Findings is used by one thread; the formatters are pure functions.
//
//   Findings f;
//   f.Error(12, "unknown tag <SELCT>");
//   std::cout << FindingsText("i_zelk_asyn.KWFront", f);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelk::kwcheck {

enum class Severity { kError, kWarning };

struct Finding {
  uint32_t line = 0;  // 0: the file as a whole
  Severity severity = Severity::kError;
  std::string text;  // GBK
};

class Findings {
 public:
  // A file of garbage can make a finding of every line; beyond this many only the counts
  // go on.
  static constexpr size_t kKept = 10000;

  void Error(uint32_t line, std::string text) { Add(line, Severity::kError, std::move(text)); }
  void Warning(uint32_t line, std::string text) { Add(line, Severity::kWarning, std::move(text)); }
  void Add(uint32_t line, Severity severity, std::string text);

  size_t Errors() const { return errors_; }
  size_t Warnings() const { return warnings_; }
  size_t NotKept() const { return errors_ + warnings_ - items_.size(); }
  // By line; findings of one line in the order they were made.
  std::vector<Finding> Sorted() const;

 private:
  std::vector<Finding> items_;
  size_t errors_ = 0;
  size_t warnings_ = 0;
};

// One line per finding: "FILE:LINE: error: text" ("FILE: error: text" for line 0), UTF-8.
std::string FindingsText(const std::string& fileName, const Findings& findings);
// [{"file": ..., "line": N, "severity": "error"|"warning", "message": ...}, ...], UTF-8.
std::string FindingsJson(const std::string& fileName, const Findings& findings);

// A piece of the file quoted in a message: at most 40 bytes, cut between GBK characters,
// "..." marking a cut.
std::string Quote(const std::string& gbk);

}  // namespace zelk::kwcheck
