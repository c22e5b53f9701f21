// Dictionary conversion between the front's and the counter's code values (Dict2GT for
// requests, Dict2KW for answers), with the FieldValue, AddDicField and default fallbacks.
// Thread-safety: DictConvert2Gt takes no lock (the table is read-only after start-up);
// DictConvert2KW holds the lock of lstDict2KW for the whole conversion.
#pragma once

#include <string>

#include "mapping/mapping_tables.h"
#include "pack/unpack.h"

namespace zelk {

// Raises zelk::Error("未经转化的数据字典:" + dic + "," + value) when nothing translates.
std::string DictConvert2Gt(const MappingTables& t, TUnpack& request, const std::string& dic,
                           const std::string& value);
// Never raises; request may be nullptr.
std::string DictConvert2KW(const MappingTables& t, TUnpack& answer, const std::string& dic,
                           const std::string& value, TUnpack* request);

}  // namespace zelk
