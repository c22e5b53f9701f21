/*
 * Finds account values in log text by the fixed text in front of them and replaces most of their
 * characters with "*". FindAccounts makes one pass and returns byte spans in order and without
 * overlap. AccountsIn trims and filters them, while MaskAccounts copies the text between them and
 * sends each value through MaskAccount. The scan moves by whole GBK characters, so a trail byte is
 * not taken for the start of a marker.
 */
#include "tools/log_accounts.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace zelk::log_tool {

namespace {

// Bytes of the GBK character at text[i].
size_t CharLength(const std::string& text, size_t i) {
  // The result is at least 1, so loops that advance by it end. A lead byte without a valid trail,
  // or at the end of the text, counts as one byte.
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x81 || lead == 0xFF || i + 1 >= text.size()) return 1;
  const auto trail = static_cast<unsigned char>(text[i + 1]);
  return trail >= 0x40 && trail <= 0xFE && trail != 0x7F ? 2 : 1;
}

// A fixed text after which an account stands, up to the first of stops (or the end).
struct Marker {
  const char* before;
  // An empty string lets the value run to the end of the text.
  const char* stops;
};

// Longer markers first where one begins another.
const Marker kMarkers[] = {
    {"Values[sFundAcco]:", "|,"},  // a failed login's marker "account|hh:mm:ss", or "***"
    {"sFundAcco:", ","},
    {"sFundAcco", ")"},
    {")为：", ""},  // the customer number the counter gave at login
    {"FID_KHH:", ","},
    {"资金账户:", ","},
    {"sConnUser:", ","},
};

// Request and row lines: NAME(CODE):value or NAME(CODE_TYPE):value.
const char* const kAccountFields[] = {"FID_KHH", "FID_ZJZH", "FID_GDH", "FID_YHZH"};
// Either list is enough: a field with one of these codes counts whatever its name.
const char* const kAccountCodes[] = {"605", "716"};

// Moves by characters because "|" (0x7C) can also be a GBK trail byte and must not cut a value
// there.
size_t ValueEnd(const std::string& text, size_t from, const char* stops) {
  size_t i = from;
  while (i < text.size()) {
    if (*stops && std::strchr(stops, text[i])) break;
    i += CharLength(text, i);
  }
  return std::min(i, text.size());
}

bool EndsWithAt(const std::string& text, size_t end, const char* word) {
  const size_t n = std::strlen(word);
  // The length is tested first, since end - n would wrap for a word longer than the text before
  // end.
  return end >= n && text.compare(end - n, n, word) == 0;
}

// At text[at] == '(': the value's start of an account field, or 0.
size_t AccountFieldValue(const std::string& text, size_t at) {
  size_t i = at + 1;
  const size_t codeStart = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == codeStart) return 0;
  // Taken before the optional type is skipped: "FID_GDH(8501_3):" gives the code 8501, and the
  // name makes it an account.
  const std::string code = text.substr(codeStart, i - codeStart);
  if (i < text.size() && text[i] == '_') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  }
  if (text.compare(i, 2, "):") != 0) return 0;
  bool account = false;
  for (const char* c : kAccountCodes) account = account || code == c;
  for (const char* f : kAccountFields) account = account || EndsWithAt(text, at, f);
  return account ? i + 2 : 0;
}

// Going backwards by bytes is correct here, as a blank (0x20) lies below the range of GBK trail
// bytes.
TextSpan Core(const std::string& text, TextSpan s) {
  while (s.begin < s.end && text[s.begin] == ' ') ++s.begin;
  while (s.end > s.begin && text[s.end - 1] == ' ') --s.end;
  return s;
}

}  // namespace

std::vector<TextSpan> FindAccounts(const std::string& text) {
  std::vector<TextSpan> spans;
  size_t i = 0;
  // Indexed like kMarkers and computed once.
  static const std::vector<size_t> kLengths = [] {
    std::vector<size_t> n;
    for (const Marker& m : kMarkers) n.push_back(std::strlen(m.before));
    return n;
  }();
  while (i < text.size()) {
    bool found = false;
    for (size_t k = 0; k < std::size(kMarkers) && !found; ++k) {
      const Marker& m = kMarkers[k];
      const size_t n = kLengths[k];
      if (text[i] == m.before[0] && text.compare(i, n, m.before) == 0) {
        const size_t from = i + n;
        spans.push_back({from, ValueEnd(text, from, m.stops)});
        // Goes on at the stop itself, not after it: in "(sFundAcco100001)为：8800001" the ")" that
        // ends the first value also starts the next marker.
        i = spans.back().end;
        found = true;
      }
    }
    if (found) continue;
    if (text[i] == '(') {
      if (size_t from = AccountFieldValue(text, i)) {
        spans.push_back({from, ValueEnd(text, from, "|,")});
        i = spans.back().end;
        continue;
      }
    }
    i += CharLength(text, i);
  }
  return spans;
}

std::vector<std::string> AccountsIn(const std::string& text) {
  std::vector<std::string> out;
  for (TextSpan s : FindAccounts(text)) {
    s = Core(text, s);
    std::string v = text.substr(s.begin, s.end - s.begin);
    if (!v.empty() && v.find_first_not_of('*') != std::string::npos) out.push_back(v);
  }
  return out;
}

std::string MaskAccount(const std::string& value) {
  const TextSpan core = Core(value, {0, value.size()});
  std::vector<size_t> starts;  // of each character of the core
  for (size_t i = core.begin; i < core.end; i += CharLength(value, i)) starts.push_back(i);
  const size_t n = starts.size();
  // Stars and blanks alone, or an empty value, come back unchanged.
  if (value.find_first_not_of("* ") == std::string::npos) return value;
  // "8800001" has 7 characters and keeps 1 at each end, giving "8*****1". Keeping at most 2 of 8
  // leaves the two ends apart.
  const size_t keep = n >= 8 ? 2 : n >= 5 ? 1 : 0;
  std::string out = value.substr(0, core.begin);
  out += value.substr(core.begin, keep ? starts[keep] - core.begin : 0);
  // One star per character, not per byte, so a masked GBK value can get shorter.
  out.append(n - 2 * keep, '*');
  if (keep) out += value.substr(starts[n - keep], core.end - starts[n - keep]);
  out += value.substr(core.end);
  return out;
}

std::string MaskAccounts(const std::string& text) {
  const std::vector<TextSpan> spans = FindAccounts(text);
  if (spans.empty()) return text;
  std::string out;
  size_t at = 0;
  for (const TextSpan& s : spans) {
    // Relies on the spans being ordered and separate; otherwise the difference would wrap.
    out.append(text, at, s.begin - at);
    out += MaskAccount(text.substr(s.begin, s.end - s.begin));
    at = s.end;
  }
  out.append(text, at, std::string::npos);
  return out;
}

}  // namespace zelk::log_tool
