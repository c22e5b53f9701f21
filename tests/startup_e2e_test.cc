// Start-up failures: a library whose counter client library is missing or incomplete, or
// whose settings hold a malformed cipher key.
#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "testing/front_machine.h"

namespace zelk::testkit {
namespace {

struct FailureCase {
  const char* folder;
  std::string message;  // prefix of what every export raises (Linux), GBK
  std::string shown;    // the same as standard error shows it, UTF-8
  std::string reason;   // part of the loader's own reason, shown with it
};

TEST(Startup, FailsWhenTheGatewayLibraryIsMissingOrIncomplete) {
  const std::string base = BinFolder();
  const std::string sep(1, platform::kPathSep);
  const std::string nolib = base + "nolib" + sep + GatewayStandInFileName();
  const std::string broken = base + "broken" + sep + GatewayStandInFileName();
  const FailureCase cases[] = {
      {"nolib", "加载[" + nolib + "]错误!", u8"加载[" + nolib + u8"]错误!",
       "cannot open shared object file"},
      {"broken", "定位[" + broken + "]中的Fix_WriteLog错误!",
       u8"定位[" + broken + u8"]中的Fix_WriteLog错误!", "undefined symbol: Fix_WriteLog"},
  };
  for (const FailureCase& c : cases) {
    FrontMachine m;
#ifdef _WIN32
    EXPECT_FALSE(m.LoadFrom(base + c.folder + sep)) << c.folder;  // the attach notification
                                                                  // refuses the load
#else
    ::testing::internal::CaptureStderr();
    const bool loaded = m.LoadFrom(base + c.folder + sep);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << c.folder;  // stays loaded, failed: every export raises the failure
    // Readable on a UTF-8 terminal, with the loader's reason after the message.
    EXPECT_EQ(err.rfind(c.shown, 0), 0u) << c.folder << ": " << err;
    EXPECT_NE(err.find(" (", c.shown.size()), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason, c.shown.size()), std::string::npos) << err;
    std::string what;
    try {
      m.AddConnect();
    } catch (const std::exception& e) {
      what = e.what();
    }
    EXPECT_EQ(what.rfind(c.message, 0), 0u) << c.folder << ": " << what;
    EXPECT_EQ(what.find(c.reason), std::string::npos) << what;  // the contract's text only
    ASSERT_NE(m.Exports().Entrust, nullptr);
    std::string legacy;
    try {
      m.Exports().Entrust(0, 0, 0, 0, 0, 0, 0);
    } catch (const std::exception& e) {
      legacy = e.what();
    }
    EXPECT_EQ(legacy, what) << c.folder;
#endif
  }
}

#ifndef _WIN32
// Found beside the library and nowhere else. (Windows also searches the executable's folder,
// which holds the message library here; the DLL's import of r9sdk.dll is checked with its
// export table.)
TEST(Startup, LoaderRefusesTheLibraryWithoutTheMessageLibraryItImports) {
  const std::string folder = BinFolder() + "nor9sdk" + platform::kPathSep;
  platform::DynLib lib;
  EXPECT_FALSE(lib.Open(folder + LibraryFileName()));
  EXPECT_NE(lib.LastError().find("libr9sdk.so"), std::string::npos) << lib.LastError();
}
#endif

TEST(Startup, FailsOnAMalformedCipherKey) {
  FrontMachine m;
  m.SetSettings("[Set]\nCipherKey=0123456789ABCX\n");
#ifdef _WIN32
  const bool loaded = m.Load();
  m.SetSettings("");
  EXPECT_FALSE(loaded);
#else
  ::testing::internal::CaptureStderr();
  const bool loaded = m.Load();
  const std::string err = ::testing::internal::GetCapturedStderr();
  m.SetSettings("");
  ASSERT_TRUE(loaded);
  const std::string path = BinFolder() + "zelkasyn.ini";
  EXPECT_EQ(err, u8"设置文件[" + path + u8"]的[Set]节CipherKey无效,应为14位十六进制数字\n");
  for (int i = 0; i < 2; ++i) {
    try {
      m.TestConnect(0);
      ADD_FAILURE() << "nothing raised";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()),
                "设置文件[" + path + "]的[Set]节CipherKey无效,应为14位十六进制数字");
    }
  }
#endif
}

struct StartupLogCase {
  const char* name;
  std::string mapping;   // "": no file
  std::string settings;  // "": no file
  std::string line;      // logged right after the start-up line
};

TEST(StartupLog, NamesTheFilesReadAndTheEntriesEachTableGot) {
  const std::string map = BinFolder() + "i_zelk_asyn.KWFront";
  const std::string ini = BinFolder() + "zelkasyn.ini";
  const std::string mapping =
      "[FunctionNo]\n301=700001\n302=700002\n302=700003\n[Dict2GT]\na,1=x\na,2=y\n"
      "[Dict2KW]\n[FilterRec]\n<301>=F|=|0|\n[AsynFunc]\n301=1\n302=1\n";
  const StartupLogCase cases[] = {
      {"both read", mapping, "[Set]\nVersionId=1\n",
       "映射文件：" + map +
           "(FunctionNo:2,Dict2GT:2,Dict2KW:0,FilterRec:1,SPRule:0,AsynFunc:2) 设置文件：" + ini},
      {"neither found", "", "", "映射文件：" + map + "(未找到) 设置文件：" + ini + "(未找到)"},
      {"empty mapping file", "; nothing yet\n", "",
       "映射文件：" + map + "(为空) 设置文件：" + ini + "(未找到)"},
  };
  for (const StartupLogCase& c : cases) {
    FrontMachine m;
    m.SetMapping(c.mapping);
    m.SetSettings(c.settings);
    m.ClearLogs();
    ASSERT_TRUE(m.Load()) << c.name;
    m.Unload();  // everything logged is on disk
    m.SetMapping("");
    m.SetSettings("");
    const std::string log = m.LogText(0);
    const size_t startup = log.find("-->当前目录：");
    ASSERT_NE(startup, std::string::npos) << c.name;
    const size_t next = log.find("\r\n", startup) + 2;
    EXPECT_EQ(log.substr(next, log.find("\r\n", next) - next).substr(15), c.line) << c.name;
  }
}

TEST(LogOutage, AFileWhereTheLogFolderShouldBeIsToldOnStandardErrorOnce) {
  FrontMachine m;
  m.ClearLogs();
  const std::string folder = m.Folder() + "frontlogs";
  WriteFileBytes(folder, "not a folder");
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(m.Load());
  m.AddConnect();          // more entries to lose
  platform::SleepMs(300);  // the writer tries at once; Stop would drop without trying
  m.Unload();
  const std::string err = ::testing::internal::GetCapturedStderr();
  platform::RemoveFile(folder);
#ifdef _WIN32
  const std::string told = "WriteLog失败(" + folder + "\\)i_zelk_asyn_:";
#else
  const std::string told = u8"WriteLog失败(" + folder + "/)i_zelk_asyn_:";  // UTF-8
#endif
  EXPECT_EQ(err.rfind(told, 0), 0u) << err;
  EXPECT_EQ(err.find(told, 1), std::string::npos) << err;
  EXPECT_EQ(err.back(), '\n');
}

}  // namespace
}  // namespace zelk::testkit
