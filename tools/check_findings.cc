/*
 * Collects findings, counts them by severity and renders them as terminal lines or as a JSON
 * array. Both renderers go through Sorted, so they show the same findings in line order. Message
 * texts stay GBK until they are rendered, when they become UTF-8 and have their control characters
 * escaped; the file name is not converted. Quote is used earlier, while a message is being put
 * together.
 */
#include "tools/check_findings.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/text_codec.h"

namespace zelk::kwcheck {

namespace {

// Counted in GBK bytes before escaping, so 20 two-byte characters fit, and escapes may make the
// result longer.
constexpr size_t kQuoted = 40;

const char* SeverityName(Severity s) { return s == Severity::kError ? "error" : "warning"; }

// Bytes that would break a terminal line or a JSON string.
std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  // The byte must be unsigned: as a signed char, the bytes of multi-byte characters would be
  // negative and fall under the test for control characters.
  for (unsigned char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Control characters shown as \xNN, so a message stays one line.
std::string Visible(const std::string& gbk) {
  std::string out;
  for (unsigned char c : gbk) {
    // Works on GBK as well as UTF-8, since neither uses these byte values inside a multi-byte
    // character. Byte 0x1B becomes \x1B.
    if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

void Findings::Add(uint32_t line, Severity severity, std::string text) {
  (severity == Severity::kError ? errors_ : warnings_)++;
  // Past kKept only the counts go on rising.
  if (items_.size() < kKept) items_.push_back(Finding{line, severity, std::move(text)});
}

std::vector<Finding> Findings::Sorted() const {
  std::vector<Finding> sorted = items_;
  // Stable, so findings of one line keep the order they were added in.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  return sorted;
}

std::string FindingsText(const std::string& fileName, const Findings& findings) {
  std::string out;
  for (const Finding& f : findings.Sorted()) {
    out += fileName;
    if (f.line != 0) out += ":" + std::to_string(f.line);
    // Names the file gave go into messages unquoted too: no byte of theirs may drive the
    // terminal.
    out += std::string(": ") + SeverityName(f.severity) + ": " +
           Visible(platform::GbkToUtf8(f.text)) + "\n";
  }
  return out;
}

std::string FindingsJson(const std::string& fileName, const Findings& findings) {
  std::string out = "[";
  bool first = true;
  for (const Finding& f : findings.Sorted()) {
    out += first ? "\n" : ",\n";
    first = false;
    out += "  {\"file\": " + JsonString(fileName) + ", \"line\": " + std::to_string(f.line) +
           ", \"severity\": \"" + SeverityName(f.severity) +
           "\", \"message\": " + JsonString(platform::GbkToUtf8(f.text)) + "}";
  }
  // With no findings the result is "[]" and a line break.
  return out + (first ? "]\n" : "\n]\n");
}

std::string Quote(const std::string& gbk) {
  if (gbk.size() <= kQuoted) return "\"" + Visible(gbk) + "\"";
  size_t cut = 0;
  while (cut < gbk.size()) {
    const auto c = static_cast<unsigned char>(gbk[cut]);
    // Steps over whole characters so that the cut never splits one: after 39 ASCII bytes a
    // two-byte character would reach 41, so the text ends at 39.
    const size_t len = c >= 0x81 && c <= 0xFE && cut + 1 < gbk.size() ? 2 : 1;
    if (cut + len > kQuoted) break;
    cut += len;
  }
  return "\"" + Visible(gbk.substr(0, cut)) + "...\"";
}

}  // namespace zelk::kwcheck
