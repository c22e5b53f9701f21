// The mapping file as the ini reader sees it, line by line (common/ini_lines.h): every
// section header with its line, and the entries the reader keeps for each section, so a
// finding can name its line. Reports what the reader itself leaves unread: lines before
// the first header, repeated and unnamed sections, lines without "=".
// Thread-safety: an Outline is immutable once read.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/check_findings.h"

namespace zelk::kwcheck {

struct OutlineEntry {
  uint32_t line = 0;
  std::string key;    // trimmed
  std::string value;  // all after the first "=", trimmed
};

struct OutlineSection {
  uint32_t line = 0;
  std::string name;
  std::string folded;  // the name in upper case, as the reader matches it
  bool read = false;   // the first section of its name; later ones are never read
  std::vector<OutlineEntry> entries;
};

class Outline {
 public:
  // text: the file as the reader holds it (IniFile::Contents()).
  static Outline Read(const std::string& text, Findings& findings);

  const std::vector<OutlineSection>& Sections() const { return sections_; }
  // The section the reader returns for name (matched ignoring ASCII case), or nullptr.
  const OutlineSection* Find(const std::string& name) const;

 private:
  std::vector<OutlineSection> sections_;
  std::unordered_map<std::string, size_t> first_;  // folded name -> index
};

}  // namespace zelk::kwcheck
