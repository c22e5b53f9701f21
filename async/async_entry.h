// The asynchronous entry (UnAsynEntryEx): reads the host's message, logs the customer in, sends
// the counter request without waiting and leaves the request pending for ExecThreadFuncEx.
// Thread-safety: host threads may submit at once; they take turns only while the shared
// message object is read.
#pragma once

#include <cstdint>

#include "async/async_context.h"

namespace zelk {

// 0 submitted (or not a request and dropped), -59 login failed, -61 not connected or not sent;
// the error text goes to *errBuf (at most 255 characters). Raises the list's index error for a
// negative connection number, and "UnAsynEntryEx: [" + step + "]" + text (also written to
// *errBuf) for any other failure.
int UnAsynEntryEx(AsyncContext& c, int connNo, int frontFuncNo, void* data, int32_t dataLen,
                  char** errBuf);

// Reads the front pack of tag 8 of the loaded message into rec's Request.
void UnpackAsynBody(AsyncContext& c, TAsynPackMsg& rec) REQUIRES(c.path.messageLock);

}  // namespace zelk
