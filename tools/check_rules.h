// Helpers the rule checks of both sides share: the entry's texts against their widths,
// tags the languages do not know, expressions, and counter answer columns a rule reads.
// Internal to kwfront-check. Thread-safety: as CheckContext.
#pragma once

#include <set>
#include <string>

#include "mapping/mapping_file.h"
#include "tools/check_context.h"

namespace zelk::kwcheck {

// Where an answer rule reads its counter row from: the columns it holds, when known, and
// how a message names their source.
struct AnswerScope {
  const std::set<std::string>* columns = nullptr;
  std::string source;  // "[AnswerFieldList_410411]" or "the merged answer of 716"
};

// Reports, as an error, a column the row never holds; consequence, when given, ends the
// message.
void CheckColumn(CheckContext& c, uint32_t line, const AnswerScope& scope, const std::string& name,
                 const std::string& what, const std::string& consequence = "");

// The texts of a field-map entry that its record cuts, and items beyond the last read.
// labels: the names of name, type, rule, def, dic, notNull and list for messages.
void CheckFieldMapWidths(CheckContext& c, const OutlineEntry& e, const FieldMapTexts& texts,
                         const char* const (&labels)[7]);

// "unknown tag <X>" with a hint when the tag exists in another letter case or belongs to
// the other side's rules; "" when text holds no "<".
std::string TagProblem(const std::string& text, bool answerSide);

// An expression of <ARITHMETIC> or <ARITEX>: the operator order EvalArithmetic refuses,
// empty operands, literals that are no numbers, division by a literal 0, and (answer side)
// operands that are no column of the row.
void CheckExpression(CheckContext& c, uint32_t line, const std::string& what,
                     const std::string& expression, const AnswerScope* scope);

// Splits "RequestFields_302_410411" after its prefix into 302 and "410411"; false when the
// front function is no decimal number.
bool FieldMapPair(const std::string& section, size_t prefixLength, int32_t& front,
                  std::string& counter);

}  // namespace zelk::kwcheck
