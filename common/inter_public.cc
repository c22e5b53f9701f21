/*
 * Implements the byte-wise text helpers, the version lookup for files and the name=value list. The
 * text helpers return new strings, apart from TrimmedView and StrToCharBuf, and treat text as
 * bytes; UpperCase and SameText alone step over two-byte GBK characters. GetFileVersionText picks
 * its source by file name, either IniVersionText on a loaded IniFile or GetResourceVersion.
 * TStringListEx finds names by a linear scan through GetItemName and cuts values with
 * GetSplitField.
 */
#include "common/inter_public.h"

#include <cstring>

#include "common/error.h"
#include "common/ini_file.h"
#include "common/number_text.h"
#include "platform/platform.h"

namespace zelk {

namespace {

// The cast matters where char is signed: GBK bytes from 0x80 up would be negative there and be
// trimmed as blanks.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 0x20; }

bool IsGbkLeadByte(char c) {
  const unsigned char b = static_cast<unsigned char>(c);
  return b >= 0x81 && b <= 0xFE;
}

// Inserts c before the character at 1-based position pos, when there is one.
void InsertBefore(std::string& s, size_t pos, char c) {
  if (pos >= 1 && pos <= s.size()) s.insert(pos - 1, 1, c);
}

}  // namespace

std::string TrimLeft(const std::string& s) {
  size_t b = 0;
  while (b < s.size() && IsTrimmed(s[b])) ++b;
  return s.substr(b);
}

std::string TrimRight(const std::string& s) {
  size_t e = s.size();
  while (e > 0 && IsTrimmed(s[e - 1])) --e;
  return s.substr(0, e);
}

std::string Trim(const std::string& s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && IsTrimmed(s[b])) ++b;
  while (e > b && IsTrimmed(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The result points into the caller's text, so that text must outlive it.
std::string_view TrimmedView(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && IsTrimmed(s[b])) ++b;
  while (e > b && IsTrimmed(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Skips index separators, then cuts up to the next one or the end. For "a|" and index 1, start
// equals the size, which substr accepts, giving "".
std::string GetSplitField(const std::string& s, int index, char sep) {
  if (index < 0) return "";
  size_t start = 0;
  for (int i = 0; i < index; ++i) {
    const size_t pos = s.find(sep, start);
    if (pos == std::string::npos) return "";
    start = pos + 1;
  }
  const size_t end = s.find(sep, start);
  return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string GetSplitFieldTrim(const std::string& s, int index, char sep) {
  return Trim(GetSplitField(s, index, sep));
}

// dest must have room for maxLen + 1 bytes: the whole range is cleared first, so the text is
// always ended by a 0 byte. With maxLen 3, "abcd" leaves "abc" and a 0.
void StrToCharBuf(char* dest, int maxLen, const std::string& s) {
  if (dest == nullptr || maxLen < 0) return;
  const size_t cap = static_cast<size_t>(maxLen);
  std::memset(dest, 0, cap + 1);
  const size_t nul = s.find('\0');
  size_t n = nul == std::string::npos ? s.size() : nul;
  if (n > cap) n = cap;
  if (n > 0) std::memcpy(dest, s.data(), n);
}

std::string IntToDateStr(int n) {
  // Widened first because negating INT_MIN would overflow an int.
  const int64_t v = n;
  std::string s = std::to_string(v < 0 ? -v : v);
  const char sep = Locale().DateSeparator;
  InsertBefore(s, 5, sep);
  // Position 8 already counts the first separator: 20240131 is "2024-0131" by now, and its 8th
  // character is the 3. Shorter numbers get fewer separators, so 12345 becomes "1234-5".
  InsertBefore(s, 8, sep);
  return v < 0 ? "-" + s : s;
}

// Whole copies of pad are added, so a pad of several bytes can pass width: "x" with "ab" and width
// 4 gives "ababx".
std::string PadLeftStr(const std::string& s, const std::string& pad, int width) {
  const size_t w = width < 0 ? 0 : static_cast<size_t>(width);
  std::string r = s.size() > w ? s.substr(0, w) : s;
  const std::string p = pad.empty() ? std::string(" ") : pad;
  if (r.size() >= w) return r;
  std::string front;
  while (front.size() + r.size() < w) front += p;
  return front + r;
}

std::string ReplaceAll(const std::string& s, const std::string& from, const std::string& to) {
  // An empty from would match at start again and again without moving on, and the loop would not
  // end.
  if (from.empty()) return s;
  std::string r;
  r.reserve(s.size());
  size_t start = 0;
  for (;;) {
    const size_t pos = s.find(from, start);
    if (pos == std::string::npos) break;
    r.append(s, start, pos - start);
    r += to;
    start = pos + from.size();
  }
  r.append(s, start, std::string::npos);
  return r;
}

std::string UpperCase(const std::string& s) {
  std::string r = s;
  for (size_t i = 0; i < r.size(); ++i) {
    // The second byte of a two-byte GBK character may look like a letter; it is not one.
    if (IsGbkLeadByte(r[i])) {
      // Skips the second byte: in 0x81 0x61 the 0x61 is not the letter a and must stay.
      ++i;
    } else if (r[i] >= 'a' && r[i] <= 'z') {
      r[i] = static_cast<char>(r[i] - 'a' + 'A');
    }
  }
  return r;
}

bool SameText(const char* a, size_t n, const std::string& b) {
  // UpperCase of both without the copies: a byte folding leaves a lead byte as it is, so both
  // texts are cut into characters at the same places.
  if (b.size() != n) return false;
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (size_t i = 0; i < n; ++i) {
    if (IsGbkLeadByte(a[i])) {
      if (b[i] != a[i]) return false;
      // The second byte is compared unfolded. A lead byte at the very end has no second byte, and
      // the bound check ends the loop there.
      if (++i < n && b[i] != a[i]) return false;
    } else if (fold(a[i]) != fold(b[i])) {
      return false;
    }
  }
  return true;
}

bool SameText(const std::string& a, const std::string& b) {
  return SameText(a.data(), a.size(), b);
}

std::string IniVersionText(const IniFile& ini) {
  std::string r = ini.ReadString("BaseInfo", "Version", "");
  if (r.empty()) r = ini.ReadString("busic", "version", "无版本号");
  // The default above covers an absent key; this covers a key that is present but empty.
  return r.empty() ? "无版本号" : r;
}

std::string GetFileVersionText(const std::string& fileName) {
  if (!platform::FileExists(fileName)) return "无文件";
  std::string r;
  const std::string upper = UpperCase(fileName);
  // The match is made on the upper-cased path and at any position in it, not just at its end.
  if (upper.find(".KWFRONT") != std::string::npos || upper.find(".INI") != std::string::npos) {
    r = IniVersionText(IniFile::Load(fileName));
  } else {
    r = GetResourceVersion(fileName);
  }
  return r.empty() ? "无版本号" : r;
}

std::string GetResourceVersion(const std::string& fileName) {
  return platform::ResourceVersion(fileName);
}

// A line without "=" has the name "", the same as a line that starts with "=".
std::string TStringListEx::GetItemName(int index) const {
  if (index < 0 || index >= Count()) {
    throw Error("List index out of bounds (" + std::to_string(index) + ")");
  }
  const std::string& line = lines_[static_cast<size_t>(index)];
  const size_t eq = line.find('=');
  return eq == std::string::npos ? "" : line.substr(0, eq);
}

// The value is the second "=" field, so "a=b=c" gives "b".
std::string TStringListEx::GetItemValue(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    if (GetItemName(i) == name) return GetSplitField(lines_[static_cast<size_t>(i)], 1, '=');
  }
  return "";
}

// With "a=1" and "a=2" stored, setting a to 3 rewrites the second line, while GetItemValue, which
// scans from the top, still returns "1".
void TStringListEx::SetItemValue(const std::string& name, const std::string& value) {
  for (int i = Count() - 1; i >= 0; --i) {
    if (GetItemName(i) == name) {
      lines_[static_cast<size_t>(i)] = name + "=" + value;
      return;
    }
  }
  lines_.push_back(name + "=" + value);
}

}  // namespace zelk
