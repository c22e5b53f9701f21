// The request rule language: one counter request field's text value computed from the
// front request, and the left-to-right expression evaluator shared with the answer side.
// Thread-safety: stateless; each caller brings its own request reader.
#pragma once

#include <string>

#include "mapping/mapping_tables.h"
#include "pack/unpack.h"

namespace zelk {

// Raises zelk::Error with the rule's failure text (dictionary, not-null, arithmetic).
std::string GetFiledByConfig(const MappingTables& t, TUnpack& request, const std::string& rule,
                             const std::string& def, const std::string& dic,
                             const std::string& notNull, const std::string& list);

// Values of the operands come from section 0 of pack (current row). Raises zelk::Error.
std::string EvalArithmetic(const std::string& expression, TUnpack& pack);

}  // namespace zelk
