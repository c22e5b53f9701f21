/*
 * Runs the shared reading calls on real files in a scratch folder, the way a log reader meets
 * them: a file is opened, renamed through RenameFile while open, and then still read through the
 * same handle. Opening and listing are also tried on missing paths and on folders.
 */
#include "platform/shared_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "testing/files.h"

namespace zelk::platform {
namespace {

TEST(SharedReadingTest, OpenFileCanBeRenamedAsideByTheWriter) {
  testkit::ScratchFolder dir("shared_reading");
  const std::string path = dir.Write("20240131app_.log", "09:05:03.007-->abc\r\n");
  std::FILE* f = OpenReadShared(path);
  ASSERT_NE(f, nullptr);
  // 12 characters of time, 3 of arrow, 3 of abc and CR LF make 20, so abc begins at byte 15.
  EXPECT_EQ(OpenFileSize(f), 20);
  EXPECT_TRUE(RenameFile(path, dir.Path() + "20240131app__1.log"));
  ASSERT_TRUE(SeekFile(f, 15));
  char buf[8] = {};
  EXPECT_EQ(std::fread(buf, 1, 3, f), 3u);
  EXPECT_EQ(std::string(buf), "abc");
  std::fclose(f);
}

TEST(SharedReadingTest, OpensNeitherMissingFilesNorFolders) {
  testkit::ScratchFolder dir("shared_reading_missing");
  EXPECT_EQ(OpenReadShared(dir.Path() + "none.log"), nullptr);
  CreateDirs(dir.Path() + "sub");
  EXPECT_EQ(OpenReadShared(dir.Path() + "sub"), nullptr);
}

TEST(SharedReadingTest, ListsTheFilesOfAFolderButNotItsFolders) {
  testkit::ScratchFolder dir("shared_reading_list");
  dir.Write("a.log", "");
  dir.Write("b.log", "x");
  CreateDirs(dir.Path() + "FrontLogs");
  std::vector<std::string> names;
  ASSERT_TRUE(ListFiles(dir.Path(), names));
  // ListFiles gives names in whatever order the system returns them.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.log", "b.log"}));
  EXPECT_FALSE(ListFiles(dir.Path() + "none", names));
}

}  // namespace
}  // namespace zelk::platform
