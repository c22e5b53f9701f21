// What the checks of one mapping file share: the outline with its lines, the tables the
// library's own loader filled, the findings, and what the checks learn of each other as
// they go (the routes, the sections routes reach, the dictionaries and SPRule entries the
// rules name). Internal to kwfront-check.
// Thread-safety: one check runs on one thread.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "async/combined_716.h"
#include "mapping/mapping_tables.h"
#include "tools/check_findings.h"
#include "tools/check_outline.h"

namespace zelk::kwcheck {

// A counter function a front function reaches, and the FunctionNo line that sends it there.
struct Route {
  int32_t front = 0;
  std::string counter;  // Items[0].Name as stored, the id routing returns
  uint32_t line = 0;
};

// A rule naming a dictionary, or an <SP>/<SPEX> column naming an SPRule entry.
struct NameUse {
  std::string name;
  uint32_t line = 0;
  std::string section;                             // the field-map section of the rule
  const std::set<std::string>* columns = nullptr;  // what its answer row holds, if known
  std::string source;                              // how messages name those columns
  bool spex = false;                               // an SPRule use: <SPEX>, else <SP>
};

struct CheckContext {
  CheckContext(const Outline& o, const MappingTables& t, Findings& f)
      : outline(o), tables(t), findings(f) {}

  const Outline& outline;
  const MappingTables& tables;
  Findings& findings;

  std::vector<Route> routes;
  std::set<int32_t> routed;       // front functions that routing can serve
  std::set<std::string> reached;  // folded names of the field-map sections routes read

  // The columns of the counter answer each counter function's answer rows hold, by id.
  std::map<std::string, std::set<std::string>> fetched;

  std::vector<NameUse> gtDictionaries;  // Dict2GT names of request rules
  std::vector<NameUse> kwDictionaries;  // Dict2KW names of answer rules
  std::vector<NameUse> spRules;         // SPRule keys F|col of <SP> and <SPEX> columns
};

// Whether e is the first entry of its key (key: as the library compares it) in seen; a repeat
// is warned of as never used, the first being the one a look-up finds.
inline bool FirstOfItsKey(CheckContext& c, std::map<std::string, uint32_t>& seen,
                          const OutlineEntry& e, const std::string& key) {
  const auto [it, added] = seen.emplace(key, e.line);
  if (!added)
    c.findings.Warning(e.line, "key " + Quote(e.key) + " repeats the one of line " +
                                   std::to_string(it->second) +
                                   ": that one is used, this one never");
  return added;
}

// The passes, in the order they run (each may use what the earlier ones recorded).
void CheckRoutes(CheckContext& c);        // FunctionNo, AsynFunc, sections routes need
void CheckSectionNames(CheckContext& c);  // sections nothing reads
void CheckAnswerFieldLists(CheckContext& c);
void CheckRequestFields(CheckContext& c);
void CheckAnswerFields(CheckContext& c);
void CheckDictionaries(CheckContext& c);
void CheckFilters(CheckContext& c);
void CheckSelectionRules(CheckContext& c);

// Front function 716 is one request of two counter functions whose replies the
// asynchronous path merges into one answer of these columns; 631005 is the second.
constexpr int32_t kCombinedFrontFunction = 716;
// Front function 200 is the explicit login: it needs no field maps.
constexpr int32_t kLoginFrontFunction = 200;

}  // namespace zelk::kwcheck
