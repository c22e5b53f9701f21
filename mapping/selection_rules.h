// The answer selection tags: <SP> and <SPEX> (rules of the SPRule section under the key
// front function + "|" + column), <SELECTEX> and <DIC> (case tables in the field-map
// entry). None of them fails the answer; every failure falls back and some are logged.
// Thread-safety: stateless; lstSPRule is only read.
//
//   // SPRule: 301|side=entrust_bs,1/2|#B|#?|
//   std::string side = SelectBySPEXRule(t, 301, answer, "side");  // "B" for entrust_bs 2
#pragma once

#include <string>
#include <vector>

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

// The parse step of the selection tags, shared with the mapping file checker.

// An SPRule value field,cval|target|default|cmp as <SP> (untrimmed) or <SPEX> (field, cval
// and cmp trimmed) reads it.
struct SPRuleParts {
  std::string field;
  std::string cval;
  std::string target;
  std::string def;
  std::string cmp;
};
SPRuleParts SPRulePartsOf(const std::string& rule, bool spex);

// One case of a <SELECTEX> table, in the pieces the scan compares.
struct SelectExCase {
  bool pos = false;    // "<POS>" sub ":" target
  std::string sub;     // <POS>: the text before the first ":" without the tag
  std::string value;   // other cases: the text before the first "=", compared with the key
  std::string label;   // other cases: the text before the first ":" ("<ELSE>", "default")
  std::string target;  // <POS>: up to a second ":"; other cases: all after the first ":"
};
SelectExCase SelectExCaseOf(const std::string& caseText);
// The cases of a3 split at "/", up to the first empty one.
std::vector<SelectExCase> SelectExCasesOf(const std::string& a3);

// One entry pattern:result of a <DIC> table, both trimmed, the result up to a second ":".
struct DicTableEntry {
  std::string pattern;
  std::string result;
};
// The entries of a3 split at ";", up to the first whose pattern is blank.
std::vector<DicTableEntry> DicTableOf(const std::string& a3);
// The pattern and the result of one entry text.
std::string DicEntryPattern(const std::string& entry);
std::string DicEntryResult(const std::string& entry);

}  // namespace zelk
