// The request rule language: one counter request field's text value computed from the
// front request, and the left-to-right expression evaluator shared with the answer side.
// A rule is compiled once (its form and the arguments that form reads) and run per request;
// the field maps keep their rules compiled (mapping/field_map.h).
// Thread-safety: stateless; a compiled rule is immutable; each caller brings its own request
// reader.
#pragma once

#include <exception>
#include <string>
#include <string_view>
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

// An expression compiled: the operands EvalArithmetic applies, in order, up to the one after
// which an operator comes out of order (orderError: then it fails with "前置机配置错误:").
struct ArithmeticProgram {
  struct Operand {
    char op = 0;
    std::string text;         // as written
    bool literal = false;     // "#" + number text
    std::string literalText;  // the text after "#"
    double literalValue = 0;  // its value; 0 when it is no finite number
  };
  std::string expression;
  std::vector<Operand> operands;
  bool orderError = false;
};
ArithmeticProgram CompileArithmetic(const std::string& expression);
// The number text of the value into out. Raises zelk::Error as EvalArithmetic does.
void RunArithmetic(const ArithmeticProgram& program, TUnpack& pack, std::string& out);

// A request rule compiled: GetFiledByConfig's form for it and the parsed arguments of that
// form, from the entry's texts rule, def, dic, notNull and list.
struct RequestRule {
  RequestRuleForm form = RequestRuleForm::kDefault;
  std::string rule, def, dic, notNull, list;  // as written
  std::string field;   // <INTTODATE>, <VALUES>: dic; <ISNULL>: dic; <KPDECP>, <GETCOL>: the
                       // text after the tag; <SELECT>: the selector (dic)
  std::string second;  // <ISNULL>: the text after the tag; conditional: item 2 of the rule
  std::vector<std::string> values;  // <VALUES>: the value list's items, untrimmed
  std::vector<SelectPair> pairs;    // <SELECT>
  GetColArgs getCol;                // <GETCOL>
  bool decimalsValid = false;       // <KPDECP>: dic is a whole number ...
  int32_t decimals = 0;             // ... this one
  ArithmeticProgram arithmetic;     // <ARITHMETIC>: the expression dic
  // The conditional form: items 0 and 1 of def, and "," + list + ",".
  std::string d0, d1, listItems;
  // The list form: the names up to the first blank one, and the default of each.
  std::vector<std::string> names, defaults;
  bool translate = false;  // dic not blank
  bool required = false;   // notNull is "1"
};
RequestRule CompileRequestRule(const std::string& rule, const std::string& def,
                               const std::string& dic, const std::string& notNull,
                               const std::string& list);
// The value into out (whatever it held before is replaced). Raises zelk::Error with the rule's
// failure text, as GetFiledByConfig does.
void RunRequestRule(const MappingTables& t, const RequestRule& r, TUnpack& request,
                    std::string& out);
// RunRequestRule of a list form rule whose names the caller looked up: columns[i] is what the
// request's first section's ColumnOf gives for names[i], so that a caller sending many requests
// of the same names looks them up once (see TUnpackSection::NamesStamp).
void RunListRule(const MappingTables& t, const RequestRule& r, TUnpack& request,
                 const int32_t* columns, std::string& out);
// The text of column (as ColumnOf gave it) in the request's current row, which a list rule
// reads: empty for -1 and past the last row. Inline: it runs for most fields of every request.
inline std::string_view OptionalAt(TUnpack& pack, int32_t column) {
  if (column < 0) return std::string_view();
  try {
    const TField& f = pack.Section(0).FieldAt(column);
    return std::string_view(f.Value, f.Len);
  } catch (const std::exception&) {
    return std::string_view();
  }
}

}  // namespace zelk
