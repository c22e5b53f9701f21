// The request rule language: one counter request field's text value computed from the
// front request, and the left-to-right expression evaluator shared with the answer side.
// Thread-safety: stateless; each caller brings its own request reader.
#pragma once

#include <string>
#include <vector>

#include "mapping/mapping_tables.h"
#include "pack/unpack.h"

namespace zelk {

// Raises zelk::Error with the rule's failure text (dictionary, not-null, arithmetic).
std::string GetFiledByConfig(const MappingTables& t, TUnpack& request, const std::string& rule,
                             const std::string& def, const std::string& dic,
                             const std::string& notNull, const std::string& list);

// Values of the operands come from section 0 of pack (current row). Raises zelk::Error.
std::string EvalArithmetic(const std::string& expression, TUnpack& pack);

// The parse step of the request rules, shared with the mapping file checker.

// Which form of GetFiledByConfig a rule takes (the first that applies, in this order).
enum class RequestRuleForm {
  kDefault,      // blank: the default
  kDateTime,     // <FORMATDATETIME>
  kIntToDate,    // <INTTODATE>
  kValues,       // <VALUES>
  kWtfs,         // <WTFS>
  kSelect,       // <SELECT>
  kIsNull,       // <ISNULL>
  kKeepDecimal,  // <KPDECP>
  kGetCol,       // <GETCOL>
  kArithmetic,   // <ARITHMETIC>
  kConditional,  // "," + rule holds ",1,"
  kList,         // field names
};
RequestRuleForm RequestRuleFormOf(const std::string& rule);

// The text after the 8-character tag of <VALUES>, <SELECT>, <ISNULL>, <KPDECP>, <GETCOL>.
std::string RuleTagArgument(const std::string& rule);

// <SELECT>'s value=field pairs (the text after the tag at ","), trimmed, up to the first
// blank one.
struct SelectPair {
  std::string value;
  std::string field;
};
std::vector<SelectPair> SelectPairsOf(const std::string& rule);

// <GETCOL>'s dic: the piece index (-1 when it is no whole number) and the separator.
struct GetColArgs {
  int32_t index = -1;
  char separator = ',';
};
GetColArgs GetColArgsOf(const std::string& dic);

// The operands of an expression as EvalArithmetic reads them, each with the operator
// before it (0 for the first). Raises zelk::Error with EvalArithmetic's text when the
// operators come in an order it does not compute; values play no part.
struct ArithmeticOperand {
  char op = 0;
  std::string text;
};
std::vector<ArithmeticOperand> ArithmeticOperands(const std::string& expression);

}  // namespace zelk
