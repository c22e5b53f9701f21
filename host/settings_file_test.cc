/*
 * Writes small ini files into scratch folders and checks the settings and the path chosen from
 * them; the log prefix test needs no files. Each test asks Dir for folder names no other test
 * uses, so none reads a file another one left.
 */
#include "host/settings_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/error.h"
#include "host/library_context.h"
#include "platform/platform.h"
#include "testing/files.h"

namespace zelk {
namespace {

// A fresh folder, removed when the test binary ends.
std::string Dir(const std::string& name) {
  // The static vector owns the folders, so a returned path stays usable after this function ends.
  static std::vector<std::unique_ptr<testkit::ScratchFolder>> folders;
  folders.push_back(std::make_unique<testkit::ScratchFolder>("settings_" + name));
  return folders.back()->Path();
}

void Write(const std::string& path, const std::string& text) {
  testkit::WriteFileBytes(path, text);
}

TEST(Settings, DefaultsWithoutAFile) {
  Settings s = LoadSettings(Dir("none") + "zelkasyn.ini");
  EXPECT_EQ(s.VersionId, 1);
  EXPECT_EQ(s.AppName, "marvolen");
  EXPECT_EQ(s.AppVersion, "2.0");
  EXPECT_EQ(s.pszFBDM, "9999");
  EXPECT_EQ(s.DestFBDM, "1001");
  EXPECT_EQ(s.ConnOutTime, 30);
  EXPECT_EQ(s.StationType, "1");
  EXPECT_EQ(s.sSetMac, "[%IP%]_[%MAC%]_[%HD%]");
  EXPECT_EQ(s.logLevel, 0);
  EXPECT_TRUE(s.IsReplyed);
  EXPECT_EQ(s.cipherKey, DefaultCipherKey());
}

TEST(Settings, ValuesAreReadWithProfileFileRules) {
  std::string d = Dir("values");
  Write(d + "zelkasyn.ini",
        "[set]\nconnouttime=abc\nVerifyServer=2\nAppName = front \nCipherKey=00112233445566\n"
        "[LOG]\nlogLevel=-1\n");
  Settings s = LoadSettings(d + "zelkasyn.ini");
  // "abc" is not a number, so the default of 30 stays; the lower-case section and key names still
  // match.
  EXPECT_EQ(s.ConnOutTime, 30);
  // A value of 2 counts as true, and the 0 written further down as false.
  EXPECT_TRUE(s.VerifyServer);
  EXPECT_EQ(s.AppName, "front");
  EXPECT_EQ(s.logLevel, -1);
  EXPECT_EQ(s.cipherKey, (CipherKey{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));

  // Replaces the earlier file, so the second load sees this single key.
  Write(d + "zelkasyn.ini", "[Set]\nVerifyServer=0\n");
  EXPECT_FALSE(LoadSettings(d + "zelkasyn.ini").VerifyServer);
}

struct KeyCase {
  const char* line;
  bool valid;
  CipherKey key;  // when valid
};

TEST(Settings, AMalformedCipherKeyIsRefusedNamingFileSectionAndKey) {
  const CipherKey k = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD};
  const KeyCase cases[] = {
      {"CipherKey=0123456789ABCD", true, k},
      {"cipherkey = 0123456789abcd ", true, k},
      {"CipherKey=", true, DefaultCipherKey()},  // blank: as if absent
      {"CipherKey=xyz", false, {}},
      {"CipherKey=0123456789ABC", false, {}},
      {"CipherKey=0123456789ABCDE", false, {}},
      {"CipherKey=0123456789ABCG", false, {}},
      {"CipherKey=0x23456789ABCD", false, {}},
      {"CipherKey=01 23456789ABCD", false, {}},
  };
  const std::string path = Dir("key") + "zelkasyn.ini";
  // One path serves all cases; each pass overwrites the file with a single key line.
  for (const KeyCase& c : cases) {
    Write(path, std::string("[Set]\n") + c.line + "\n");
    if (c.valid) {
      EXPECT_EQ(LoadSettings(path).cipherKey, c.key) << c.line;
      continue;
    }
    try {
      LoadSettings(path);
      // Reached only if no exception came; ADD_FAILURE records the failure without leaving the
      // loop, so the remaining cases still run.
      ADD_FAILURE() << c.line << ": accepted";
    } catch (const Error& e) {
      const std::string what = e.what();
      // "CipherKey=" is 10 characters long, so substr(10) below is the bare value, "xyz" for the
      // first refused line.
      EXPECT_EQ(what, "设置文件[" + path + "]的[Set]节CipherKey无效,应为14位十六进制数字")
          << c.line;
      // The key is a secret: not even a mistyped one is shown.
      EXPECT_EQ(what.find(std::string(c.line).substr(10)), std::string::npos) << c.line;
    }
  }
}

TEST(Settings, TheLibraryFolderWinsOverTheExecutableFolder) {
  std::string lib = Dir("lib"), exe = Dir("exe");
  // Neither folder holds the file yet, so this is the fallback path.
  EXPECT_EQ(SettingsPath(lib, exe), exe + "zelkasyn.ini");
  Write(exe + "zelkasyn.ini", "[Set]\nVersionId=0\n");
  EXPECT_EQ(SettingsPath(lib, exe), exe + "zelkasyn.ini");
  Write(lib + "zelkasyn.ini", "[Set]\nVersionId=2\n");
  EXPECT_EQ(SettingsPath(lib, exe), lib + "zelkasyn.ini");
  // Both files exist now; 2 shows that the library folder's file was read, since the other one
  // says 0.
  EXPECT_EQ(LoadSettings(SettingsPath(lib, exe)).VersionId, 2);
}

TEST(LogFilePrefix, NamesTheLibraryAndItsFolderBelowTheExecutable) {
  // Turns '/' into the platform's separator so the same literals work on each platform; p is a
  // by-value copy and can be edited in place.
  auto path = [](std::string p) {
    for (char& c : p)
      if (c == '/') c = platform::kPathSep;
    return p;
  };
  // The path has 29 characters, the folder 9 and the file name 15, so 29 - 9 - 15 - 1 = 4
  // characters remain: "plug".
  EXPECT_EQ(LogFilePrefix(path("C:/Front/plug/i_zelk_asyn.dll"), path("C:/Front/")),
            "i_zelk_asynplug_");
  // Directly in the executable folder the count is 24 - 9 - 15 - 1 = -1, so no folder part is
  // added.
  EXPECT_EQ(LogFilePrefix(path("C:/Front/i_zelk_asyn.dll"), path("C:/Front/")), "i_zelk_asyn_");
  EXPECT_EQ(LogFilePrefix(path("c:/front/plug/i_zelk_asyn.dll"), path("C:/Front/")),
            "i_zelk_asynplug_");
  // A library outside the executable folder gets its base name alone; here the count is 21 - 9 -
  // 14 - 1 = -3.
  EXPECT_EQ(LogFilePrefix(path("/opt/x/i_zelk_asyn.so"), path("/usr/bin/")), "i_zelk_asyn_");
  // Two levels leave three characters, "a/b", which become "ab" once the separator is dropped.
  EXPECT_EQ(LogFilePrefix(path("/f/a/b/i_zelk_asyn.so"), path("/f/")), "i_zelk_asynab_");
}

}  // namespace
}  // namespace zelk
