// The record of every call the simulated counter received: lines in memory (the newest
// 64 MiB), optionally appended to a file, and a count per call. Secrets show as "***".
// Thread-safety: none of its own; the counter calls it under its lock.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

namespace zelk::sim {

class Journal {
 public:
  // Appends one line (no newline in it) under the name of the entry point it records.
  void Write(const std::string& function, const std::string& line);
  void Clear();
  const std::string& Text() const { return text_; }
  int CallCount(const std::string& function) const;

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
  std::map<std::string, int> counts_;
  std::unordered_set<std::string> secrets_;
  bool keep_ = true;
  std::string filePath_;
  std::unique_ptr<std::FILE, FileCloser> file_;
};

// Text in double quotes with \\, \", \n, \r and \t escaped.
std::string Quoted(const std::string& text);
inline constexpr const char* kMasked = "\"***\"";

}  // namespace zelk::sim
