// The line-by-line reading of a profile (ini) file that IniFile is built from, for readers
// that need what the reader makes of each line and where: IniFile's parse and the mapping
// file checker. Offsets index the text given; names and values are trimmed of blanks.
// Thread-safety: pure function.
//
//   ForEachIniLine(text, [&](const IniLine& l) {
//     if (l.kind == IniLine::kHeader) std::cout << l.number << ": [" << l.Name(text) << "]\n";
//   });
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelk {

struct IniLine {
  enum Kind {
    kBlank,    // nothing but blanks
    kComment,  // starts with ";"
    kHeader,   // "[" name "]": name is the section name
    kEntry,    // key "=" value
    kBare,     // text without "=": name is all of it (a key without a value)
  };
  Kind kind = kBlank;
  uint32_t number = 0;  // from 1; LF, CR LF and a lone CR each end a line
  size_t begin = 0;     // the line without its line break and outer blanks
  size_t end = 0;
  size_t nameBegin = 0, nameEnd = 0;
  size_t valueBegin = 0, valueEnd = 0;  // kEntry only

  std::string Name(const std::string& text) const {
    return text.substr(nameBegin, nameEnd - nameBegin);
  }
  std::string Value(const std::string& text) const {
    return text.substr(valueBegin, valueEnd - valueBegin);
  }
};

namespace ini_lines_detail {

// Ctrl-Z too: old editors end a text file with it.
inline bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1A';
}

inline bool IsGbkLead(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x81 && u <= 0xFE;
}

}  // namespace ini_lines_detail

// Calls visit(const IniLine&) for every line of text, in order.
template <class Visit>
void ForEachIniLine(const std::string& t, Visit&& visit) {
  using ini_lines_detail::IsBlank;
  using ini_lines_detail::IsGbkLead;
  const size_t n = t.size();
  size_t pos = 0;
  uint32_t number = 0;
  while (pos < n) {
    size_t end = pos;
    while (end < n && t[end] != '\n' && t[end] != '\r') ++end;
    IniLine l;
    l.number = ++number;
    size_t b = pos;
    size_t e = end;
    pos = end;
    if (pos < n && t[pos] == '\r') ++pos;
    if (pos < n && t[pos] == '\n') ++pos;
    while (b < e && IsBlank(t[b])) ++b;
    while (e > b && IsBlank(t[e - 1])) --e;
    l.begin = b;
    l.end = e;

    if (b == e) {
      l.kind = IniLine::kBlank;
      visit(static_cast<const IniLine&>(l));
      continue;
    }
    if (t[b] == ';') {
      l.kind = IniLine::kComment;
      visit(static_cast<const IniLine&>(l));
      continue;
    }
    if (t[b] == '[') {
      // The name runs to the last "]" of the line; without one the line is an ordinary one.
      // The second byte of a GBK character is no bracket.
      size_t close = e;
      for (size_t i = b + 1; i < e; ++i) {
        if (IsGbkLead(t[i])) {
          ++i;
        } else if (t[i] == ']') {
          close = i;
        }
      }
      if (close != e) {
        size_t nb = b + 1;
        size_t ne = close;
        while (nb < ne && IsBlank(t[nb])) ++nb;
        while (ne > nb && IsBlank(t[ne - 1])) --ne;
        l.kind = IniLine::kHeader;
        l.nameBegin = nb;
        l.nameEnd = ne;
        visit(static_cast<const IniLine&>(l));
        continue;
      }
    }
    size_t eq = b;
    while (eq < e && t[eq] != '=') ++eq;
    l.nameBegin = b;
    if (eq == e) {
      l.kind = IniLine::kBare;
      l.nameEnd = e;
      visit(static_cast<const IniLine&>(l));
      continue;
    }
    size_t ke = eq;
    while (ke > b && IsBlank(t[ke - 1])) --ke;
    size_t vb = eq + 1;
    while (vb < e && IsBlank(t[vb])) ++vb;
    l.kind = IniLine::kEntry;
    l.nameEnd = ke;
    l.valueBegin = vb;
    l.valueEnd = e;
    visit(static_cast<const IniLine&>(l));
  }
}

}  // namespace zelk
