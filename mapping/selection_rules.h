// The answer selection tags: <SP> and <SPEX> (rules of the SPRule section under the key
// front function + "|" + column), <SELECTEX> and <DIC> (case tables in the field-map
// entry). None of them fails the answer; every failure falls back and some are logged.
// Thread-safety: stateless; lstSPRule is only read.
//
//   // SPRule: 301|side=entrust_bs,1/2|#B|#?|
//   std::string side = SelectBySPEXRule(t, 301, answer, "side");  // "B" for entrust_bs 2
#pragma once

#include <string>

#include "mapping/mapping_tables.h"
#include "pack/unpack.h"

namespace zelk {

// All lookups are in section 0 of answer, on its current row.
std::string SelectBySPRule(const MappingTables& t, int frontFuncNo, TUnpack& answer,
                           const std::string& col);
std::string SelectBySPEXRule(const MappingTables& t, int frontFuncNo, TUnpack& answer,
                             const std::string& col);
// a1 = selector columns, a2 = fallback ("<DEAL>": the key itself), a3 = the cases.
std::string GetFieldBySELECTAnswer(TUnpack& answer, const std::string& a1, const std::string& a2,
                                   const std::string& a3);
// a1 = selector columns, a2 = fallback, a3 = the pattern:result table.
std::string SelectByDicTable(TUnpack& answer, const std::string& a1, const std::string& a2,
                             const std::string& a3);

}  // namespace zelk
