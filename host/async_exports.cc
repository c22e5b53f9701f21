// The host's entry points of the asynchronous path, as the public header declares them.
#include <type_traits>

#include "async/async_entry.h"
#include "async/delivery.h"
#include "host/library_context.h"
#include "include/i_zelk_asyn.h"

using zelk::Library;
using zelk::LibraryContext;

// Stops the build when an export's signature drifts from the function type declared for the host.
static_assert(std::is_same_v<decltype(&UnAsynEntryEx), UnAsynEntryExFn>);
static_assert(std::is_same_v<decltype(&ExecThreadFuncEx), ExecThreadFuncExFn>);

// The two unnamed trailing arguments are accepted and ignored. The zelk:: prefix on the inner call
// matters: the bare name would mean this export itself.
extern "C" ZELK_EXPORT int ZELK_STDCALL UnAsynEntryEx(int ConnNo, int FrontFuncNo, void* Data,
                                                      int DataLen, char** ErrBuf, int, int) {
  LibraryContext& c = Library();
  return zelk::UnAsynEntryEx(c.asyncExec->Context(), ConnNo, FrontFuncNo, Data, DataLen, ErrBuf);
}

extern "C" ZELK_EXPORT int ZELK_STDCALL ExecThreadFuncEx(int, void** ReqData, char** AnsBuf,
                                                         int* ReqDataLen, int* ErrNo, int* AnsSize,
                                                         int* PendingCount) {
  LibraryContext& c = Library();
  // The casts only bridge int and int32_t; the results are written straight into the host's
  // variables, with no copy back.
  return zelk::ExecThreadFuncEx(
      c.asyncExec->Context(), ReqData, AnsBuf, reinterpret_cast<int32_t*>(ReqDataLen),
      reinterpret_cast<int32_t*>(ErrNo), reinterpret_cast<int32_t*>(AnsSize),
      reinterpret_cast<int32_t*>(PendingCount));
}
