// The record of every call the simulated counter received: lines in memory (the newest
// 64 MiB), optionally appended to a file, and a count per call. Secrets show as "***".
// Thread-safe: every member may be called from any thread. Counting a call of a known entry
// point takes no lock, so the counter's many callers do not meet here.
//
//   journal.Count("Fix_Run");
//   if (journal.Keeping()) journal.Append("Fix_Run(1001) -> 1 ...");
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace zelk::sim {

class Journal {
 public:
  Journal();

  // One more call of the entry point function. Its text must stay where it is for the
  // journal's life (the entry points' names are literals): its address finds its counter.
  void Count(std::string_view function);
  // Whether a line would go anywhere (memory or file); callers skip building lines otherwise.
  bool Keeping() const { return keeping_.load(std::memory_order_relaxed); }
  // Appends one line (no newline in it).
  void Append(const std::string& line);
  void Clear();
  std::string Text() const;
  int CallCount(std::string_view function) const;

  void KeepInMemory(bool keep);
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

  // The entry points' counters, fixed at construction so counting needs no lock, found
  // through an open table keyed by a few of the name's bytes: every call of the counter looks
  // one up, and that cost lands in both sides of every benchmark against the stand-in.
  struct KnownSlot {
    std::string_view name;  // empty: a free slot
    size_t index = 0;
  };
  static constexpr size_t kSlots = 256;
  static size_t SlotOf(std::string_view name);
  // The index of a known entry point, or -1.
  long KnownIndex(std::string_view name) const;
  std::unique_ptr<KnownSlot[]> slots_;
  // Before that table, one keyed by the name's address: each slot holds the address, length
  // and index of the last known name counted through it, in one word (0: none yet).
  static constexpr size_t kAddressSlots = 128;
  std::unique_ptr<std::atomic<uint64_t>[]> byAddress_;
  size_t knownCount_ = 0;
  std::unique_ptr<std::atomic<int>[]> knownCounts_;

  mutable std::mutex mu_;  // the lines, the file and the counts of other names
  std::string text_;
  std::map<std::string, int, std::less<>> otherCounts_;
  bool keep_ = true;
  std::string filePath_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::atomic<bool> keeping_{true};  // keep_ || file_, readable without mu_

  mutable std::shared_mutex secretsMu_;
  std::unordered_set<std::string> secrets_;
};

// Text in double quotes with \\, \", \n, \r and \t escaped.
std::string Quoted(const std::string& text);
inline constexpr const char* kMasked = "\"***\"";

}  // namespace zelk::sim
