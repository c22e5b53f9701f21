/*
 * Turns the bytes of an answer pack into text for a terminal in two stages. ViewAnswer reads the
 * pack through ReadAnswerTables and converts an exception into a message, so FormatAnswer and
 * BriefAnswer work on an AnswerView and not on raw bytes. Those two choose between an error line,
 * a short note and the contents, and FormatTable lays out one table. Widths are measured on the
 * escaped text, so Visible has to run before DisplayWidth.
 */
#include "tools/answer_table.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "pack/unpack.h"
#include "platform/text_codec.h"

namespace zelk::host_tool {

namespace {

// Decodes the code point at s[i], advancing i; a byte that starts no sequence reads as itself.
uint32_t NextCodePoint(const std::string& s, size_t& i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  // The leading bits give the length: 0xE4 >> 4 is 0xE, so three bytes. A continuation byte such
  // as 0x9B matches no pattern and gets 0.
  size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return c;
  }
  // The mask keeps the payload bits of the first byte, and each further byte adds six. For E4 B8
  // AD the mask is 0x7F >> 3 = 0x0F, and cp goes 0x4, 0x138, 0x4E2D.
  uint32_t cp = len == 1 ? c : c & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    // A broken sequence uses up just its first byte, so a valid character that starts inside the
    // expected length is still read.
    if ((b(i + k) & 0xC0) != 0x80) {
      ++i;
      return c;
    }
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  i += len;
  return cp;
}

bool IsWide(uint32_t cp) {
  static const uint32_t kRanges[][2] = {
      {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF},
      {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
      {0xFE30, 0xFE4F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x20000, 0x3FFFD},
  };
  for (const auto& r : kRanges) {
    if (cp >= r[0] && cp <= r[1]) return true;
  }
  return false;
}

std::string Visible(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    uint32_t cp = NextCodePoint(text, i);
    char buf[8];
    if (cp == '\n')
      out += "\\n";
    else if (cp == '\t')
      out += "\\t";
    else if (cp == '\r')
      out += "\\r";
    else if (cp < 0x20 || cp == 0x7F)
      std::snprintf(buf, sizeof buf, "\\x%02X", cp), out += buf;
    else if (cp >= 0x80 && cp <= 0x9F)
      std::snprintf(buf, sizeof buf, "\\u%04X", cp), out += buf;
    else
      out.append(text, start, i - start);
  }
  return out;
}

void AppendPadded(std::string& line, const std::string& cell, size_t width) {
  line += cell;
  // The min keeps the unsigned subtraction from wrapping when the cell is wider than width; such a
  // cell gets no padding.
  line.append(width - std::min(width, DisplayWidth(cell)), ' ');
}

}  // namespace

bool AnswerTable::Has(const std::string& name) const {
  return std::find(columns.begin(), columns.end(), name) != columns.end();
}

std::string AnswerTable::First(const std::string& name) const {
  if (rows.empty()) return "";
  for (size_t c = 0; c < columns.size(); ++c) {
    if (columns[c] == name && c < rows[0].size()) return rows[0][c];
  }
  return "";
}

std::vector<AnswerTable> ReadAnswerTables(const char* data, int32_t len) {
  TUnpack unpack(true);
  unpack.Open(data, len);
  std::vector<AnswerTable> tables;
  for (int s = 0; s < unpack.SectionCount(); ++s) {
    TUnpackSection& sec = unpack.Section(s);
    // The section's fields are the names, then the values row by row; reading them by
    // position keeps columns with the same name apart.
    int32_t cols = sec.Cols();
    AnswerTable t;
    for (int32_t c = 0; c < cols; ++c)
      t.columns.push_back(platform::GbkToUtf8(sec.Name(c).AsString()));
    // Values start after the cols names. With 2 columns and 6 fields, at takes the values 2 and 4,
    // which gives two rows.
    for (int32_t at = cols; at + cols <= sec.FieldCount(); at += cols) {
      std::vector<std::string> row;
      for (int32_t c = 0; c < cols; ++c)
        row.push_back(platform::GbkToUtf8(sec.Name(at + c).AsString()));
      t.rows.push_back(std::move(row));
    }
    tables.push_back(std::move(t));
  }
  return tables;
}

std::string FormatTable(const AnswerTable& table) {
  size_t cols = table.columns.size();
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  // Starting at 1 gives a column whose texts are all empty one dash in the rule.
  std::vector<size_t> widths(cols, 1);
  // Returns the escaped cells and widens widths as it goes, so the header and the rows must all be
  // measured before the first emit. The result has exactly cols entries, whatever the length of
  // source, which lets emit index it without a check.
  auto measure = [&](const std::vector<std::string>& source) {
    std::vector<std::string> cells(cols);
    for (size_t c = 0; c < cols && c < source.size(); ++c) {
      cells[c] = Visible(source[c]);
      widths[c] = std::max(widths[c], DisplayWidth(cells[c]));
    }
    return cells;
  };
  header = measure(table.columns);
  for (const auto& r : table.rows) rows.push_back(measure(r));

  std::string out;
  auto emit = [&](const std::vector<std::string>& cells) {
    std::string line;
    for (size_t c = 0; c < cols; ++c) {
      // The last cell gets no padding, but an empty one leaves the padding before it at the line's
      // end. The trimming loop below removes that, along with blanks that end the last value
      // itself.
      if (c + 1 < cols) {
        AppendPadded(line, cells[c], widths[c]);
        line += "  ";
      } else {
        line += cells[c];
      }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  };
  emit(header);
  std::vector<std::string> rule(cols);
  for (size_t c = 0; c < cols; ++c) rule[c].assign(widths[c], '-');
  emit(rule);
  for (const auto& r : rows) emit(r);
  return out;
}

bool AnswerView::IsError() const {
  return tables.size() == 1 && tables[0].rows.size() == 1 && tables[0].Has("error_info");
}

std::string AnswerView::ErrorNo() const { return IsError() ? tables[0].First("error_no") : ""; }

int AnswerView::Rows() const {
  size_t rows = 0;
  for (const AnswerTable& t : tables) rows += t.rows.size();
  return static_cast<int>(rows);
}

AnswerView ViewAnswer(const char* data, int32_t len) {
  AnswerView view;
  try {
    view.tables = ReadAnswerTables(data, len);
  } catch (const std::exception& e) {
    view.tables.clear();
    view.unreadable = platform::GbkToUtf8(e.what());
  }
  return view;
}

namespace {

// Requires view.IsError(), because tables[0] is read without a check. The two numbers are compared
// as text: result -61 with error_no "-61" shows one number, with "-9990" both.
std::string ErrorLine(const std::string& name, int result, const AnswerView& view) {
  std::string no = view.ErrorNo();
  std::string line = name + " " + std::to_string(result);
  if (!no.empty() && no != std::to_string(result)) line += " (error_no " + no + ")";
  return line + ": " + view.tables[0].First("error_info");
}

}  // namespace

std::string FormatAnswer(const std::string& name, int result, const AnswerView& view) {
  // An answer of the error shape that comes with result 0 is laid out as an ordinary table.
  if (result != 0 && view.IsError()) return ErrorLine(name, result, view) + "\n";
  std::string out;
  if (result != 0) out = name + " " + std::to_string(result) + "\n";
  if (!view.unreadable.empty()) return out;
  if (view.tables.empty()) out += "(empty answer)\n";
  for (size_t i = 0; i < view.tables.size(); ++i) {
    if (i > 0) out += "\n";
    out += FormatTable(view.tables[i]);
  }
  return out;
}

std::string BriefAnswer(const std::string& name, int result, const AnswerView& view) {
  if (result != 0 && view.IsError()) return ErrorLine(name, result, view);
  std::string out = result != 0 ? name + " " + std::to_string(result) + ", " : "";
  if (!view.unreadable.empty()) return out + "unreadable answer";
  int rows = view.Rows();
  return out + std::to_string(rows) + (rows == 1 ? " row" : " rows");
}

size_t DisplayWidth(const std::string& utf8) {
  size_t width = 0;
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = NextCodePoint(utf8, i);
    // A combining mark is drawn over the character before it, so "e" followed by U+0301 has width
    // 1.
    if (cp >= 0x0300 && cp <= 0x036F) continue;
    width += IsWide(cp) ? 2 : 1;
  }
  return width;
}

}  // namespace zelk::host_tool
