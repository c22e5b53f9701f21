// The legacy entry points, called through the loaded library like an old host would.
#include <gtest/gtest.h>

#include <exception>

#include "host/legacy_exports.h"
#include "testing/front_machine.h"

namespace zelk::testkit {
namespace {

// fn points to a member of LibraryExports, so the table can name an entry point without holding
// its address; code selects the expected text in LegacyMessage.
struct Case {
  const char* name;
  LegacyExportFn LibraryExports::*fn;
  int code;
};

TEST(LegacyExports, EachRaisesExactlyItsMessage) {
  HostLibrary lib;
  // Folder and file name are joined directly, so BinFolder must return a trailing separator.
  ASSERT_EQ(lib.Load(BinFolder() + LibraryFileName()), "");
  const Case cases[] = {
      {"SetPassword", &LibraryExports::SetPassword, 201},
      {"Entrust", &LibraryExports::Entrust, 302},
      {"Withdraw", &LibraryExports::Withdraw, 304},
      {"GetEntrustInfo", &LibraryExports::GetEntrustInfo, 401},
      {"GetRealInfo", &LibraryExports::GetRealInfo, 402},
      {"GetStockInfo", &LibraryExports::GetStockInfo, 403},
      {"GetBusinessInfo", &LibraryExports::GetBusinessInfo, 308},
      {"GetCurrentsInfo", &LibraryExports::GetCurrentsInfo, 404},
      {"GetHisCurrentsInfo", &LibraryExports::GetHisCurrentsInfo, 412},
      {"GetFundInfo", &LibraryExports::GetFundInfo, 405},
      {"GetStockHolder", &LibraryExports::GetStockHolder, 407},
  };
  for (const Case& c : cases) {
    // The call and c.fn bind tighter than .*, so this reads the chosen member of the loaded
    // exports.
    LegacyExportFn fn = lib.Exports().*c.fn;
    ASSERT_NE(fn, nullptr) << c.name;
    std::string what;
    try {
      // If the entry point returns without throwing, what stays empty and differs from the
      // expected message.
      fn(1, 2, 3, 4, 5, 6, 7);
    } catch (const std::exception& e) {
      what = e.what();
    }
    EXPECT_EQ(what, host::LegacyMessage(c.code, platform::ExeFolder())) << c.name;
  }
}

}  // namespace
}  // namespace zelk::testkit

namespace zelk::testkit {
namespace {

TEST(Lifecycle, UnloadRightAfterLoadStillWritesTheStartupLine) {
  FrontMachine m;
  m.ClearLogs();
  // Nothing waits between the two calls, so the line must reach the log by the time Unload
  // returns. The logs are cleared once, before the first of the three rounds.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(m.Load());
    m.Unload();
  }
  const std::string log = m.LogText(0);
  EXPECT_NE(log.find("当前目录："), std::string::npos) << log;
  EXPECT_NE(log.find(",kwfront:"), std::string::npos);
}

}  // namespace
}  // namespace zelk::testkit
