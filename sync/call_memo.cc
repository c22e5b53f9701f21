/*
 * Looks an answer up in a small list first and asks the tables or caches on a miss, then keeps
 * what they said. Field maps and lists are kept as pointers, so the caches go on owning them.
 */
#include "sync/call_memo.h"

#include "log/trace.h"
#include "mapping/mapping_file.h"
#include "mapping/routing.h"

namespace zelk {

bool CallMemo::Served(const MappingTables& t, int frontFuncNo) {
  for (const Served_& s : served_)
    if (s.frontFuncNo == frontFuncNo) return s.served;
  const bool served = !t.lstAsynFunc.Value(std::to_string(frontFuncNo)).empty();
  // A full list changes no answer: the function beyond the 64th is simply asked for again on each
  // call.
  if (served_.size() < kKept) served_.push_back({frontFuncNo, served});
  return served;
}

std::string CallMemo::FuncID(const MappingTables& t, TUnpack& request, int frontFuncNo) {
  for (const Route& r : routes_) {
    if (r.frontFuncNo != frontFuncNo) continue;
    if (r.fixed && !Tracing()) return r.counterFuncId;  // the trace shows the routing
    return GetFuncID(t, request, frontFuncNo);
  }
  // Routes that depend on the request are kept too, with fixed false, which spares them a second
  // FixedFuncID call.
  Route r{frontFuncNo, false, std::string()};
  r.fixed = FixedFuncID(t, frontFuncNo, r.counterFuncId);
  if (routes_.size() < kKept) routes_.push_back(r);
  return r.fixed && !Tracing() ? r.counterFuncId : GetFuncID(t, request, frontFuncNo);
}

const FieldMap* CallMemo::FieldMapOf(const MappingTables& t, MappingCaches& c, int frontFuncNo,
                                     const std::string& counterFuncId, bool answer) {
  for (const Map& m : maps_)
    if (m.frontFuncNo == frontFuncNo && m.answer == answer && m.counterFuncId == counterFuncId)
      return m.map;
  const FieldMap* map = GetFieldMap(t, c, frontFuncNo, counterFuncId, answer);
  if (map && maps_.size() < kKept) maps_.push_back({frontFuncNo, answer, counterFuncId, map});
  return map;
}

const TAnswerFieldList* CallMemo::AnswerFieldListOf(const MappingTables& t, MappingCaches& c,
                                                    const std::string& counterFuncId) {
  for (const List& l : lists_)
    if (l.counterFuncId == counterFuncId) return l.list;
  const TAnswerFieldList* list = GetAnswerFieldList(t, c, counterFuncId);
  // A null list is stored as well, unlike a null field map above.
  if (lists_.size() < kKept) lists_.push_back({counterFuncId, list});
  return list;
}

}  // namespace zelk
