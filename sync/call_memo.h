// What the mapping tables and caches answered for the functions a work object served, each
// asked once under its lock and read from here afterwards. Sound because neither drops nor
// replaces an answer: the tables are frozen once loaded, and the caches keep every field map
// and answer field list they found (and a missing answer field list); a missing field map is
// asked again every time, as the cache reads the file again for it.
// Thread-safety: belongs to one call at a time (a work object's).
#pragma once

#include <string>
#include <vector>

#include "mapping/field_map.h"
#include "mapping/mapping_tables.h"
#include "pack/unpack.h"

namespace zelk {

class CallMemo {
 public:
  // Whether lstAsynFunc lists frontFuncNo with a non-empty value.
  bool Served(const MappingTables& t, int frontFuncNo);
  // GetFuncID: remembered for a function that routes without reading the request.
  std::string FuncID(const MappingTables& t, TUnpack& request, int frontFuncNo);
  const FieldMap* FieldMapOf(const MappingTables& t, MappingCaches& c, int frontFuncNo,
                             const std::string& counterFuncId, bool answer);
  const TAnswerFieldList* AnswerFieldListOf(const MappingTables& t, MappingCaches& c,
                                            const std::string& counterFuncId);

 private:
  // Entries kept; a host using more functions than this asks the caches for the others.
  static constexpr size_t kKept = 64;

  struct Served_ {
    int frontFuncNo;
    bool served;
  };
  struct Route {
    int frontFuncNo;
    bool fixed;
    std::string counterFuncId;
  };
  struct Map {
    int frontFuncNo;
    bool answer;
    std::string counterFuncId;
    const FieldMap* map;
  };
  struct List {
    std::string counterFuncId;
    const TAnswerFieldList* list;
  };
  std::vector<Served_> served_;
  std::vector<Route> routes_;
  std::vector<Map> maps_;
  std::vector<List> lists_;
};

}  // namespace zelk
