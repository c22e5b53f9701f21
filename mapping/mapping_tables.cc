#include "mapping/mapping_tables.h"

#include <atomic>

#include "common/inter_public.h"

namespace zelk {

namespace {
// Set during start-up and shutdown only; atomic so a late reader never sees a torn pointer.
std::atomic<MappingTables*> g_mapping{nullptr};
}  // namespace

TFieldMapRec MakeFieldMapRec(const std::string& name, const std::string& rule,
                             const std::string& def, const std::string& dic,
                             const std::string& notNull, const std::string& list) {
  TFieldMapRec r;
  StrToCharBuf(r.sFieldName, sizeof r.sFieldName - 1, name);
  StrToCharBuf(r.sKWField, sizeof r.sKWField - 1, rule);
  StrToCharBuf(r.sDefaultValue, sizeof r.sDefaultValue - 1, def);
  StrToCharBuf(r.sDic, sizeof r.sDic - 1, dic);
  StrToCharBuf(r.sNotNull, sizeof r.sNotNull - 1, notNull);
  StrToCharBuf(r.sComStr, sizeof r.sComStr - 1, list);
  return r;
}

MappingTables* Mapping() { return g_mapping.load(std::memory_order_acquire); }

void SetMapping(MappingTables* tables) { g_mapping.store(tables, std::memory_order_release); }

}  // namespace zelk
