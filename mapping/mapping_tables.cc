/*
 * Builds fixed-width field-map records from strings, sums up the loaded tables in one line for the
 * log, and holds the process-wide pointer to those tables. SetMapping stores the pointer with
 * release order and Mapping loads it with acquire order, so a thread that sees the pointer also
 * sees the table contents written before the store. The pointer carries no ownership: storing
 * another one frees nothing.
 */
#include "mapping/mapping_tables.h"

#include <atomic>
#include <utility>

#include "common/inter_public.h"
#include "mapping/field_map.h"
#include "platform/platform.h"

namespace zelk {

namespace {
// Set during start-up and shutdown only; atomic so a late reader never sees a torn pointer.
std::atomic<const MappingTables*> g_mapping{nullptr};
}  // namespace

TFieldMapRec MakeFieldMapRec(const std::string& name, const std::string& rule,
                             const std::string& def, const std::string& dic,
                             const std::string& notNull, const std::string& list) {
  TFieldMapRec r;
  // Each limit is one below the array size, which leaves room for the terminating zero. iFieldCode
  // and sType keep their initial 0 and empty text.
  StrToCharBuf(r.sFieldName, sizeof r.sFieldName - 1, name);
  StrToCharBuf(r.sKWField, sizeof r.sKWField - 1, rule);
  StrToCharBuf(r.sDefaultValue, sizeof r.sDefaultValue - 1, def);
  StrToCharBuf(r.sDic, sizeof r.sDic - 1, dic);
  StrToCharBuf(r.sNotNull, sizeof r.sNotNull - 1, notNull);
  StrToCharBuf(r.sComStr, sizeof r.sComStr - 1, list);
  return r;
}

MappingCaches::MappingCaches() = default;
MappingCaches::~MappingCaches() = default;  // where FieldMap is complete

std::string MappingFileSummary(const MappingTables& t) {
  if (!platform::FileExists(t.fileName)) return t.fileName + "(未找到)";
  const std::pair<const char*, int> counts[] = {
      {"FunctionNo", t.lstFuncNo.Count()}, {"Dict2GT", t.lstDict2GT.Count()},
      {"Dict2KW", t.lstDict2KW.Count()},   {"FilterRec", t.lstFilterRec.Count()},
      {"SPRule", t.lstSPRule.Count()},     {"AsynFunc", t.lstAsynFunc.Count()},
  };
  std::string text;
  // A total of 0 replaces the whole list of zero counts with "为空".
  int total = 0;
  for (const auto& c : counts) {
    text += std::string(text.empty() ? "" : ",") + c.first + ":" + std::to_string(c.second);
    total += c.second;
  }
  return t.fileName + "(" + (total == 0 ? std::string("为空") : text) + ")";
}

const MappingTables* Mapping() { return g_mapping.load(std::memory_order_acquire); }

void SetMapping(const MappingTables* tables) { g_mapping.store(tables, std::memory_order_release); }

}  // namespace zelk
