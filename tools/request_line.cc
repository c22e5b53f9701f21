/*
 * Turns typed request text into a function number with ordered fields, then into pack bytes and a
 * host message. A line passes through SplitWords first, while shell arguments arrive already
 * split; both meet in ParseWords, so the same field rules hold for either source. Parsing reports
 * failure through the returned text, and the builders count on separator bytes having been refused
 * there.
 */
#include "tools/request_line.h"

#include <climits>

#include "pack/pack.h"
#include "platform/text_codec.h"
#include "sim/r9sdk/message_builder.h"

namespace zelk::host_tool {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Takes an optional minus followed by digits only; an empty word, a lone "-" and a leading "+" are
// refused.
bool ParseFunction(const std::string& text, int32_t& out) {
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // Checking after each digit keeps v from overflowing on long input. INT_MAX + 1 passes here
    // because -2147483648 needs it; without the minus, the check after the sign refuses it.
    if (v > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (text[0] == '-') v = -v;
  if (v > INT_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// The pack has no escaping: 0x00 ends a text and 0x01 ends a field.
bool HasPackSeparator(const std::string& text) {
  return text.find('\0') != std::string::npos || text.find('\x01') != std::string::npos;
}

// Quotes may open and close in mid-word, so pre"mid dle"post gives the single word premid dlepost.
std::string SplitWords(const std::string& line, std::vector<std::string>& words) {
  size_t i = 0, n = line.size();
  while (true) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i >= n) return "";
    std::string word;
    while (i < n && !IsBlank(line[i])) {
      if (line[i] != '"') {
        word += line[i++];
        continue;
      }
      ++i;
      while (i < n && line[i] != '"') {
        // A backslash before any other character stays as typed, so "C:\dir" keeps its backslash.
        if (line[i] == '\\' && i + 1 < n && (line[i + 1] == '"' || line[i + 1] == '\\')) ++i;
        word += line[i++];
      }
      if (i >= n) return "unterminated quote";
      ++i;
    }
    words.push_back(word);
  }
}

std::string ParseWords(const std::vector<std::string>& words, FrontRequest& out) {
  out.fields.clear();
  if (words.empty()) return "no request";
  if (!ParseFunction(words[0], out.function)) {
    return "function number expected, not \"" + words[0] + "\"";
  }
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    size_t eq = w.find('=');
    if (eq == std::string::npos) return "field=value expected, not \"" + w + "\"";
    if (eq == 0) return "field name missing in \"" + w + "\"";
    std::string name = w.substr(0, eq), value = w.substr(eq + 1);
    if (HasPackSeparator(name) || HasPackSeparator(value)) {
      // The explicit length 2 keeps the leading 0x00 in the search set. A name holding a separator
      // is shown only up to it.
      return "field " + name.substr(0, name.find_first_of(std::string("\0\x01", 2))) +
             ": bytes 0x00 and 0x01 cannot be sent in a pack";
    }
    out.fields.emplace_back(std::move(name), std::move(value));
  }
  return "";
}

}  // namespace

std::string ParseRequestWords(const std::vector<std::string>& words, FrontRequest& out) {
  out.text.clear();
  for (const std::string& w : words) out.text += (out.text.empty() ? "" : " ") + w;
  return ParseWords(words, out);
}

std::string ParseRequestLine(const std::string& line, FrontRequest& out) {
  std::vector<std::string> words;
  std::string error = SplitWords(line, words);
  if (!error.empty()) return error;
  out.text = line;
  return ParseWords(words, out);
}

// Requests are appended to out, and those read before a bad line stay there.
std::string ParseRequestFile(const std::string& text, std::vector<FrontRequest>& out) {
  size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // pos moves past the size only after the last line, so text without a final newline is still
  // read in full.
  for (int lineNo = 1; pos <= text.size(); ++lineNo) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // Left in place, the CR would become part of the last value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    if (first == line.size() || line[first] == '#') continue;
    FrontRequest r;
    r.line = lineNo;
    std::string error = ParseRequestLine(line.substr(first), r);
    if (!error.empty()) return "line " + std::to_string(lineNo) + ": " + error;
    out.push_back(std::move(r));
  }
  return "";
}

std::string BuildRequestPack(const FrontRequest& request) {
  TPack pack(true);
  TPackSection& s = pack.Section(0);
  s.BeginData(static_cast<int32_t>(request.fields.size()), 1);
  for (const auto& f : request.fields) s.AddName(platform::Utf8ToGbk(f.first));
  // Values follow in the same order as the names, since a value belongs to its column by position
  // alone.
  for (const auto& f : request.fields) s.AddValue(platform::Utf8ToGbk(f.second));
  return std::string(pack.Buffer(), static_cast<size_t>(pack.Position()));
}

std::string BuildRequestMessage(std::string_view pack, int32_t sendId) {
  return r9sdk::RequestMessage(pack, sendId).Build();
}

}  // namespace zelk::host_tool
