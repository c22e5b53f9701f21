/*
 * Checks FrontLibrary::Load against fake libraries and against paths that are missing or no
 * library, and the byte layout and length limits of the record MakeConnectInfo fills.
 */
#include "tools/front_library.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "testing/files.h"

namespace zelk::host_tool {
namespace {

// "zelk_host_fake_front" (scripted answers) or "zelk_host_fake_partial" (no UniEntry).
std::string FakeLibrary(const std::string& name) {
  return testkit::BinFolder() + name + platform::kSharedLibrarySuffix;
}

TEST(FrontLibrary, LoadsALibraryWithAllFourExports) {
  FrontLibrary lib;
  EXPECT_EQ(lib.Load(FakeLibrary("zelk_host_fake_front")), "");
  // A call through the loaded table shows that Load left usable pointers, not just an empty error
  // text.
  EXPECT_EQ(lib.TestConnect(3), 0);
}

TEST(FrontLibrary, NamesEachMissingExport) {
  std::string path = FakeLibrary("zelk_host_fake_partial");
  FrontLibrary lib;
  EXPECT_EQ(lib.Load(path), "export UniEntry not found in " + path + "\n");
}

TEST(FrontLibrary, TellsAMissingFileFromOneThatIsNoLibrary) {
  FrontLibrary lib;
  std::string missing = testkit::BinFolder() + "no_such_library.bin";
  EXPECT_EQ(lib.Load(missing), "library not found: " + missing + "\n");
  testkit::ScratchFolder dir("front_library");
  std::string text = dir.Write("not_a_library.bin", "plain text\n");
  // rfind with position 0 is a starts-with test; it stops before the error number, so the test
  // doesn't depend on its value.
  EXPECT_EQ(lib.Load(text).rfind("cannot load " + text + " (error ", 0), 0u);
}

TEST(ConnectInfo, PutsTheTextsAtTheirOffsetsAndRefusesTooLongOnes) {
  TConnectInfo info;
  ASSERT_EQ(MakeConnectInfo(std::string(33, 'h'), 9100, "8888", std::string(10, 'w'), info), "");
  const auto* raw = reinterpret_cast<const unsigned char*>(&info);
  EXPECT_EQ(std::memcmp(raw, "8888\0", 5), 0);
  // Comparing 34 bytes covers the 33 letters and the NUL; the host then ends at 1026 + 34 = 1060,
  // where the port starts.
  EXPECT_EQ(std::memcmp(raw + 1026, std::string(33, 'h').c_str(), 34), 0);
  // 9100 is 0x238C, so the low byte 0x8C comes first.
  EXPECT_EQ(std::memcmp(raw + 1060, "\x8c\x23\0\0", 4), 0) << "9100 little-endian";
  EXPECT_EQ(std::memcmp(raw + 1103, std::string(10, 'w').c_str(), 11), 0);

  EXPECT_EQ(MakeConnectInfo(std::string(34, 'h'), 1, "", "", info), "host: at most 33 bytes");
  EXPECT_EQ(MakeConnectInfo("h", 1, std::string(1026, 'b'), "", info),
            "branch: at most 1025 bytes");
  EXPECT_EQ(MakeConnectInfo("h", 1, "", std::string(11, 'w'), info), "wtfs: at most 10 bytes");
}

}  // namespace
}  // namespace zelk::host_tool
