// The answer field rules behind GetAnswerFieldValue (answer_assembly.h): the value
// conversions of kinds "1" and "5", the two-operand calculation of kind "3" and the tags, each
// rule compiled once (AnswerRule) and run per row; the field maps keep theirs compiled.
// Thread-safety: stateless; a compiled rule is immutable; ConvertAnswerField takes the lock of
// lstDict2KW while it translates through a dictionary.
//
//   // a3 "<FLOAT>": "0012.500" -> "12.5"; a3 "<SUM>": the columns of a1 added up
//   std::string v = ConvertAnswerField(t, answer, "price", "0", "<FLOAT>", request);
//   std::string amount = CalcAnswerField(answer, "FID_BETA*#100", "0");
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mapping/mapping_tables.h"
#include "mapping/request_rules.h"
#include "pack/unpack.h"

namespace zelk {

// Lookups are in section 0 of answer (current row). Raises zelk::Error only when a3 is a
// column list naming an absent column.
std::string ConvertAnswerField(const MappingTables& t, TUnpack& answer, const std::string& a1,
                               const std::string& a2, const std::string& a3, TUnpack& request);

// a1 is left operator right with "+", "-", "*", "/" or "<DIV>"; a2 is the fallback. Raises
// zelk::Error when a "<DIV>" operand does not round into the 64-bit integer range.
std::string CalcAnswerField(TUnpack& answer, const std::string& a1, const std::string& a2);

// The parse step of the answer rules, shared with the mapping file checker.

// The rule kind of an answer field-map entry (its sKWField), compared exactly; anything
// else, blank included, is a constant column.
enum class AnswerRuleKind {
  kConstant,
  kConvert,          // "1"
  kRequestField,     // "2"
  kCalc,             // "3"
  kSameName,         // "4"
  kUnlessConverted,  // "5"
  kTrim,
  kAbs,
  kRightStr,
  kFormat,
  kSpex,
  kSp,
  kAritex,
  kCopyAndReplace,
  kPosition,
  kDic,
  kSelectEx,
};
AnswerRuleKind AnswerRuleKindOf(std::string_view kind);

// How ConvertAnswerField reads a column, chosen by its a3.
enum class ConvertForm {
  kSum,               // <SUM>
  kSpace,             // <SPACE>
  kFloat,             // <FLOAT>
  kPlain,             // blank
  kDictionary,        // one dictionary name: the columns of a1 translated
  kColumnDictionary,  // a list c1,c2,...: those columns translated, the list naming the dictionary
};
ConvertForm ConvertFormOf(const std::string& a3);

// The names of a comma list, trimmed, up to the first blank one.
std::vector<std::string> AnswerColumnNames(const std::string& list);

// Every item of a3 at ",", trimmed: the columns of the kColumnDictionary form.
std::vector<std::string> ColumnDictionaryColumns(const std::string& a3);

// CalcAnswerField's operator ("+", "-", "*", "/" or "<DIV>", the first found in that order)
// and its operands; false when a1 has none.
struct CalcParts {
  std::string op;
  std::string left;
  std::string right;
};
bool CalcPartsOf(const std::string& a1, CalcParts& parts);

// <COPYANDSTRREPLACE>'s a3, start-length-old-new: start and length -1 when they are no
// whole numbers, "<BAR>" in old standing for "-".
struct CopyReplaceArgs {
  int32_t start = -1;
  int32_t length = -1;
  std::string from;
  std::string to;
};
CopyReplaceArgs CopyReplaceArgsOf(const std::string& a3);

// An answer rule compiled: the entry's kind and the parsed arguments that kind reads.
struct AnswerRule {
  // An operand of kind "3": empty (0), a "#" literal or a column of the row.
  struct CalcOperand {
    bool column = false;
    std::string name;  // the column
    double value = 0;  // the literal's value, 0 when it is no number
  };

  AnswerRuleKind kind = AnswerRuleKind::kConstant;
  std::string col, a1, a2, a3, a4;            // as the entry holds them
  ConvertForm convert = ConvertForm::kPlain;  // kinds "1" and "5"
  // <SUM> and one dictionary: the columns of a1; a column list: the items of a3.
  std::vector<std::string> columns;
  std::vector<std::string> sumDefaults;  // <SUM>: item i of a2 at "," for column i
  bool hasCalc = false;                  // kind "3": a1 holds an operator ...
  char calcOp = 0;                       // ... '+', '-', '*', '/' or 'D' for "<DIV>"
  CalcOperand left, right;
  int32_t rightCount = 0;        // <RIGHTSTR>: a3 as a whole number, 0 when not one
  CopyReplaceArgs copy;          // <COPYANDSTRREPLACE>
  ArithmeticProgram arithmetic;  // <ARITEX>
};
AnswerRule CompileAnswerRule(AnswerRuleKind kind, const std::string& col, const std::string& a1,
                             const std::string& a2, const std::string& a3, const std::string& a4);
AnswerRule CompileAnswerRule(const TFieldMapRec& rec);
// The column's text for the answer's current row: a view of the row, of the request, of the
// rule or of scratch, valid until either changes. Raises zelk::Error only where a column
// fails the whole answer. column: for a rule of kind "1" or "5" in the plain form, what
// ColumnOf(a1) answers for section 0 of answer, worked out once for all rows; else
// kColumnUnknown, and the rule looks its columns up itself.
constexpr int kColumnUnknown = -2;
std::string_view RunAnswerRule(const MappingTables& t, int frontFuncNo, const AnswerRule& r,
                               TUnpack& request, TUnpack& answer, std::string& scratch,
                               int column = kColumnUnknown);
// Whether RunAnswerRule reads column a1 of the answer row as FindField does, and no other.
bool ReadsPlainColumn(const AnswerRule& r);

}  // namespace zelk
