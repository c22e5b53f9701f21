#include "tools/check_encoding.h"

#include <cstdint>
#include <vector>

#include "platform/text_codec.h"
#include "platform/text_codec_scan.h"

namespace zelk::kwcheck {

namespace {

const char kMustBeGbk[] = "the mapping file must be GBK (code page 936)";

struct Line {
  size_t begin;
  size_t end;
};

// Lines as the ini reader ends them: LF, CR LF or a lone CR.
std::vector<Line> SplitLines(const std::string& t) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < t.size()) {
    size_t end = pos;
    while (end < t.size() && t[end] != '\n' && t[end] != '\r') ++end;
    lines.push_back({pos, end});
    pos = end;
    if (pos < t.size() && t[pos] == '\r') ++pos;
    if (pos < t.size() && t[pos] == '\n') ++pos;
  }
  return lines;
}

// A line is taken for UTF-8 when all its bytes above ASCII form UTF-8 sequences and one
// of them is three bytes or more (Chinese text). GBK text rarely reads so: a GBK line of
// Chinese characters almost always breaks UTF-8's rules within a character or two.
bool IsUtf8Text(const std::string& t, Line l) {
  const auto* p = reinterpret_cast<const unsigned char*>(t.data());
  bool wide = false;
  for (size_t i = l.begin; i < l.end;) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const size_t len = platform::Utf8SeqLength(p + i, l.end - i);
    if (len == 0) return false;
    wide = wide || len >= 3;
    i += len;
  }
  return wide;
}

enum class LineState { kAscii, kChecked, kToConvert };

}  // namespace

void CheckEncoding(const std::string& bytes, Findings& findings) {
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    findings.Error(1, std::string("the file is UTF-8 with a byte-order mark: ") + kMustBeGbk);
    return;
  }
  if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0) {
    findings.Error(1, std::string("the file is UTF-16 with a byte-order mark: ") + kMustBeGbk);
    return;
  }
  const std::vector<Line> lines = SplitLines(bytes);
  std::vector<LineState> state(lines.size(), LineState::kAscii);
  bool convert = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line l = lines[i];
    const auto number = static_cast<uint32_t>(i + 1);
    bool high = false;
    bool zero = false;
    for (size_t k = l.begin; k < l.end; ++k) {
      high = high || static_cast<unsigned char>(bytes[k]) >= 0x80;
      zero = zero || bytes[k] == '\0';
    }
    if (zero) {
      findings.Error(number, "the line holds a zero byte: the file is no text file");
      state[i] = LineState::kChecked;
    } else if (high && IsUtf8Text(bytes, l)) {
      findings.Error(number, std::string("the line is UTF-8 text: ") + kMustBeGbk);
      state[i] = LineState::kChecked;
    } else if (high) {
      state[i] = LineState::kToConvert;
      convert = true;
    }
  }
  if (!convert) return;

  // One conversion of the whole file; a byte that is no GBK character comes out as U+FFFD,
  // and line breaks come out as they went in.
  const std::string utf8 = platform::GbkToUtf8(bytes);
  const std::vector<Line> out = SplitLines(utf8);
  for (size_t i = 0; i < state.size() && i < out.size(); ++i) {
    if (state[i] != LineState::kToConvert) continue;
    size_t column = 1;
    for (size_t k = out[i].begin; k < out[i].end; ++k) {
      const auto c = static_cast<unsigned char>(utf8[k]);
      if (utf8.compare(k, 3, "\xEF\xBF\xBD") == 0) {
        findings.Error(static_cast<uint32_t>(i + 1), "bytes that form no GBK character at column " +
                                                         std::to_string(column) + ": " +
                                                         kMustBeGbk);
        break;
      }
      if ((c & 0xC0) != 0x80) ++column;
    }
  }
}

}  // namespace zelk::kwcheck
