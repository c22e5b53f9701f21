#include "common/ini_file.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "common/inter_public.h"
#include "common/number_text.h"

namespace zelk {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string TrimBlanks(const std::string& s, size_t b, size_t e) {
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Names are looked up by their case-folded form.
std::string NameKey(const std::string& name) { return UpperCase(TrimBlanks(name, 0, name.size())); }

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

IniFile IniFile::Load(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return IniFile();
  std::string text;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) text.append(buf, n);
  return FromText(text);
}

IniFile IniFile::FromText(const std::string& text) {
  IniFile ini;
  ini.exists_ = true;
  // Entries before the first header, and those of a repeated section, are unreachable.
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t current = kNone;
  size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (pos < text.size()) {
    // A line ends at LF, CR LF, or a lone CR.
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = TrimBlanks(text, pos, end);
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;

    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      if (close != std::string::npos) {
        std::string name = TrimBlanks(line, 1, close);
        if (ini.index_.emplace(NameKey(name), ini.sections_.size()).second) {
          current = ini.sections_.size();
          ini.sections_.push_back(Section{std::move(name), {}, {}});
        } else {
          current = kNone;
        }
        continue;
      }
      // Without "]" the line is an ordinary one.
    }
    if (current == kNone) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    Section& s = ini.sections_[current];
    IniEntry e{TrimBlanks(line, 0, eq), TrimBlanks(line, eq + 1, line.size())};
    s.keys.emplace(UpperCase(e.key), s.entries.size());  // keeps the first of duplicate keys
    s.entries.push_back(std::move(e));
  }
  return ini;
}

const IniFile::Section* IniFile::Find(const std::string& section) const {
  const auto it = index_.find(NameKey(section));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

const IniEntry* IniFile::FindEntry(const std::string& section, const std::string& key) const {
  const Section* s = Find(section);
  if (s == nullptr) return nullptr;
  const auto it = s->keys.find(NameKey(key));
  return it == s->keys.end() ? nullptr : &s->entries[it->second];
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& def) const {
  const IniEntry* e = FindEntry(section, key);
  return e == nullptr ? def : e->value;
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  const IniEntry* e = FindEntry(section, key);
  int32_t v = 0;
  return e != nullptr && TryStrToInt(e->value, v) ? v : def;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  const IniEntry* e = FindEntry(section, key);
  int32_t v = 0;
  return e != nullptr && TryStrToInt(e->value, v) ? v != 0 : def;
}

std::vector<IniEntry> IniFile::ReadSection(const std::string& section) const {
  const Section* s = Find(section);
  return s == nullptr ? std::vector<IniEntry>() : s->entries;
}

bool IniFile::SectionExists(const std::string& section) const { return Find(section) != nullptr; }

}  // namespace zelk
