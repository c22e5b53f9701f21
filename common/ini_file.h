// Profile (ini) files read as the Windows profile functions read them: section and key names
// matched ignoring ASCII case, blanks around names and values dropped, a key ending at its
// first "=", lines starting with ";" ignored, the first of repeated sections or keys winning,
// one pair of quotes taken off a value that is looked up by key. The README lists where this
// reader departs from them and why. The file is read once into memory; a missing file reads
// as empty.
// Thread-safety: immutable after Load; const members may run on any thread.
//
//   IniFile ini = IniFile::Load(folder + "zelkasyn.ini");
//   int t = ini.ReadInteger("Set", "ConnOutTime", 30);
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelk {

struct IniEntry {
  std::string key;    // trimmed
  std::string value;  // everything after the first "=", trimmed, quotes kept
};

class IniFile {
 public:
  // Files of 4 GiB and more are read up to that size.
  static IniFile Load(const std::string& path);
  // The bytes of a file. A byte-order mark makes the rest UTF-8 (EF BB BF) or UTF-16 (FF FE,
  // FE FF) text, which is turned into GBK; characters GBK lacks become "?".
  static IniFile FromText(std::string text);

  bool Exists() const { return exists_; }
  // The text the sections were read from (after the byte-order mark decoding), for readers
  // that walk its lines themselves (ini_lines.h).
  const std::string& Contents() const { return text_; }
  // The first entry of key, with one pair of matching quotes ("..." or '...') around the value
  // taken off; def when absent or when the first line of key has no "=".
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  // The value read as an integer (decimal, "$" or "0x" hexadecimal, optional sign); def when
  // absent or not a number.
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  // An integer: 0 false, any other number true; def when absent or not a number.
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  // The section's entries as written, in file order (lines without "=" left out); empty when
  // absent.
  std::vector<IniEntry> ReadSection(const std::string& section) const;
  bool SectionExists(const std::string& section) const;
  // The first spelling of each section name, in file order.
  std::vector<std::string> SectionNames() const;

 private:
  // Pieces of text_: one big file is one string and small records, not many strings.
  struct Span {
    uint32_t begin = 0;
    uint32_t size = 0;
  };
  struct Entry {
    Span key;
    Span value;
  };
  struct Section {
    Span name;
    uint32_t first = 0;  // entries_[first, first + count)
    uint32_t count = 0;
  };
  void Parse();
  std::string Text(Span s) const { return text_.substr(s.begin, s.size); }
  std::string Unquoted(const Entry& e) const;
  const Section* Find(const std::string& section) const;
  const Entry* FindEntry(const std::string& section, const std::string& key) const;

  bool exists_ = false;
  std::string text_;
  std::vector<Section> sections_;                    // first of each name only
  std::vector<Entry> entries_;                       // of those sections, in file order
  std::unordered_map<std::string, uint32_t> index_;  // folded name -> sections_ index
};

}  // namespace zelk
