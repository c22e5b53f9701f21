/*
 * Defines the eleven exports through one macro, so they differ only in name and code. A call
 * passes from the export to RaiseLegacy, which checks the start-up state and then throws the text
 * that LegacyMessage builds. The code selects the text and nothing else.
 */
#include "host/legacy_exports.h"

#include <type_traits>

#include "common/error.h"
#include "host/library_context.h"
#include "include/i_zelk_asyn.h"
#include "platform/platform.h"

namespace zelk::host {

std::string LegacyMessage(int code, const std::string& exeFolder) {
  if (code == 201) return "不支持201功能";
  if (code == 302) return "302请确认FunctionNo.KWFront是用于配置Kw08柜台的";
  return std::to_string(code) + "请确认[" + exeFolder + "]路径下包含[" + "i_zelk_asyn.KWFront" +
         "]文件";
}

[[noreturn]] static void RaiseLegacy(int code) {
  Library();  // a library whose start-up failed raises that failure instead
  throw Error(LegacyMessage(code, platform::ExeFolder()));
}

}  // namespace zelk::host

// Taking decltype(&name) needs the public header's declaration, so an export missing there, or
// declared with a type other than its Fn typedef, stops the build.
#define ZELK_LEGACY_EXPORT(name, code)                                               \
  static_assert(std::is_same_v<decltype(&name), name##Fn>);                          \
  extern "C" ZELK_EXPORT void ZELK_STDCALL name(int, int, int, int, int, int, int) { \
    zelk::host::RaiseLegacy(code);                                                   \
  }

// Only 302 and 201 in this list have texts of their own; the other nine codes share the path
// message.
ZELK_LEGACY_EXPORT(GetStockHolder, 407)
ZELK_LEGACY_EXPORT(GetFundInfo, 405)
ZELK_LEGACY_EXPORT(GetHisCurrentsInfo, 412)
ZELK_LEGACY_EXPORT(GetCurrentsInfo, 404)
ZELK_LEGACY_EXPORT(GetBusinessInfo, 308)
ZELK_LEGACY_EXPORT(GetStockInfo, 403)
ZELK_LEGACY_EXPORT(GetRealInfo, 402)
ZELK_LEGACY_EXPORT(GetEntrustInfo, 401)
ZELK_LEGACY_EXPORT(Withdraw, 304)
ZELK_LEGACY_EXPORT(Entrust, 302)
ZELK_LEGACY_EXPORT(SetPassword, 201)
