// The answer field rules behind GetAnswerFieldValue (answer_assembly.h): the value
// conversions of kinds "1" and "5" and the two-operand calculation of kind "3".
// Thread-safety: stateless; ConvertAnswerField takes the lock of lstDict2KW while it
// translates through a dictionary.
//
//   // a3 "<FLOAT>": "0012.500" -> "12.5"; a3 "<SUM>": the columns of a1 added up
//   std::string v = ConvertAnswerField(t, answer, "price", "0", "<FLOAT>", request);
//   std::string amount = CalcAnswerField(answer, "FID_BETA*#100", "0");
#pragma once

#include <string>

#include "mapping/mapping_tables.h"
#include "pack/unpack.h"

namespace zelk {

// Lookups are in section 0 of answer (current row). Raises zelk::Error only when a3 is a
// column list naming an absent column.
std::string ConvertAnswerField(const MappingTables& t, TUnpack& answer, const std::string& a1,
                               const std::string& a2, const std::string& a3, TUnpack& request);

// a1 is left operator right with "+", "-", "*", "/" or "<DIV>"; a2 is the fallback. Raises
// zelk::Error when a "<DIV>" operand does not round into the 64-bit integer range.
std::string CalcAnswerField(TUnpack& answer, const std::string& a1, const std::string& a2);

}  // namespace zelk
