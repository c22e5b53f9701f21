/*
 * Opens the counter client library, resolves its entry points by name into a FixApi and
 * initialises it, then turns answers read through that table into text. LoadGatewayLibrary has to
 * succeed before the readers below it are used, since they call straight through the table's
 * pointers. Bind raises on a missing symbol, so Fix_Initialize runs only once the whole table is
 * filled. GatewayItemView reads a field in place, GatewayItemText copies that view into a string,
 * and GatewayErrMsg reads error text through a buffer of its own.
 */
#include "gateway/fix_api.h"

#include <cstring>
#include <vector>

#include "common/byte_text.h"
#include "common/error.h"

namespace zelk {

namespace {

template <typename Fn>
void Bind(const platform::DynLib& lib, const std::string& path, const char* name, Fn& slot) {
  // Fn is deduced from the FixApi member, so the cast below gives the symbol exactly the signature
  // declared there. The linker cannot check it: a changed declaration must match the library by
  // hand.
  void* p = lib.Symbol(name);
  if (!p) {
    if (std::string(name) == "Fix_SetNode") throw Error("定位" + path + "中的Fix_SetNode错！");
    throw Error("定位[" + path + "]中的" + name + "错误!" +
                std::to_string(platform::LastErrorNumber()));
  }
  slot = reinterpret_cast<Fn>(p);
}

// The position here is the index in FixApi::unused, so this list, that array and the loop bound in
// LoadGatewayLibrary change together.
const char* const kResolvedOnly[11] = {"Fix_AddBackupSvrAddr",
                                       "Fix_SetTimeOut",
                                       "Fix_SetGYDM",
                                       "Fix_Cancel",
                                       "Fix_HaveItem",
                                       "Fix_IsConnect",
                                       "Fix_SetConnEvent",
                                       "Fix_MDBSubscibeByCustomer",
                                       "Fix_UnSubscibeByHandle",
                                       "Fix_RegReplyCallFunc",
                                       "Fix_AddRefSession"};

}  // namespace

void LoadGatewayLibrary(const std::string& libraryFolder, platform::DynLib& lib, FixApi& api) {
  // The folder is joined without a separator, so it must already end with one.
  const std::string path = libraryFolder + platform::SharedLibraryFileName("FixApi");
  if (!lib.Open(path))
    throw Error("加载[" + path + "]错误!" + std::to_string(platform::LastErrorNumber()));
// One name serves as both symbol text and member, so the two cannot drift apart.
#define ZELK_BIND(name) Bind(lib, path, #name, api.name)
  ZELK_BIND(Fix_Initialize);
  ZELK_BIND(Fix_WriteLog);
  ZELK_BIND(Fix_SetAppInfo);
  ZELK_BIND(Fix_SetDefaultInfo);
  ZELK_BIND(Fix_Connect);
  ZELK_BIND(Fix_SetAutoReconnect);
  ZELK_BIND(Fix_Close);
  ZELK_BIND(Fix_AllocateSession);
  ZELK_BIND(Fix_ReleaseSession);
  ZELK_BIND(Fix_CreateReq);
  ZELK_BIND(Fix_SetWTFS);
  ZELK_BIND(Fix_SetFBDM);
  ZELK_BIND(Fix_SetDestFBDM);
  ZELK_BIND(Fix_SetNode);
  ZELK_BIND(Fix_SetToken);
  ZELK_BIND(Fix_SetString);
  ZELK_BIND(Fix_SetLong);
  ZELK_BIND(Fix_SetDouble);
  ZELK_BIND(Fix_Encode);
  ZELK_BIND(Fix_Run);
  ZELK_BIND(Fix_AsyncRun);
  ZELK_BIND(Fix_IsReplyed);
  ZELK_BIND(Fix_GetCode);
  ZELK_BIND(Fix_GetErrMsg);
  ZELK_BIND(Fix_GetCount);
  ZELK_BIND(Fix_GetItem);
  ZELK_BIND(Fix_GetLong);
  ZELK_BIND(Fix_GetDouble);
  ZELK_BIND(Fix_GetToken);
#undef ZELK_BIND
  // These 11 and the 29 bound above make the 40 entry points.
  for (int i = 0; i < 11; ++i) Bind(lib, path, kResolvedOnly[i], api.unused[i]);
  if (!api.Fix_Initialize()) throw Error("调用初始化函数失败!");
  api.Fix_WriteLog(1);
}

std::string_view GatewayItemView(const FixApi& api, FixApi::Handle session, int field, int size,
                                 int row, char* buf) {
  // A size of 2000 becomes 1024, which leaves buf[1024] for the terminator.
  if (size > kGatewayItemBuffer - 1) size = kGatewayItemBuffer - 1;
  // Called for every field of every answer row: only what a text that the gateway left
  // unwritten or unterminated would read is cleared, not the whole buffer.
  buf[0] = '\0';
  buf[size < 0 ? 0 : size] = '\0';
  // The text is taken from the returned pointer, which need not be buf.
  const char* p = api.Fix_GetItem(session, field, buf, size, row);
  if (!p || size <= 0) return std::string_view();
  // memchr stops at the first 0x00 as a byte-by-byte reader would, only faster.
  const void* end = std::memchr(p, '\0', static_cast<size_t>(size));
  return std::string_view(
      p, end ? static_cast<size_t>(static_cast<const char*>(end) - p) : static_cast<size_t>(size));
}

std::string GatewayItemText(const FixApi& api, FixApi::Handle session, int field, int size,
                            int row) {
  char buf[kGatewayItemBuffer];
  return std::string(GatewayItemView(api, session, field, size, row, buf));
}

std::string GatewayErrMsg(const FixApi& api, FixApi::Handle session, int size) {
  // The extra byte holds a terminator even when the call fills all size bytes; size must not be
  // negative.
  std::vector<char> buf(static_cast<size_t>(size) + 1, '\0');
  api.Fix_GetErrMsg(session, buf.data(), size);
  buf[static_cast<size_t>(size)] = '\0';
  return std::string(buf.data());
}

}  // namespace zelk
