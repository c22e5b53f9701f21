// The host's entry points for connections and the synchronous path, as the public header
// declares them.
#include <exception>
#include <type_traits>

#include "common/error.h"
#include "gateway/connect_info.h"
#include "gateway/connections.h"
#include "host/library_context.h"
#include "include/i_zelk_asyn.h"
#include "sync/uni_entry.h"

using zelk::Library;
using zelk::LibraryContext;

// Ties each export to its declared pointer type, so a changed parameter fails at compile time
// rather than in the host's call.
static_assert(std::is_same_v<decltype(&AddConnect), AddConnectFn>);
static_assert(std::is_same_v<decltype(&TestConnect), TestConnectFn>);
static_assert(std::is_same_v<decltype(&DelConnect), DelConnectFn>);
static_assert(std::is_same_v<decltype(&UniEntry), UniEntryFn>);

extern "C" ZELK_EXPORT int ZELK_STDCALL AddConnect(TConnectInfo Info) {
  LibraryContext& c = Library();
  // The qualified name selects the function that takes the gateway; this wrapper adds only the
  // shared context.
  return zelk::AddConnect(c.gateway, Info);
}

extern "C" ZELK_EXPORT int ZELK_STDCALL TestConnect(int ConnNo) {
  LibraryContext& c = Library();
  return zelk::TestConnect(c.gateway, ConnNo);
}

extern "C" ZELK_EXPORT int ZELK_STDCALL DelConnect(int ConnNo) {
  LibraryContext& c = Library();
  return zelk::DelConnect(c.gateway, ConnNo);
}

// The function number comes before the connection here, the reverse of UnAsynEntryEx. Both are
// int, so swapped arguments would compile unnoticed.
extern "C" ZELK_EXPORT int ZELK_STDCALL UniEntry(int FrontFuncNo, int ConnNo, void* Data,
                                                 int DataLen, char** AnsBuf, int* AnsSize,
                                                 int* AnsLen, int) {
  LibraryContext& c = Library();
  // Checked before any work, since the answer is handed back through all three pointers.
  if (!AnsBuf || !AnsSize || !AnsLen) throw zelk::Error("UniEntry:answer buffer missing");
  // A null request is accepted only with length 0.
  if (!Data && DataLen != 0) throw zelk::Error("UniEntry:request missing");
  return zelk::UniEntry(c.gateway, *c.mapping, *c.mappingCaches, *c.sync, FrontFuncNo, ConnNo, Data,
                        DataLen, AnsBuf, reinterpret_cast<int32_t*>(AnsSize),
                        reinterpret_cast<int32_t*>(AnsLen));
}
