/*
 * Splits text into items in one left-to-right pass, and finds a value by splitting the whole text
 * again on each call. The quoted reader and the main loop share one index, so each resumes where
 * the other stopped. No state outlives a call.
 */
#include "common/comma_text.h"

#include "common/inter_public.h"

namespace zelk {

namespace {

// NUL is not a blank, so skipping stops at it and the main loop ends there.
bool IsBlank(unsigned char c) { return c >= 1 && c <= ' '; }

// A quoted item starting at text[i] == '"'; i ends after the closing quote, or at the end
// when the quote is never closed (the rest is then the item).
std::string ReadQuoted(const std::string& text, size_t& i) {
  std::string item;
  ++i;
  while (i < text.size()) {
    if (text[i] == '"') {
      // The pair is tested before the closing quote: "a""b" reads as a"b.
      if (i + 1 < text.size() && text[i + 1] == '"') {
        item += '"';
        i += 2;
        continue;
      }
      ++i;
      return item;
    }
    item += text[i++];
  }
  return item;
}

}  // namespace

std::vector<std::string> ReadCommaText(const std::string& text) {
  std::vector<std::string> items;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && IsBlank(static_cast<unsigned char>(text[i]))) ++i;
  while (i < n && text[i] != '\0') {
    if (text[i] == '"') {
      items.push_back(ReadQuoted(text, i));
    } else {
      const size_t start = i;
      while (i<n&& static_cast<unsigned char>(text[i])> ' ' && text[i] != ',') ++i;
      // Empty when a comma stands here, so a,,b gives a, an empty item and b.
      items.push_back(text.substr(start, i - start));
    }
    while (i < n && IsBlank(static_cast<unsigned char>(text[i]))) ++i;
    if (i < n && text[i] == ',') {
      // The loop ends after a last comma, so its empty item must be added here.
      if (i + 1 == n) items.emplace_back();
      do {
        ++i;
      } while (i < n && IsBlank(static_cast<unsigned char>(text[i])));
    }
  }
  return items;
}

std::string CommaTextValue(const std::string& text, const std::string& name) {
  // Quotes are already removed, so "k=b c" yields b c for k.
  for (const std::string& item : ReadCommaText(text)) {
    const size_t eq = item.find('=');
    if (eq != std::string::npos && SameText(item.substr(0, eq), name)) return item.substr(eq + 1);
  }
  return "";
}

}  // namespace zelk
