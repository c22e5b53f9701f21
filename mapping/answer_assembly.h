// Counter answer rows -> front answer rows: one row per counter row through the answer
// field map, rows dropped by FilterRec, and the header corrected to the rows written.
// Thread-safety: stateless; works on the readers and writer it is given.
#pragma once

#include <string>
#include <vector>

#include "mapping/field_map.h"
#include "mapping/mapping_tables.h"
#include "pack/pack.h"
#include "pack/unpack.h"

namespace zelk {

// One column's text for the counter answer's current row. Raises zelk::Error only where a
// column fails the whole answer.
std::string GetAnswerFieldValue(const MappingTables& t, int frontFuncNo, TUnpack& request,
                                TUnpack& answer, const TFieldMapRec& rec);

// Writes section 0 of out. Raises zelk::Error (rows written so far stay) on a failing
// filter column or column rule. map is an answer field map (FieldMap built with answer true);
// a list of entries is compiled for the call.
void DealAnswerPack(const MappingTables& t, TUnpack& request, TUnpack& answer, TPack& out,
                    const FieldMap& map, int frontFuncNo);
void DealAnswerPack(const MappingTables& t, TUnpack& request, TUnpack& answer, TPack& out,
                    const TFieldMapList& map, int frontFuncNo);

// True when the row (its filter value) is to be dropped.
bool IsRowFiltered(TUnpack& request, const std::string& rowValue, const std::string& filter);

// The parse step of the filter, shared with the mapping file checker: a FilterRec value
// cols|cond|fv|flag, its columns trimmed up to the first empty one.
struct FilterRecParts {
  std::vector<std::string> columns;
  std::string cond;
  std::string compare;
  std::string flag;
};
FilterRecParts FilterRecPartsOf(const std::string& filter);
// Whether cond is one that can drop a row ("LIKE", "=", "POS", "NOT"; exact case).
bool IsFilterCondition(const std::string& cond);

}  // namespace zelk
