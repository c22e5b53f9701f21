// libFuzzer target: arbitrary bytes read as a profile file, then looked up by fixed names and
// by names cut out of the input, checking that what ReadSection lists ReadString finds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "common/inter_public.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Texts between "[" and the next "]" on the same line: the section names the file may hold.
std::vector<std::string> BracketNames(const std::string& text) {
  std::vector<std::string> names;
  size_t pos = 0;
  while (names.size() < 8) {
    const size_t open = text.find('[', pos);
    if (open == std::string::npos) break;
    const size_t close = text.find_first_of("]\r\n", open + 1);
    if (close == std::string::npos) break;
    if (text[close] == ']') names.push_back(text.substr(open + 1, close - open - 1));
    pos = close;
  }
  return names;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

void Probe(const zelk::IniFile& ini, const std::string& section) {
  const std::vector<zelk::IniEntry> entries = ini.ReadSection(section);
  if (!entries.empty()) Check(ini.SectionExists(section));
  const std::string absent("\x01<absent>\x01");
  for (size_t i = 0; i < entries.size() && i < 64; ++i) {
    const zelk::IniEntry& e = entries[i];
    Check(!HasLineBreak(e.key) && !HasLineBreak(e.value));
    Check(e.key.find('=') == std::string::npos);
    // The first entry of a key is the one lookups return, one pair of quotes taken off.
    std::string first = e.value;
    for (size_t j = 0; j < i; ++j) {
      if (zelk::SameText(entries[j].key, e.key)) {
        first = entries[j].value;
        break;
      }
    }
    if (first.size() >= 2 && (first[0] == '"' || first[0] == '\'') && first.back() == first[0])
      first = first.substr(1, first.size() - 2);
    // A line of the key without "=" before it hides it from lookups.
    const std::string got = ini.ReadString(section, e.key, absent);
    Check(got == first || got == absent);
    (void)ini.ReadInteger(section, e.key, 0);
    (void)ini.ReadBool(section, e.key, false);
  }
  (void)ini.ReadString(section, "Version", "");
  (void)ini.ReadInteger(section, "ConnOutTime", 30);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const zelk::IniFile ini = zelk::IniFile::FromText(text);
  for (const char* name : {"Set", "log", "BaseInfo", "busic", "FunctionNo", ""}) Probe(ini, name);
  for (const std::string& name : BracketNames(text)) {
    Probe(ini, name);
    Probe(ini, zelk::UpperCase(name));
  }
  return 0;
}
