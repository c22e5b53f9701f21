// The front answer written straight from the counter's rows, for an answer map whose every rule
// reads at most one answer column by its name, a request field or a constant: the intermediate
// V1 pack and its reader are then skipped. Its answer is byte for byte what DealAnswerPack
// makes of the intermediate pack.
// Thread-safety: any thread, each with its own rows, pack and plan.
#pragma once

#include <cstdint>
#include <vector>

#include "mapping/answer_rules.h"
#include "mapping/field_map.h"
#include "mapping/mapping_tables.h"
#include "pack/pack.h"
#include "pack/unpack.h"
#include "sync/answer_rows.h"

namespace zelk {

// What a map's rules take, worked out once for a map, an answer field list and a front
// function, all of them ones the caches keep (their addresses name them).
class DirectPlan {
 public:
  // What a rule gives in every row: a column of the rows (its default when empty), a request
  // field (its default when absent) or its default.
  struct Rule {
    enum class From : uint8_t { kColumn, kRequest, kConstant } from;
    size_t column;
    const AnswerRule* rule;
  };

  // The plan for these, worked out again when they are not the last ones; false when the map
  // needs the intermediate pack.
  bool For(const MappingTables& t, const FieldMap& map, const TAnswerFieldList& list,
           int frontFuncNo);
  const std::vector<Rule>& Rules() const { return rules_; }

 private:
  const FieldMap* map_ = nullptr;
  const TAnswerFieldList* list_ = nullptr;
  int frontFuncNo_ = 0;
  bool usable_ = false;
  std::vector<Rule> rules_;
};

// False, with out untouched, when the map or the rows need the intermediate pack: a rule of
// another kind, a row filter, a name or value the pack would cut or split, no columns at all.
bool WriteAnswerDirect(const MappingTables& t, TUnpack& request, const AnswerRows& rows, TPack& out,
                       const FieldMap& map, int frontFuncNo, DirectPlan& plan);

}  // namespace zelk
