// The combined front request 716: two counter requests (the routed one, expected 631007, and
// 631005) sent as one TKwFunctionReuest, whose two replies are merged by exchange and security
// code into the answer that stands in for a counter answer.
// Thread-safety: ExcFunctionAsyn716 on any host thread; DoEventAsyn716 runs inside
// MultiFunctionReuestLst's lock, on the reply thread.
#pragma once

#include <memory>

#include "async/async_context.h"

namespace zelk {

// The columns of the merged answer, in order; the answer rules of 716 read these names.
extern const char* const kCombined716Columns[16];
// The counter function sent beside the routed one.
extern const char kCombined716Second[];

// True when both counter requests were sent; rec is then registered as pending (and empty).
bool ExcFunctionAsyn716(AsyncContext& c, int connNo, std::unique_ptr<TAsynPackMsg>& rec);

// The handler of a 716 entry once both replies are in: posts the merged answer under the
// front request's message number.
void DoEventAsyn716(TFrontAnwserQueue& queue, TKwFunctionReuest& entry);

}  // namespace zelk
