// Front answers shown to a person: the V1 answer pack read into tables of UTF-8 texts, a
// table laid out in aligned columns for a terminal, and a whole answer with its result.
// Thread-safety: pure functions.
//
//   for (const AnswerTable& t : ReadAnswerTables(buf, len)) std::cout << FormatTable(t);
//   std::cout << FormatAnswer("result", result, ViewAnswer(buf, len));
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

// An answer pack as read for showing: its tables, or why it is no pack.
struct AnswerView {
  std::vector<AnswerTable> tables;
  std::string unreadable;  // the reader's message in UTF-8; "" when the bytes are a pack

  // One section of one row with an "error_info" column: the shape of an error answer.
  bool IsError() const;
  std::string ErrorNo() const;  // its "error_no"; "" when it is none
  int Rows() const;             // of every section
};
AnswerView ViewAnswer(const char* data, int32_t len);

// The answer as zelk-host shows it, result being the call's result (or the ErrNo it handed
// back) and name what to call it: a non-zero result with an error answer gives the line
// "name R: error_info" ("name R (error_no N): error_info" when the two differ); any other
// non-zero result the line "name R" and then, like a result of 0, the tables one after the
// other (a blank line between two) or "(empty answer)". An unreadable answer shows only the
// line of a non-zero result.
std::string FormatAnswer(const std::string& name, int result, const AnswerView& view);
// The same in a few words for one line: the error line, "unreadable answer", or "N rows"
// after the line "name R, " of a non-zero result.
std::string BriefAnswer(const std::string& name, int result, const AnswerView& view);

// Terminal columns of a UTF-8 text: East Asian wide characters take two, combining marks none.
size_t DisplayWidth(const std::string& utf8);

}  // namespace zelk::host_tool
