// Byte-wise text helpers used by every subsystem: fields of separated texts, trimming,
// fixed character buffers, date text, padding, the name=value list TStringListEx, and the
// version text of settings, mapping and library files.
// Thread-safety: the functions keep no state and may run on any thread; a TStringListEx
// has no lock of its own.
//
//   GetSplitField("a|b|c", 1, '|') == "b"     // counts bytes: a separator byte inside a
//                                             // two-byte GBK character splits there too
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// Blanks and control characters (bytes 0x00..0x20) removed at both ends.
std::string Trim(const std::string& s);
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
// The same without a copy: the trimmed part of s.
std::string_view TrimmedView(std::string_view s);

// The index-th field (0-based) of s split at sep, untrimmed; "" when index < 0 or s has
// fewer fields.
std::string GetSplitField(const std::string& s, int index, char sep);
// The same field, trimmed.
std::string GetSplitFieldTrim(const std::string& s, int index, char sep);

// Sets maxLen + 1 bytes of dest to 0, then copies at most maxLen bytes of s (up to its
// first 0 byte).
void StrToCharBuf(char* dest, int maxLen, const std::string& s);
// Decimal text of |n| with the date separator before the 5th and the 8th character, "-" in
// front when n < 0: 20240131 -> "2024-01-31".
std::string IntToDateStr(int n);
// s cut to width bytes, then pad (" " when empty) put in front while shorter than width.
std::string PadLeftStr(const std::string& s, const std::string& pad, int width);

// Every occurrence of from replaced by to, left to right, without rescanning (from not empty).
std::string ReplaceAll(const std::string& s, const std::string& from, const std::string& to);
// ASCII-only case folding; GBK bytes stay as they are.
std::string UpperCase(const std::string& s);
// UpperCase(a) == UpperCase(b), compared in place.
bool SameText(const std::string& a, const std::string& b);
// SameText of the n bytes at a and b.
bool SameText(const char* a, size_t n, const std::string& b);

// "无文件", the ini version keys of a .KWFront/.ini file, or the resource version.
std::string GetFileVersionText(const std::string& fileName);
class IniFile;
// The version keys of a parsed settings or mapping file, or "无版本号".
std::string IniVersionText(const IniFile& ini);
// "v" + four numbers of the file version, or "0.0.0.0".
std::string GetResourceVersion(const std::string& fileName);

// Lines of the form name=value; names compared byte for byte and case-sensitively, the
// value ending at the next "=".
class TStringListEx {
 public:
  void Add(const std::string& line) { lines_.push_back(line); }
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& Line(int index) const { return lines_.at(static_cast<size_t>(index)); }
  void Clear() { lines_.clear(); }

  std::string GetItemName(int index) const;  // text before the first "=", "" without one
  std::string GetItemValue(const std::string& name) const;  // first match from the top
  void SetItemValue(const std::string& name,
                    const std::string& value);  // last match from the bottom, or append

 private:
  std::vector<std::string> lines_;
};

}  // namespace zelk
