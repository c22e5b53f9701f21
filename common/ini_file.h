// Profile (ini) files read with the Windows semantics the system relies on: section and key
// names matched ignoring ASCII case, blanks around keys and values dropped, a key ending at
// its first "=", lines starting with ";" ignored, the first of duplicate sections or keys
// winning. The file is read once into memory; a missing file reads as empty.
// Thread-safety: immutable after Load; const members may run on any thread.
//
//   IniFile ini = IniFile::Load(folder + "zelkasyn.ini");
//   int t = ini.ReadInteger("Set", "ConnOutTime", 30);
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace zelk {

struct IniEntry {
  std::string key;    // trimmed
  std::string value;  // everything after the first "=", trimmed
};

class IniFile {
 public:
  static IniFile Load(const std::string& path);
  static IniFile FromText(const std::string& text);

  bool Exists() const { return exists_; }
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  // The value read as an integer (decimal, "$" or "0x" hexadecimal, optional sign); def when
  // absent or not a number.
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  // An integer: 0 false, any other number true; def when absent or not a number.
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  // The section's entries in file order (lines without "=" left out); empty when absent.
  std::vector<IniEntry> ReadSection(const std::string& section) const;
  bool SectionExists(const std::string& section) const;

 private:
  struct Section {
    std::string name;
    std::vector<IniEntry> entries;
    std::unordered_map<std::string, size_t> keys;  // folded key -> first entry of that key
  };
  const Section* Find(const std::string& section) const;
  const IniEntry* FindEntry(const std::string& section, const std::string& key) const;

  bool exists_ = false;
  std::vector<Section> sections_;                  // first of each name only
  std::unordered_map<std::string, size_t> index_;  // folded name -> sections_ index
};

}  // namespace zelk
