// The lines of the translation trace (log/trace.h) that the mapping writes: the route, the
// counter request fields, the answer rows and columns, rows a filter drops, dictionary
// translations. Field-map entries are shown as the mapping file writes them.
// Thread-safety: stateless; call only when Tracing() is true (each formats its line).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "log/trace.h"
#include "mapping/mapping_tables.h"

namespace zelk {

// "<SP>position_str^1": the items of a FunctionNo entry, each Name^Default ("^" only with a
// default), joined by "|".
std::string FuncNoEntryText(const TFuncNoRec& rec);

// One entry as its mapping file line: request "FID_JYS|623|3=exchange_type|1|exchange_type||",
// answer "exchange_type=1|FID_JYS||exchange_type|". secret: a default shows as "***" (it may
// be a password).
std::string FieldMapEntryText(const TFieldMapRec& rec, bool answer, bool secret = false);

// "request 410413 [RequestFields_304_410413]"
void TraceRequestHead(int frontFuncNo, const std::string& counterFuncId);
// One counter request field: its entry and the value set (*** when secret).
void TraceRequestField(const TFieldMapRec& rec, bool secret, const std::string& value);
void TraceRequestFieldFailed(const TFieldMapRec& rec, bool secret, const std::string& error);

// "answer [AnswerFields_304_410413]", or that the section is missing or empty.
void TraceAnswerMap(int frontFuncNo, const std::string& counterFuncId, bool present);
// The counter rows an answer is made from and the FilterRec entry (empty: none).
void TraceAnswerHead(int frontFuncNo, int32_t rows, const std::string& filter);
void TraceAnswerRow(int32_t row);  // from 1
void TraceAnswerColumn(const TFieldMapRec& rec, std::string_view value);
void TraceRowDropped(int32_t row, int frontFuncNo, const std::string& filter,
                     const std::string& rowValue);
void TraceAnswerWritten(int32_t written, int32_t rows);

// A dictionary translation: table Dict2GT or Dict2KW, how it was found ("exchange_type,1",
// "FieldValue entrust_prop", ...; empty: nothing translated it).
void TraceDictionary(const char* table, const std::string& dic, const std::string& value,
                     const std::string& result, const std::string& how);

}  // namespace zelk
