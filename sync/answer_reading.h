// Counter answer rows fetched field by field, as the counter function's answer field list names
// them: into answer rows, or into the intermediate V1 answer they make.
// Thread-safety: any thread, each with its own session, rows and pack.
#pragma once

#include <cstdint>
#include <string>

#include "gateway/fix_api.h"
#include "mapping/mapping_tables.h"
#include "pack/pack.h"
#include "sync/answer_rows.h"
#include "sync/request_texts.h"

namespace zelk {

// One value of one row; raises zelk::Error for a field that cannot be read.
std::string GetAnsField(const FixApi& api, const std::string& fieldCode, uint32_t session, int row,
                        const std::string& fieldName, int kind);

// Reads every row's value of every list entry into out and logs each row.
// texts: the caller's buffers, kept from call to call, with the call's tag (none: built afresh).
void ReadAnswerRows(const FixApi& api, const TAnswerFieldList& list, uint32_t session,
                    int frontFuncNo, const std::string& counterFuncId, int rows, AnswerRows& out,
                    RequestTexts* texts = nullptr);
// The rows read as ReadAnswerRows does, written as section 0 of pack from its start.
void PackedDealPack(const FixApi& api, const TAnswerFieldList& list, uint32_t session,
                    int frontFuncNo, const std::string& counterFuncId, int rows, TPack& pack,
                    RequestTexts* texts = nullptr);

// The same content as text for the asynchronous path (plain counts, trimmed values).
void PackedDealPackAsyn(const FixApi& api, const MappingTables& t, MappingCaches& c,
                        uint32_t session, int frontFuncNo, const std::string& counterFuncId,
                        int rows, std::string& packText, const std::string& logPrefix, int& result,
                        std::string& errInfo);

}  // namespace zelk
