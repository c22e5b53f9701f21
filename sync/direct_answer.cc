/*
 * Writes front answers without an intermediate pack. DirectPlan::For reduces the map's rules to a
 * source and a column index, or refuses; WriteAnswerDirect then runs that plan over the rows, rule
 * by rule, in the map's order.
 */
#include "sync/direct_answer.h"

#include <string>
#include <string_view>

namespace zelk {

bool DirectPlan::For(const MappingTables& t, const FieldMap& map, const TAnswerFieldList& list,
                     int frontFuncNo) {
  // A refusal is remembered like a plan, through usable_, so an unsuitable map is not examined
  // again until one of the three keys changes.
  if (map_ == &map && list_ == &list && frontFuncNo_ == frontFuncNo) return usable_;
  map_ = &map;
  list_ = &list;
  frontFuncNo_ = frontFuncNo;
  usable_ = false;
  rules_.clear();
  if (list.empty()) return false;
  for (const TAnswerFieldRec& f : list)
    if (HasPackBytes(f.sName)) return false;
  const std::vector<AnswerRule>& rules = map.AnswerRules();
  // Rules and map entries must pair up one to one, because the names come from the entries and the
  // values from the rules.
  if (rules.size() != map.Size()) return false;
  const AnswerFilter* kept = map.FilterOf(frontFuncNo);
  // A filter the map kept for this function decides alone; the tables are searched only when it
  // kept none.
  if (kept ? !kept->value.empty() : !FilterFor(t, frontFuncNo).value.empty()) return false;
  for (const AnswerRule& r : rules) {
    if (r.kind == AnswerRuleKind::kConstant) {
      rules_.push_back({Rule::From::kConstant, 0, &r});
    } else if (r.kind == AnswerRuleKind::kRequestField) {
      rules_.push_back({Rule::From::kRequest, 0, &r});
    } else if (r.kind == AnswerRuleKind::kConvert && ReadsPlainColumn(r) && !HasPackBytes(r.a1)) {
      // The first column of that name, as the pack's reader finds it; none gives the default.
      size_t c = 0;
      while (c < list.size() && list[c].sName != r.a1) ++c;
      rules_.push_back({c < list.size() ? Rule::From::kColumn : Rule::From::kConstant, c, &r});
    } else {
      rules_.clear();
      return false;
    }
  }
  usable_ = true;
  return true;
}

bool WriteAnswerDirect(const MappingTables& t, TUnpack& request, const AnswerRows& rows, TPack& out,
                       const FieldMap& map, int frontFuncNo, DirectPlan& plan) {
  // Both checks come before out is touched, so the caller can still fill it the other way.
  if (!plan.For(t, map, rows.List(), frontFuncNo) || rows.HasPackBytes()) return false;
  TPackSection& front = out.Section(0);
  front.BeginData(static_cast<int32_t>(map.Size()), rows.Rows());
  for (const TFieldMapRec& rec : map.Entries()) front.AddName(rec.sFieldName);
  TUnpackSection& req = request.Section(0);
  const std::vector<DirectPlan::Rule>& rules = plan.Rules();
  for (int32_t row = 0; row < rows.Rows(); ++row) {
    for (const DirectPlan::Rule& d : rules) {
      const AnswerRule& r = *d.rule;
      std::string_view v;
      switch (d.from) {
        case DirectPlan::Rule::From::kColumn:
          v = rows.At(row, d.column);
          if (v.empty()) v = r.a2;
          break;
        case DirectPlan::Rule::From::kRequest:
          // A request field that is present but empty stays empty, whereas an empty column takes
          // the default.
          if (const TField* f = req.TryFieldByName(r.a1))
            v = std::string_view(f->Value, f->Len);
          else
            v = r.a2;
          break;
        case DirectPlan::Rule::From::kConstant:
          v = r.a2;
          break;
      }
      front.AddValue(v.data(), v.size());
    }
  }
  return true;
}

}  // namespace zelk
