// Start-up failures: a library whose counter client library is missing or incomplete.
#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "tests/host_library.h"

namespace zelk::testing {
namespace {

using LegacyFn = void(ZELK_STDCALL*)(int, int, int, int, int, int, int);

struct FailureCase {
  const char* folder;
  std::string message;  // prefix of what every export raises (Linux)
};

TEST(Startup, FailsWhenTheGatewayLibraryIsMissingOrIncomplete) {
  const std::string base = BinFolder();
  const std::string sep(1, platform::kPathSep);
  const FailureCase cases[] = {
      {"nolib", "加载[" + base + "nolib" + sep + SimFileName() + "]错误!"},
      {"broken", "定位[" + base + "broken" + sep + SimFileName() + "]中的Fix_WriteLog错误!"},
  };
  for (const FailureCase& c : cases) {
    FrontMachine m;
    const bool loaded = m.LoadFrom(base + c.folder + sep);
#ifdef _WIN32
    EXPECT_FALSE(loaded) << c.folder;  // the attach notification refuses the load
#else
    ASSERT_TRUE(loaded) << c.folder;  // stays loaded, failed: every export raises the failure
    std::string what;
    try {
      m.AddConnect();
    } catch (const std::exception& e) {
      what = e.what();
    }
    EXPECT_EQ(what.rfind(c.message, 0), 0u) << c.folder << ": " << what;
    platform::DynLib lib;
    ASSERT_TRUE(lib.Open(base + c.folder + sep + LibraryFileName()));
    std::string legacy;
    try {
      reinterpret_cast<LegacyFn>(lib.Symbol("Entrust"))(0, 0, 0, 0, 0, 0, 0);
    } catch (const std::exception& e) {
      legacy = e.what();
    }
    EXPECT_EQ(legacy, what) << c.folder;
#endif
  }
}

TEST(Startup, FailsOnAMalformedCipherKey) {
  FrontMachine m;
  m.SetSettings("[Set]\nCipherKey=0123456789ABCX\n");
  const bool loaded = m.Load();
  m.SetSettings("");
  const std::string message =
      "设置文件[" + BinFolder() + "zelkasyn.ini]的[Set]节CipherKey无效,应为14位十六进制数字";
#ifdef _WIN32
  EXPECT_FALSE(loaded);
#else
  ASSERT_TRUE(loaded);
  for (int i = 0; i < 2; ++i) {
    try {
      m.TestConnect(0);
      ADD_FAILURE() << "nothing raised";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
#endif
}

}  // namespace
}  // namespace zelk::testing
