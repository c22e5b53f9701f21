// One routed front request run as a counter request: login, session, request header,
// every field from the request field map, the token, Fix_Run, and the rows read.
// SetReqBefore*/SetReqFields/SetReqField serve the asynchronous path too. Thread-safety: any
// thread, each call with its own session and readers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gateway/gateway.h"
#include "mapping/field_map.h"
#include "mapping/mapping_tables.h"
#include "pack/pack.h"
#include "pack/unpack.h"
#include "sync/answer_rows.h"
#include "sync/call_memo.h"
#include "sync/request_texts.h"

namespace zelk {

// What a synchronous request works on: the request reader, the front answer pack, the
// counter's answer rows, the texts it builds and what its work object learnt of the mapping.
struct RequestContext {
  TUnpack& request;
  TPack& answer;
  AnswerRows& rows;
  RequestTexts& texts;
  CallMemo& memo;
};

// True only when the counter answered with rows and they were copied; otherwise false with
// result and errInfo set (result 0 with false only for front function 200).
bool ExcFunction(Gateway& g, const MappingTables& t, MappingCaches& c, RequestContext& rc,
                 int connNo, int frontFuncNo, const std::string& counterFuncId,
                 std::string& errInfo, int& result);

// Entrust mode, branch, destination branch and station on the session. Never raises.
// texts: the caller's buffers, kept from request to request (none: built afresh).
void SetReqBefore(Gateway& g, uint32_t session, int connNo, TUnpack& request,
                  RequestTexts* texts = nullptr);
void SetReqBeforeAsyn(Gateway& g, uint32_t session, int connNo, TUnpack& request);

// Sets every field of map on the request; raises on the first field that fails. texts: the
// caller's buffers, kept from request to request, with the call's tag (none: built afresh).
void SetReqFields(Gateway& g, const MappingTables& t, int frontFuncNo,
                  const std::string& counterFuncId, uint32_t session, const FieldMap* map,
                  TUnpack& request, int connNo, const std::string& logPrefix,
                  RequestTexts* texts = nullptr);
// value is followed by a 0x00 byte, as a std::string's text and a parsed pack field's are.
void SetReqField(const FixApi& api, int fieldCode, const char* fieldName, std::string_view value,
                 int kind, uint32_t session);

}  // namespace zelk
