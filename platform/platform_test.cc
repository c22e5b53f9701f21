/*
 * Checks the platform layer through its public calls: path splitting, folders and files, file
 * stamps, library loading, clocks and worker threads. File tests work in a scratch folder and join
 * names straight onto its path, which therefore has to end in a separator. In the looping thread
 * tests the body and the test share one Ctx: the body counts its passes in an atomic and goes
 * round until StopRequested, sleeping in WaitForWake between passes, so the test steers it through
 * Wake and Stop.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/thread.h"
#include "testing/files.h"

namespace zelk::platform {
namespace {

TEST(Paths, FolderAndFileNameSplitAtTheLastSeparator) {
  std::string p = std::string("a") + kPathSep + "b" + kPathSep + "c.dll";
  EXPECT_EQ(FolderOf(p), std::string("a") + kPathSep + "b" + kPathSep);
  EXPECT_EQ(FileNameOf(p), "c.dll");
  EXPECT_EQ(FolderOf("c.dll"), "");
  EXPECT_EQ(ExeFolder().back(), kPathSep);
}

TEST(Files, CreateDirsMakesParentsAndFailsUnderARegularFile) {
  testkit::ScratchFolder dir("platform");
  const std::string root = dir.Path();
  std::string deep = root + "x" + kPathSep + "y" + kPathSep + "z";
  EXPECT_TRUE(CreateDirs(deep));
  EXPECT_TRUE(DirExists(deep));

  std::string file = root + "plain.txt";
  std::FILE* f = OpenAppendShared(file);
  ASSERT_NE(f, nullptr);
  std::fputs("abc", f);
  std::fclose(f);
  EXPECT_EQ(FileSize(file), 3);
  // A regular file stands where a parent folder is needed, so neither the folder nor a log below
  // it can be made.
  EXPECT_FALSE(CreateDirs(file + kPathSep + "sub"));
  EXPECT_EQ(OpenAppendShared(file + kPathSep + "sub" + kPathSep + "x.log"), nullptr);

  std::string moved = root + "moved.txt";
  std::remove(moved.c_str());
  EXPECT_TRUE(RenameFile(file, moved));
  EXPECT_FALSE(FileExists(file));
  EXPECT_TRUE(FileExists(moved));
  EXPECT_EQ(FileSize(root + "missing"), -1);
}

TEST(Files, StampTellsSizeWriteTimeAndTheFileItself) {
  namespace fs = std::filesystem;
  testkit::ScratchFolder dir("platform_stamp");
  const std::string root = dir.Path();
  const std::string path = root + "stamped.txt";
  const std::string other = root + "stamped_other.txt";
  // The temporary stream closes at the end of the statement, so the text is written out before the
  // write time is set; a later close could move that time again.
  auto write = [](const std::string& p, const char* text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
  };
  write(path, "abc");
  // Whole seconds: the Windows runtime sets file times to the second.
  const fs::file_time_type time =
      std::chrono::floor<std::chrono::seconds>(fs::last_write_time(path)) - std::chrono::seconds(5);
  fs::last_write_time(path, time);
  const FileStamp first = StampOf(path);
  EXPECT_TRUE(first.exists);
  EXPECT_EQ(first.size, 3);
  // The write time is on the clock WallClockNs reads.
  EXPECT_LT(std::llabs(WallClockNs() - first.writeTimeNs), 60LL * 1000000000);
  EXPECT_EQ(StampOf(path), first);

  // Truncating rewrites the same file, so its id stays, and with three bytes again and the time
  // put back nothing in the stamp differs.
  write(path, "xyz");
  fs::last_write_time(path, time);
  EXPECT_EQ(StampOf(path), first);  // what a stamp cannot tell apart
  fs::last_write_time(path, time + std::chrono::seconds(2));
  EXPECT_EQ(StampOf(path).writeTimeNs, first.writeTimeNs + 2000000000LL);

  // Another file put in its place, with size and time kept.
  write(other, "abc");
  fs::last_write_time(other, time);
  // The replacement was written while the old file still existed, so the two cannot have the same
  // file index; one created after this removal might be given the old one's.
  std::remove(path.c_str());
  ASSERT_TRUE(RenameFile(other, path));
  const FileStamp replaced = StampOf(path);
  EXPECT_EQ(replaced.size, first.size);
  EXPECT_EQ(replaced.writeTimeNs, first.writeTimeNs);
  EXPECT_NE(replaced.id, first.id);

  EXPECT_FALSE(StampOf(root + "missing").exists);
  EXPECT_FALSE(StampOf(root).exists);  // a folder is no file
}

TEST(Files, MissingLibraryFailsToOpenAndHasNoVersion) {
  testkit::ScratchFolder dir("platform_lib");
  DynLib lib;
  EXPECT_FALSE(lib.Open(dir.Path() + "no_such_library.bin"));
  EXPECT_NE(LastErrorNumber(), 0);
  EXPECT_NE(lib.LastError(), "");  // the loader's own words
  EXPECT_EQ(lib.Symbol("x"), nullptr);
  EXPECT_EQ(ResourceVersion(dir.Path() + "no_such_library.bin"), "0.0.0.0");
}

TEST(Time, NowIsADelphiStyleDayCount) {
  double now = NowDateTime();
  EXPECT_GT(now, 45000.0);  // after 2023
  EXPECT_LT(now, 80000.0);
  // Wine updates the tick count only every 16 ms or so, and later still on a busy machine:
  // the tick must move, but it may lag the sleeps for a while.
  const uint32_t t0 = TickCountMs();
  const auto start = std::chrono::steady_clock::now();
  uint32_t moved = 0;
  do {
    SleepMs(20);
    // Unsigned subtraction survives the counter's wrap: from 0xFFFFFFF0 to 0x10 it gives 32.
    moved = static_cast<uint32_t>(TickCountMs() - t0);
  } while (moved < 30u && std::chrono::steady_clock::now() - start < std::chrono::seconds(5));
  EXPECT_GE(moved, 30u);
}

TEST(WorkerThread, AWakeBeforeTheWaitIsNotLost) {
  WorkerThread t;
  t.Wake();
  EXPECT_TRUE(t.WaitForWake(5000));
  // The first wait used up the wake, so this one runs out after 1 ms.
  EXPECT_FALSE(t.WaitForWake(1));
}

TEST(WorkerThread, StopEndsALoopingBody) {
  struct Ctx {
    WorkerThread* t;
    std::atomic<int> passes{0};
  } ctx;
  WorkerThread t;
  ctx.t = &t;
  ASSERT_TRUE(t.Start(
      [](void* p) {
        auto* c = static_cast<Ctx*>(p);
        while (!c->t->StopRequested()) {
          c->passes++;
          c->t->WaitForWake(10000);
        }
      },
      &ctx));
  // Gives the body about a second or more to make its first pass; a Stop before that could leave
  // passes at 0.
  for (int i = 0; i < 500 && ctx.passes.load() == 0; ++i) SleepMs(2);
  t.Wake();
  EXPECT_TRUE(t.Stop(5000));
  EXPECT_FALSE(t.Running());
  EXPECT_GE(ctx.passes.load(), 1);
}

}  // namespace
}  // namespace zelk::platform

namespace zelk::platform {
namespace {

TEST(WorkerThread, StartsMadeWhileDeferredBeginWithStartDeferred) {
  struct Ctx {
    WorkerThread* t;
    std::atomic<int> passes{0};
  } ctx;
  WorkerThread t;
  ctx.t = &t;
  auto body = [](void* p) {
    auto* c = static_cast<Ctx*>(p);
    while (!c->t->StopRequested()) {
      c->passes++;
      c->t->WaitForWake(10000);
    }
  };
  WorkerThread::DeferStarts(true);
  ASSERT_TRUE(t.Start(body, &ctx));
  WorkerThread::DeferStarts(false);
  // Gives a thread that began too early the time to show itself.
  SleepMs(20);
  EXPECT_FALSE(t.Entered());
  WorkerThread::StartDeferred();
  // Checked without a sleep, so Entered has to hold by the time StartDeferred returns.
  EXPECT_TRUE(t.Entered());
  // The body may be in its 10 s wait, so Stop has to cut that short to finish within 5 s.
  EXPECT_TRUE(t.Stop(5000));

  WorkerThread never;
  WorkerThread::DeferStarts(true);
  ASSERT_TRUE(never.Start(body, &ctx));
  WorkerThread::DeferStarts(false);
  EXPECT_TRUE(never.Stop(10));  // a thread that never began has nothing to wait for
  WorkerThread::StartDeferred();
  EXPECT_FALSE(never.Entered());
}

}  // namespace
}  // namespace zelk::platform
