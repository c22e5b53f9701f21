// Routing a front request to its counter function id through FunctionNo: the plain entry,
// the <SP> selector's combination key, and the <ELSE> fallback.
// Thread-safety: reads the table only; any thread.
#pragma once

#include <string>

#include "mapping/mapping_tables.h"
#include "pack/unpack.h"

namespace zelk {

// Raises zelk::Error("前置接口不支持该功能号! 功能号=" + number) when nothing routes.
std::string GetFuncID(const MappingTables& t, TUnpack& request, int frontFuncNo);

// True with id when frontFuncNo routes without reading the request: its plain entry names a
// counter function (no <SP> selector). GetFuncID gives that id for every request then.
bool FixedFuncID(const MappingTables& t, int frontFuncNo, std::string& id);

}  // namespace zelk
