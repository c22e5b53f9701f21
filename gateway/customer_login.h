// Gateway sessions and the customer login: counter function 610301 once per connection and
// account, its token cached with a keyed hash of the password that obtained it, the
// customer number kept in slAccoToKhh, and the explicit login of front function 200.
// Thread-safety: any thread; the caches are thread-safe, the margin flag is a value of each
// login rather than shared state.
#pragma once

#include <cstdint>
#include <string>

#include "gateway/gateway.h"
#include "pack/pack.h"
#include "pack/unpack.h"

namespace zelk {

// A cached token serves the request unless the request brings another password than the
// one that obtained it; a failure marker never serves.
bool TokenServes(const TokenCache::Entry& cached, TUnpack& request);

bool GetSafeSession(Gateway& g, uint32_t connHandle, uint32_t& session, std::string& errInfo);

// True for a margin-trading request: the front functions of that business, or the request
// field "rzrq_flag" being "1".
bool SetRzrqFlag(int frontFuncNo, TUnpack& request);

// 0 when the customer holds a token (or needs none), -59 with errInfo when the login failed.
// Raises the reader's error when a login is needed and the request has no "password".
int CustomerLogin(Gateway& g, TUnpack& request, int connNo, int frontFuncNo, std::string& token,
                  std::string& errInfo);

// Front function 200: a password check that never leaves a token cached. Writes the one-row
// answer into answer; result 0, or -61 with errInfo for a failed login.
void ExplicitLogin(Gateway& g, TUnpack& request, int connNo, TPack& answer, int& result,
                   std::string& errInfo);

}  // namespace zelk
