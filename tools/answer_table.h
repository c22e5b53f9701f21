// Front answers shown to a person: the V1 answer pack read into tables of UTF-8 texts, and
// a table laid out in aligned columns for a terminal.
// Thread-safety: pure functions.
//
//   for (const AnswerTable& t : ReadAnswerTables(buf, len)) std::cout << FormatTable(t);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelk::host_tool {

struct AnswerTable {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;  // one text per column

  bool Has(const std::string& name) const;
  // Value of the first column called name in row 0; "" when there is none.
  std::string First(const std::string& name) const;
};

// Every section of the answer pack (GBK bytes, left unchanged), its texts in UTF-8.
// Raises zelk::Error with the reader's GBK message for a malformed pack.
std::vector<AnswerTable> ReadAnswerTables(const char* data, int32_t len);

// The column names, a rule of dashes, then one line per row: columns two blanks apart and
// padded to their widest text, no blanks at a line's end. Control characters are shown
// escaped (\n, \t, \r, \xNN, \u0085) so a value cannot break the layout or drive the terminal.
std::string FormatTable(const AnswerTable& table);

// Terminal columns of a UTF-8 text: East Asian wide characters take two, combining marks none.
size_t DisplayWidth(const std::string& utf8);

}  // namespace zelk::host_tool
