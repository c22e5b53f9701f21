// The record of every call the simulated counter received: lines in memory (the newest
// 64 MiB), optionally appended to a file, and a count per call. Secrets show as "***".
// Thread-safety: none of its own; the counter calls it under its lock.
//
//   journal.Count("Fix_Run");
//   if (journal.Keeping()) journal.Append("Fix_Run(1001) -> 1 ...");
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

namespace zelk::sim {

class Journal {
 public:
  // One more call of the entry point function.
  void Count(std::string_view function);
  // Whether a line would go anywhere (memory or file); callers skip building lines otherwise.
  bool Keeping() const { return keep_ || file_ != nullptr; }
  // Appends one line (no newline in it).
  void Append(const std::string& line);
  void Clear();
  const std::string& Text() const { return text_; }
  int CallCount(std::string_view function) const;

  void KeepInMemory(bool keep) { keep_ = keep; }
  // Appends to path from now on; "" stops writing to a file.
  void SetFile(const std::string& path);

  // Texts that must never appear: encoded passwords and tokens.
  void AddSecret(const std::string& secret);
  bool IsSecret(const std::string& value) const;
  // value quoted for a journal line, or "***" when it is a secret.
  std::string Shown(const std::string& value) const;

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };

  std::string text_;
  std::map<std::string, int, std::less<>> counts_;
  std::unordered_set<std::string> secrets_;
  bool keep_ = true;
  std::string filePath_;
  std::unique_ptr<std::FILE, FileCloser> file_;
};

// Text in double quotes with \\, \", \n, \r and \t escaped.
std::string Quoted(const std::string& text);
inline constexpr const char* kMasked = "\"***\"";

}  // namespace zelk::sim
