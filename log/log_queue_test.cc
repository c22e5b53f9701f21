#include "log/log_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace zelk {
namespace {

uint64_t Clock() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

bool Push(TLogQueue& q, const TLogEntry& e, uint64_t key) {
  TLogLaneHold hold;
  return q.Push(e, key, hold);
}

TLogEntry Entry(std::string_view text, std::string_view subDir = "") {
  TLogEntry e;
  e.Text = text;
  e.SubDir = subDir;
  return e;
}

std::vector<std::string> Texts(const TLogBatch& b) {
  std::vector<std::string> out;
  size_t at = 0;
  for (TLogEntry e; b.Next(at, e);) out.emplace_back(e.Text);
  return out;
}

TEST(TLogQueue, GivesBackEveryFieldAndByte) {
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  const std::string big(100000, 'x');  // more than a lane's first room
  struct Case {
    std::string text, subDir;
    int level, retries;
    double time;
  };
  const Case cases[] = {
      {"abc", "", 0, 0, 45000.25},
      {"", "FrontLogs", -3, 19, 0},
      {bytes, std::string(35, 's'), 7, 1, -1.5},
      {big, "WriteLogError", 2147483647, 0, std::nan("")},
  };
  TLogQueue q(100);
  uint64_t key = 0;
  for (const Case& c : cases) {
    TLogEntry e = Entry(c.text, c.subDir);
    e.Level = c.level;
    e.Retries = c.retries;
    e.Time = c.time;
    ASSERT_TRUE(Push(q, e, ++key));
  }
  EXPECT_EQ(q.Count(), 4u);
  TLogBatch b;
  ASSERT_TRUE(q.TakeAll(b, key));
  EXPECT_EQ(q.Count(), 0u);
  size_t at = 0;
  TLogEntry e;
  for (const Case& c : cases) {
    ASSERT_TRUE(b.Next(at, e));
    EXPECT_EQ(e.Text, c.text);
    EXPECT_EQ(e.SubDir, c.subDir);
    EXPECT_EQ(e.Level, c.level);
    EXPECT_EQ(e.Retries, c.retries);
    EXPECT_TRUE(e.Time == c.time || (std::isnan(e.Time) && std::isnan(c.time)));
  }
  EXPECT_FALSE(b.Next(at, e));
  EXPECT_FALSE(q.TakeAll(b, key));
}

TEST(TLogQueue, CountsAgainstTheLimitButTakesBackEntriesPutBack) {
  TLogQueue q(3);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Push(q, Entry("in"), 1)) << i;  // more than 3 waiting
  EXPECT_FALSE(Push(q, Entry("over"), 1));
  {
    TLogLaneHold hold;
    q.PushBack(Entry("again"), 1, hold);
  }
  EXPECT_EQ(q.Count(), 5u);
  TLogBatch b;
  ASSERT_TRUE(q.TakeEverything(b));
  EXPECT_EQ(Texts(b), (std::vector<std::string>{"in", "in", "in", "in", "again"}));
  EXPECT_TRUE(Push(q, Entry("room again"), 1));
}

// An entry keyed after the watermark might have a neighbour keyed before it still on its way
// into another lane: it waits for the next take, and then goes whatever its key, with the
// entries queued behind it in its lane.
TEST(TLogQueue, HoldsEntriesKeyedAfterTheWatermarkForOneTake) {
  TLogQueue q(100);
  Push(q, Entry("10"), 10);
  Push(q, Entry("30"), 30);
  Push(q, Entry("20"), 20);  // raced in behind 30: it stays behind it
  TLogBatch b;
  ASSERT_TRUE(q.TakeAll(b, 15));
  EXPECT_EQ(Texts(b), std::vector<std::string>{"10"});
  EXPECT_EQ(q.Count(), 2u);
  Push(q, Entry("40"), 40);
  ASSERT_TRUE(q.TakeAll(b, 15));
  EXPECT_EQ(Texts(b), (std::vector<std::string>{"30", "20"}));
  EXPECT_EQ(q.Count(), 1u);
  ASSERT_TRUE(q.TakeEverything(b));
  EXPECT_EQ(Texts(b), std::vector<std::string>{"40"});
  EXPECT_FALSE(q.TakeEverything(b));
}

// Threads hand a token round and queue its number before passing it on, while the taker takes
// all the time: however the lanes are taken, what comes out is in the token's order.
TEST(TLogQueue, KeepsTheOrderOfEntriesOneThreadQueuedAfterAnother) {
  constexpr int kThreads = 4, kTokens = 20000;
  TLogQueue q(1000000);
  std::atomic<int> token{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (;;) {
        const int n = token.load(std::memory_order_acquire);
        if (n >= kTokens) return;
        if (n % kThreads != t) continue;
        const std::string text = std::to_string(n);
        const uint64_t key = Clock();
        {
          TLogLaneHold hold;
          q.Push(Entry(text), key, hold);
        }
        token.store(n + 1, std::memory_order_release);
      }
    });
  std::vector<std::string> out;
  TLogBatch b;
  auto takeInto = [&](bool everything) {
    const bool taken = everything ? q.TakeEverything(b) : q.TakeAll(b, Clock());
    if (taken)
      for (std::string& s : Texts(b)) out.push_back(std::move(s));
  };
  while (token.load() < kTokens) takeInto(false);
  for (auto& th : threads) th.join();
  takeInto(false);
  takeInto(true);
  ASSERT_EQ(out.size(), static_cast<size_t>(kTokens));
  for (int i = 0; i < kTokens; ++i) ASSERT_EQ(out[static_cast<size_t>(i)], std::to_string(i));
}

// The queue's clock for room, set by the tests; it starts just before the tick wraps.
std::atomic<uint32_t> g_roomTick{0};
uint32_t RoomTick() { return g_roomTick.load(); }

// A lane keeps the room a burst grew through the small takes that follow, however many a busy
// writer makes, so that the next burst does not grow it again while its caller waits; once its
// takes have stayed small for kLogRoomKeepMs it gives the room back. A count of takes gave it
// back after a handful of them.
TEST(TLogQueue, ALaneKeepsItsRoomForAWhileOfSmallTakes) {
  g_roomTick = UINT32_MAX - 500;
  TLogQueue q(1 << 20, &RoomTick);
  const size_t before = q.RoomBytes();
  const std::string line(1000, 'x');
  uint64_t key = 0;
  auto burst = [&](int lines) {
    for (int i = 0; i < lines; ++i) ASSERT_TRUE(Push(q, Entry(line), ++key));
  };
  TLogBatch b;
  burst(4000);
  ASSERT_TRUE(q.TakeEverything(b));
  EXPECT_EQ(b.Count(), 4000u);
  EXPECT_FALSE(q.TakeEverything(b));  // the lent buffer goes back to its lane
  const size_t room = q.RoomBytes();
  EXPECT_GE(room, before + 4000 * line.size());
  // A writer that keeps up: a few lines at each of a hundred takes, across the tick's wrap.
  for (int take = 0; take < 100; ++take) {
    g_roomTick += (kLogRoomKeepMs - 1) / 100;
    burst(3);
    EXPECT_TRUE(q.TakeEverything(b));
  }
  EXPECT_FALSE(q.TakeEverything(b));
  EXPECT_GE(q.RoomBytes(), room);
  // Small takes for longer than that: the room goes back.
  g_roomTick += 200;
  EXPECT_FALSE(q.TakeEverything(b));
  EXPECT_LT(q.RoomBytes(), room / 4);
}

// Two threads queue in turn and every take finds one lane: each lane keeps writing into its own
// two buffers, rather than into whichever the last take of another lane left it, which it would
// have to grow again while its caller waits.
TEST(TLogQueue, ALaneKeepsItsOwnRoomAcrossTakesOfOtherLanes) {
  TLogQueue q(100);
  const size_t mainLane = LogLaneOfThisThread();
  std::atomic<int> turn{0};  // odd: the other thread's turn; -1: stop
  std::atomic<bool> release{false};
  std::vector<std::thread> threads;
  // Threads on the main thread's lane stay until the end, so the next one has another id.
  std::atomic<bool> found{false};
  while (!found.load()) {
    std::atomic<bool> decided{false};
    threads.emplace_back([&] {
      const bool mine = LogLaneOfThisThread() != mainLane;
      if (mine) found.store(true);
      decided.store(true);
      if (!mine) {
        while (!release.load()) std::this_thread::yield();
        return;
      }
      for (int t; (t = turn.load()) != -1;) {
        if (t % 2 == 0) continue;
        Push(q, Entry("other"), 1);
        turn.store(t + 1);
      }
    });
    while (!decided.load()) std::this_thread::yield();
  }
  std::vector<const char*> mainRooms, otherRooms;
  TLogBatch b;
  for (int round = 0; round < 6; ++round) {
    Push(q, Entry("main"), 1);
    ASSERT_TRUE(q.TakeAll(b, 1));
    size_t at = 0;
    TLogEntry e;
    ASSERT_TRUE(b.Next(at, e));
    EXPECT_EQ(e.Text, "main");
    mainRooms.push_back(e.Text.data());
    turn.store(2 * round + 1);
    while (turn.load() != 2 * round + 2) std::this_thread::yield();
    ASSERT_TRUE(q.TakeAll(b, 1));
    EXPECT_EQ(Texts(b), std::vector<std::string>{"other"});
    at = 0;
    ASSERT_TRUE(b.Next(at, e));
    otherRooms.push_back(e.Text.data());
  }
  turn.store(-1);
  release.store(true);
  for (auto& th : threads) th.join();
  for (const char* room : mainRooms)
    EXPECT_EQ(std::count(otherRooms.begin(), otherRooms.end(), room), 0);
}

}  // namespace
}  // namespace zelk
