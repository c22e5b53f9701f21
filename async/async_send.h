// The senders of the asynchronous path: the counter request built with the request-building
// operations of the synchronous path, sent with the gateway's asynchronous run and filed for
// the reply collection. ExcFunctionAsyn sends an ordinary front request (716 takes the combined
// path), ExcFunctionPub one counter request of a combined request.
// Thread-safety: any host thread, each call with its own session; the registries lock
// themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "async/async_context.h"

namespace zelk {

// Registers rec as pending under its message number (SubmitTime now); false, rec kept, when
// the number is taken.
bool RegisterAsynRequest(AsyncContext& c, std::unique_ptr<TAsynPackMsg>& rec);

// True: sent, and rec registered as pending (rec is then empty) before its reply can be
// collected. False: rec's ErrCode (-61) and ErrText say why. Raises "ExcFunctionAsyn异常:sStep="
// + step for anything else.
bool ExcFunctionAsyn(AsyncContext& c, int connNo, std::unique_ptr<TAsynPackMsg>& rec);

// The same for one counter request filed under gtMsgId. With registerRec, rec is registered
// once this request is sent (the last request of a combined one); otherwise rec stays the
// caller's. Raises "ExcFunctionPub异常:sStep=" + step.
bool ExcFunctionPub(AsyncContext& c, int connNo, int32_t gtMsgId, TAsynPackMsg& rec,
                    const std::string& counterFuncId, std::unique_ptr<TAsynPackMsg>* registerRec);

}  // namespace zelk
