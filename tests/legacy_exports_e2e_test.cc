// The legacy entry points, called through the loaded library like an old host would.
#include <gtest/gtest.h>

#include <exception>

#include "host/legacy_exports.h"
#include "tests/host_library.h"

namespace zelk::testing {
namespace {

using LegacyFn = void(ZELK_STDCALL*)(int, int, int, int, int, int, int);

struct Case {
  const char* name;
  int code;
};

TEST(LegacyExports, EachRaisesExactlyItsMessage) {
  platform::DynLib lib;
  ASSERT_TRUE(lib.Open(BinFolder() + LibraryFileName())) << platform::LastErrorNumber();
  const Case cases[] = {
      {"SetPassword", 201},     {"Entrust", 302},         {"Withdraw", 304},
      {"GetEntrustInfo", 401},  {"GetRealInfo", 402},     {"GetStockInfo", 403},
      {"GetBusinessInfo", 308}, {"GetCurrentsInfo", 404}, {"GetHisCurrentsInfo", 412},
      {"GetFundInfo", 405},     {"GetStockHolder", 407},
  };
  for (const Case& c : cases) {
    auto fn = reinterpret_cast<LegacyFn>(lib.Symbol(c.name));
    ASSERT_NE(fn, nullptr) << c.name;
    std::string what;
    try {
      fn(1, 2, 3, 4, 5, 6, 7);
    } catch (const std::exception& e) {
      what = e.what();
    }
    EXPECT_EQ(what, host::LegacyMessage(c.code, platform::ExeFolder())) << c.name;
  }
}

}  // namespace
}  // namespace zelk::testing

namespace zelk::testing {
namespace {

TEST(Lifecycle, UnloadRightAfterLoadStillWritesTheStartupLine) {
  FrontMachine m;
  m.ClearLogs();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(m.Load());
    m.Unload();
  }
  const std::string log = m.LogText(0);
  EXPECT_NE(log.find("当前目录："), std::string::npos) << log;
  EXPECT_NE(log.find(",kwfront:"), std::string::npos);
}

}  // namespace
}  // namespace zelk::testing
