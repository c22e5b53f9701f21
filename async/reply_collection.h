// The reply collection: one poll pass over the counter requests awaiting their reply. A reply
// is read into an intermediate answer and offered to the combined requests, else queued for
// the host; a reply without rows waits out the 4 s grace, a request without reply is given up
// after 30 s; every entry that leaves releases its gateway session.
// Thread-safety: passes must not overlap (the reply thread runs them); submissions may add
// entries meanwhile.
#pragma once

#include "async/async_context.h"

namespace zelk {

constexpr double kNoRowGraceSeconds = 4;
constexpr double kReplyWaitSeconds = 30;

// What it did (PassResult, async/reply_thread.h). Raises "柜台返回数据异常:step=" + step + "," +
// text after releasing the entry it failed on.
PassResult PollReplies(AsyncContext& c);

// Whether any counter request awaits its reply.
bool RepliesOutstanding(AsyncContext& c);

}  // namespace zelk
