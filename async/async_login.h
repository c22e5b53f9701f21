// The customer login of the asynchronous path (CustomerLoginAsyn): the token cache shared
// with the synchronous login, with a 10 s back-off after a failed login.
// Thread-safety: any host thread; the caches lock themselves. The login call blocks the
// submitting thread until the counter answers.
#pragma once

#include <string>

#include "async/async_context.h"
#include "pack/unpack.h"

namespace zelk {

constexpr double kLoginBackOffSeconds = 10;

// 0 with the token the request is to carry (cached or just obtained; empty when the
// settings give none), or -59 with errInfo. A failed login stores a failure marker unless a
// valid token is cached: that token stays. Raises what it cannot turn into a result, after
// releasing the login's session.
int CustomerLoginAsyn(AsyncContext& c, int connNo, int frontFuncNo, TUnpack& request,
                      std::string& errInfo, std::string& token);

}  // namespace zelk
