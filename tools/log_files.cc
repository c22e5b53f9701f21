/*
 * Recognises log files by name and collects those of one log in the order they were written.
 * FindLogFiles gets the candidates from ListLogFiles, which keeps the names ParseLogFileName
 * accepts, then settles on a log name if none was given, filters by it and sorts with
 * WrittenBefore. Errors come back as text, and an empty text means success.
 */
#include "tools/log_files.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/platform.h"
#include "platform/shared_reading.h"

namespace zelk::log_tool {

namespace {

bool AllDigits(const std::string& s, size_t from, size_t to) {
  // An empty range is no number, so a name that ends in "_" is not read as a rotated part.
  if (from >= to) return false;
  for (size_t i = from; i < to; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// Checks ranges only: 20241331 fails, but 20240231 passes.
bool PlausibleDate(int32_t d) {
  const int month = d / 100 % 100, day = d % 100;
  return d / 10000 >= 1900 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

std::string Joined(const std::set<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
  return s;
}

}  // namespace

bool ParseLogFileName(const std::string& fileName, LogFileName& out) {
  const std::string ext = ".log";
  // Date, extension and at least one character of name make 13, which also keeps the substr
  // offsets below in range.
  if (fileName.size() < 8 + ext.size() + 1) return false;
  std::string tail = fileName.substr(fileName.size() - ext.size());
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (tail != ext || !AllDigits(fileName, 0, 8)) return false;
  const int32_t date = std::stoi(fileName.substr(0, 8));
  if (!PlausibleDate(date)) return false;
  std::string stem = fileName.substr(8, fileName.size() - 8 - ext.size());
  int part = 0;
  // A rotated part is the file's stem + "_" + N; no log name ends in "_" + digits.
  const size_t cut = stem.rfind('_');
  // For "i_zelk_asyn__12" the cut is at the last "_", leaving the name "i_zelk_asyn_" and part 12.
  // At most nine digits are taken, so stoi cannot overflow; a longer number stays in the name.
  if (cut != std::string::npos && cut > 0 && AllDigits(stem, cut + 1, stem.size()) &&
      stem.size() - cut - 1 <= 9) {
    part = std::stoi(stem.substr(cut + 1));
    stem.resize(cut);
  }
  if (stem.empty() || part < 0) return false;
  out.date = date;
  out.name = stem;
  out.part = part;
  return true;
}

// Ignores the log name, so it orders files of a single log.
bool WrittenBefore(const LogFileName& a, const LogFileName& b) {
  if (a.date != b.date) return a.date < b.date;
  // Just one of the two has part 0, the file still being written, and that one comes later.
  if ((a.part == 0) != (b.part == 0)) return a.part != 0;
  return a.part < b.part;
}

bool ListLogFiles(const std::string& folder, std::vector<LogFile>& out) {
  out.clear();
  std::vector<std::string> names;
  if (!platform::ListFiles(folder, names)) return false;
  std::string base = folder;
  if (!base.empty() && base.back() != platform::kPathSep && base.back() != '/')
    base += platform::kPathSep;
  for (const std::string& n : names) {
    LogFile f;
    if (ParseLogFileName(n, f.id)) {
      f.path = base + n;
      out.push_back(f);
    }
  }
  return true;
}

// An empty name is filled in with the log chosen, so passing the same string again asks for that
// log and skips the choice.
std::string FindLogFiles(const std::string& folder, std::string& name, std::vector<LogFile>& out) {
  std::vector<LogFile> all;
  out.clear();
  if (!ListLogFiles(folder, all)) return "cannot read the folder " + folder;
  if (name.empty()) {
    // Each set narrows the one before: all names, those ending in "_", and those without the trace
    // ending. The first set with exactly one name decides. With WriteLog, i_zelk_asyn_ and
    // i_zelk_asyn_trace_ the sizes are 3, 2 and 1, so i_zelk_asyn_ is picked.
    std::set<std::string> names, library, hosted;
    for (const LogFile& f : all) {
      const std::string& n = f.id.name;
      names.insert(n);
      // back() needs a non-empty name, which ParseLogFileName guarantees.
      if (n.back() != '_') continue;
      library.insert(n);
      // The trace build's log is zelk-host --trace's, written beside the host's own.
      const std::string trace = "_trace_";
      if (n.size() < trace.size() || n.compare(n.size() - trace.size(), trace.size(), trace) != 0)
        hosted.insert(n);
    }
    if (names.empty()) return "no log files (YYYYMMDD + name + .log) in " + folder;
    if (names.size() == 1)
      name = *names.begin();
    else if (library.size() == 1)
      name = *library.begin();
    else if (hosted.size() == 1)
      name = *hosted.begin();
    else
      return "several logs in " + folder + ": " + Joined(names) + "; choose one with --name";
  }
  for (const LogFile& f : all)
    if (f.id.name == name) out.push_back(f);
  if (out.empty()) return "no files of the log " + name + " in " + folder;
  std::sort(out.begin(), out.end(),
            [](const LogFile& a, const LogFile& b) { return WrittenBefore(a.id, b.id); });
  return "";
}

std::string DateText(int32_t date) {
  char buf[32];
  // A date of 0 gives "0000-00-00".
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
  return buf;
}

}  // namespace zelk::log_tool
