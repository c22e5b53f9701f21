#include "common/ini_file_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "testing/files.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;

class IniFileCacheTest : public ::testing::Test {
 protected:
  // Writes the file with a write time an hour back, as a file that has been in place a while.
  void WriteSettled(const std::string& text, int secondsLater = 0) {
    dir_.Write("a.ini", text);
    fs::last_write_time(path_, settled_ + std::chrono::seconds(secondsLater));
  }
  std::string Value() { return cache_.Get(path_)->ReadString("S", "k", "<def>"); }

  testkit::ScratchFolder dir_{"ini_file_cache"};
  const std::string path_ = dir_.Path() + "a.ini";
  // Whole seconds: the Windows runtime sets file times to the second.
  const fs::file_time_type settled_ =
      std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now()) -
      std::chrono::hours(1);
  IniFileCache cache_;
};

TEST_F(IniFileCacheTest, ParsesOnlyWhenTheFileChanged) {
  WriteSettled("[S]\nk=1\n");
  EXPECT_EQ(Value(), "1");
  EXPECT_EQ(Value(), "1");
  EXPECT_EQ(cache_.ParseCount(), 1u);

  WriteSettled("[S]\nk=22\n");  // another size
  EXPECT_EQ(Value(), "22");
  WriteSettled("[S]\nk=33\n", 1);  // another time
  EXPECT_EQ(Value(), "33");
  EXPECT_EQ(Value(), "33");
  EXPECT_EQ(cache_.ParseCount(), 3u);
}

TEST_F(IniFileCacheTest, AFileAppearingOrGoingIsSeen) {
  EXPECT_FALSE(cache_.Get(path_)->Exists());
  EXPECT_FALSE(cache_.Get(path_)->Exists());
  EXPECT_EQ(cache_.ParseCount(), 1u);
  WriteSettled("[S]\nk=1\n");
  EXPECT_EQ(Value(), "1");
  fs::remove(path_);
  EXPECT_EQ(Value(), "<def>");
  EXPECT_EQ(cache_.ParseCount(), 3u);
}

TEST_F(IniFileCacheTest, AParseRightAfterTheLastWriteIsNotReliedOn) {
  dir_.Write("a.ini", "[S]\nk=1\n");  // written just now
  const fs::file_time_type now =
      std::chrono::floor<std::chrono::seconds>(fs::last_write_time(path_));
  fs::last_write_time(path_, now);
  EXPECT_EQ(Value(), "1");
  // Rewritten within the same second, size kept.
  dir_.Write("a.ini", "[S]\nk=2\n");
  fs::last_write_time(path_, now);
  EXPECT_EQ(Value(), "2");
  EXPECT_EQ(cache_.ParseCount(), 2u);
  // Once the file has settled, its parse serves every read.
  fs::last_write_time(path_, settled_);
  EXPECT_EQ(Value(), "2");
  EXPECT_EQ(Value(), "2");
  EXPECT_EQ(cache_.ParseCount(), 3u);
}

TEST_F(IniFileCacheTest, AReaderKeepsItsParseWhenTheFileChanges) {
  WriteSettled("[S]\nk=1\n");
  const std::shared_ptr<const IniFile> held = cache_.Get(path_);
  WriteSettled("[S]\nk=22\n");
  EXPECT_EQ(Value(), "22");
  EXPECT_EQ(held->ReadString("S", "k", ""), "1");
}

}  // namespace
}  // namespace zelk
