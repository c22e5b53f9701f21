/*
 * Holds a whole profile file as one string, with sections and entries kept as offsets into it.
 * Load reads the bytes, FromText decodes marked text and limits its size, and Parse records the
 * offsets, so text_ must not change after Parse. A lookup goes from the folded section name
 * through index_ to a Section and then walks that section's slice of entries_ from the front,
 * which lets the first of repeated keys win.
 */
#include "common/ini_file.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>

#include "common/ini_lines.h"
#include "common/inter_public.h"
#include "common/number_text.h"
#include "platform/text_codec.h"

namespace zelk {

namespace {

// Offsets and sizes are stored in 32 bits, so longer text is cut to this. A real value is always
// shorter, having at least a header and an "=" before it, and so its size cannot be mistaken for
// kNoValue.
constexpr size_t kMaxText = std::numeric_limits<uint32_t>::max();

using ini_lines_detail::IsBlank;

// A line without "=" is a key without a value.
constexpr uint32_t kNoValue = std::numeric_limits<uint32_t>::max();

std::string TrimBlanks(const std::string& s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Names are looked up by their case-folded form.
std::string NameKey(const std::string& name) { return UpperCase(TrimBlanks(name)); }

// Expects a code point up to 0x10FFFF that is no surrogate. Example: 0x5E74 takes the three-byte
// branch and gives E5 B9 B4.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-16 after its byte-order mark; a lone surrogate becomes U+FFFD, an odd last byte is
// dropped.
std::string Utf16ToUtf8(const std::string& text, size_t from, bool bigEndian) {
  // Reads two bytes, so i + 1 must lie inside the text; both loop conditions below see to that.
  auto unit = [&](size_t i) -> uint32_t {
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(text[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = from; i + 1 < text.size(); i += 2) {
    uint32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < text.size()) {
      const uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i
        // skips the low half; a unit that is no low half is not skipped and gets its own turn.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    AppendUtf8(out, cp >= 0xD800 && cp <= 0xDFFF ? 0xFFFD : cp);
  }
  return out;
}

// A file saved as Unicode text says so with its byte-order mark; the rest of the system
// reads GBK.
std::string DecodeMarkedText(std::string text) {
  // On a text shorter than the mark compare just reports a difference, so short and empty files
  // pass through unchanged.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) return platform::Utf8ToGbk(text.substr(3));
  if (text.compare(0, 2, "\xFF\xFE") == 0) return platform::Utf8ToGbk(Utf16ToUtf8(text, 2, false));
  if (text.compare(0, 2, "\xFE\xFF") == 0) return platform::Utf8ToGbk(Utf16ToUtf8(text, 2, true));
  return text;
}

struct FileCloser {
  // unique_ptr calls this only for a pointer that is not null, so a failed fopen does not reach
  // fclose.
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

IniFile IniFile::Load(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  // Here exists_ stays false, which is how Exists tells a file that could not be opened from an
  // empty one.
  if (!f) return IniFile();
  std::string text;
  // Read straight into a string of the file's size: a large file is held once.
  if (std::fseek(f.get(), 0, SEEK_END) == 0) {
    const long size = std::ftell(f.get());
    // The size only serves to reserve memory; the loop below reads on to the end or the limit
    // whatever ftell said.
    if (size > 0) text.reserve(std::min(static_cast<size_t>(size), kMaxText) + 1);
    std::rewind(f.get());
  }
  char buf[65536];
  size_t n;
  while (text.size() < kMaxText && (n = std::fread(buf, 1, sizeof buf, f.get())) > 0) {
    // Cuts the last block, so the text ends exactly at the limit.
    text.append(buf, std::min(n, kMaxText - text.size()));
  }
  return FromText(std::move(text));
}

IniFile IniFile::FromText(std::string text) {
  IniFile ini;
  ini.exists_ = true;
  ini.text_ = DecodeMarkedText(std::move(text));
  // FromText can be called without Load, so the limit is applied here too, before Parse narrows
  // the offsets to 32 bits.
  if (ini.text_.size() > kMaxText) ini.text_.resize(kMaxText);
  ini.Parse();
  return ini;
}

void IniFile::Parse() {
  const std::string& t = text_;
  {
    size_t lf = 0, cr = 0;
    for (char c : t) {
      lf += c == '\n';
      cr += c == '\r';
    }
    // Only an estimate that saves regrowing. The larger of the two counts is taken so that CR LF
    // pairs do not count twice.
    entries_.reserve(std::max(lf, cr) + 1);
  }
  // Entries before the first header, and those of a repeated section, are unreachable.
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t current = kNone;
  auto span = [](size_t b, size_t e) {
    return Span{static_cast<uint32_t>(b), static_cast<uint32_t>(e - b)};
  };
  ForEachIniLine(t, [&](const IniLine& l) {
    switch (l.kind) {
      case IniLine::kBlank:
      case IniLine::kComment:
        return;
      case IniLine::kHeader: {
        const Span name = span(l.nameBegin, l.nameEnd);
        const auto index = static_cast<uint32_t>(sections_.size());
        // emplace inserts only a new name, and index is the place the section takes in the
        // push_back below. A repeated header therefore leaves the first section in force.
        if (index_.emplace(UpperCase(Text(name)), index).second) {
          // The section's entries start where the next one will be stored. They lie side by side
          // because a repeated header stops collecting instead of resuming, so first and count are
          // enough.
          sections_.push_back(Section{name, static_cast<uint32_t>(entries_.size()), 0});
          current = index;
        } else {
          current = kNone;
        }
        return;
      }
      case IniLine::kBare:
        if (current == kNone) return;
        entries_.push_back(
            Entry{span(l.nameBegin, l.nameEnd), {static_cast<uint32_t>(l.end), kNoValue}});
        ++sections_[current].count;
        return;
      case IniLine::kEntry:
        if (current == kNone) return;
        entries_.push_back(Entry{span(l.nameBegin, l.nameEnd), span(l.valueBegin, l.valueEnd)});
        ++sections_[current].count;
        return;
    }
  });
}

const IniFile::Section* IniFile::Find(const std::string& section) const {
  const auto it = index_.find(NameKey(section));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

const IniFile::Entry* IniFile::FindEntry(const std::string& section, const std::string& key) const {
  const Section* s = Find(section);
  if (s == nullptr) return nullptr;
  const std::string wanted = TrimBlanks(key);
  for (uint32_t i = s->first; i < s->first + s->count; ++i) {
    const Entry& e = entries_[i];
    // Compares inside text_, so no string is built for the keys passed over.
    if (SameText(text_.data() + e.key.begin, e.key.size, wanted)) return &e;
  }
  return nullptr;
}

std::string IniFile::Unquoted(const Entry& e) const {
  Span v = e.value;
  // Needs two characters, so a lone quote stays. A value "a b" in quotes has size 5 and shrinks to
  // 3; two quotes alone give an empty text.
  const char q = v.size >= 2 ? text_[v.begin] : '\0';
  if ((q == '"' || q == '\'') && text_[v.begin + v.size - 1] == q) v = {v.begin + 1, v.size - 2};
  return Text(v);
}

// A key without a value reads as absent, and hides later lines of the same key.
std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& def) const {
  const Entry* e = FindEntry(section, key);
  // kNoValue has to be ruled out before Unquoted, which would take it for a real length.
  return e == nullptr || e->value.size == kNoValue ? def : Unquoted(*e);
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  const Entry* e = FindEntry(section, key);
  int32_t v = 0;
  // The quotes come off first, so a quoted 30 is read as 30 too.
  return e != nullptr && e->value.size != kNoValue && TryStrToInt(Unquoted(*e), v) ? v : def;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  const Entry* e = FindEntry(section, key);
  int32_t v = 0;
  return e != nullptr && e->value.size != kNoValue && TryStrToInt(Unquoted(*e), v) ? v != 0 : def;
}

std::vector<IniEntry> IniFile::ReadSection(const std::string& section) const {
  std::vector<IniEntry> out;
  const Section* s = Find(section);
  if (s == nullptr) return out;
  out.reserve(s->count);
  for (uint32_t i = s->first; i < s->first + s->count; ++i) {
    const Entry& e = entries_[i];
    // Uses Text and not Unquoted, so quotes stay on, and repeated keys are all listed.
    if (e.value.size != kNoValue) out.push_back(IniEntry{Text(e.key), Text(e.value)});
  }
  return out;
}

bool IniFile::SectionExists(const std::string& section) const { return Find(section) != nullptr; }

std::vector<std::string> IniFile::SectionNames() const {
  std::vector<std::string> names;
  names.reserve(sections_.size());
  for (const Section& s : sections_) names.push_back(Text(s.name));
  return names;
}

}  // namespace zelk
