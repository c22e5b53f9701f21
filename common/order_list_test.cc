/*
 * Checks the sorted tables and the queue through their public operations, on one thread and on
 * several. Most table tests fill a table through AddValue and compare it with KeysInOrder, which
 * also walks the node chain in both directions, so a broken link shows up even when the array is
 * right. Ownership is checked by counting destructions with Tracked, whose counter must outlive
 * every object that points to it. The threaded tests join their threads before the final checks.
 */
#include "common/order_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace zelk {
namespace {

// Counts its destructions, so tests can tell "destroyed" from "handed back".
struct Tracked {
  Tracked(int v, int* destroyed) : value(v), destroyed(destroyed) {}
  ~Tracked() {
    if (destroyed != nullptr) ++*destroyed;
  }
  int value;
  int* destroyed;
};

// Keeps the key argument out of template deduction, so Key comes from the list alone and the
// argument converts to it.
template <typename Key>
struct NoDeduce {
  using type = Key;
};

template <typename Key>
bool AddValue(TSortedList<Key, int>& list, const typename NoDeduce<Key>::type& key, int value) {
  // When the key is already present, Add leaves the value here and it is destroyed on return.
  auto data = std::make_unique<int>(value);
  return list.Add(key, data);
}

// Keys in array order, and checks the chain visits the same keys both ways.
template <typename Key, typename T>
std::vector<Key> KeysInOrder(const TSortedList<Key, T>& list) {
  std::vector<Key> keys;
  for (int i = 0; i < list.Count(); ++i) keys.push_back(list.Items(i)->Key_);
  std::vector<Key> forward;
  // Starts as nullptr, so the first node must have no Prev. After the walk it is the tail, where
  // the backward walk begins.
  const typename TSortedList<Key, T>::Node* last = nullptr;
  for (auto* n = list.Count() ? list.Items(0) : nullptr; n != nullptr; n = n->Next) {
    EXPECT_EQ(n->Prev, last);
    forward.push_back(n->Key_);
    last = n;
  }
  EXPECT_EQ(forward, keys) << "Next chain differs from the array";
  std::vector<Key> backward;
  for (auto* n = last; n != nullptr; n = n->Prev) backward.push_back(n->Key_);
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, keys) << "Prev chain differs from the array";
  return keys;
}

TEST(OrderListTest, EmptyListFindsNothing) {
  TOrderList<int> list;
  TOrderList<int>::Node dummy;
  // Starts non-null, so the check below proves that Find itself writes nullptr on a miss.
  TOrderList<int>::Node* node = &dummy;
  EXPECT_FALSE(list.Find(7, &node));
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(list.IndexOf(7), -1);
  EXPECT_EQ(list.Get(7), nullptr);
  EXPECT_FALSE(list.Delete(7));
  EXPECT_EQ(list.Extract(7), nullptr);
}

TEST(OrderListTest, AddKeepsArrayAndChainInKeyOrder) {
  TOrderList<int> list;
  // The order covers three insertions: into an empty table, before the first node, and between two
  // nodes.
  for (int64_t k : {5, 1, 3}) EXPECT_TRUE(AddValue(list, k, static_cast<int>(k * 10)));
  EXPECT_EQ(KeysInOrder(list), (std::vector<int64_t>{1, 3, 5}));
  EXPECT_EQ(*list.Get(3), 30);
  EXPECT_EQ(list.IndexOf(5), 2);
}

TEST(OrderListTest, DuplicateAddLeavesStoredAndOfferedDataAlone) {
  TOrderList<int> list;
  ASSERT_TRUE(AddValue(list, 1, 10));
  auto second = std::make_unique<int>(20);
  EXPECT_FALSE(list.Add(1, second));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(*second, 20);
  EXPECT_EQ(*list.Get(1), 10);
  EXPECT_EQ(list.Count(), 1);
}

TEST(OrderListTest, IntegerKeysSortSignedOverAllSixtyFourBits) {
  TOrderList<int> list;
  // Several of these keys share the low 32 bits, all zero: 0, 1 << 32, 2 << 32 and -(1 << 32). A
  // comparison cut to 32 bits would take them for duplicates and Add would fail.
  const std::vector<int64_t> keys = {1,         -1, int64_t{1} << 32,   int64_t{2} << 32, INT64_MIN,
                                     INT64_MAX, 0,  -(int64_t{1} << 32)};
  for (int64_t k : keys) ASSERT_TRUE(AddValue(list, k, 0));
  std::vector<int64_t> expected = keys;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(KeysInOrder(list), expected);
}

TEST(OrderListTest, StringKeysSortByUnsignedBytesPrefixFirstCaseSignificant) {
  TStrOrderList<int> list;
  // Bytes from 0x80 up tell unsigned from signed comparison: as signed values, "\xB0\xA1" would
  // come before "A", and "a\x80" before "ab".
  for (const char* k : {"ab", "\xB0\xA1", "Ab", "AB", "A", "", "a\x80", "\x01"}) {
    ASSERT_TRUE(AddValue(list, std::string(k), 0)) << k;
  }
  EXPECT_EQ(KeysInOrder(list),
            (std::vector<std::string>{"", "\x01", "A", "AB", "Ab", "ab", "a\x80", "\xB0\xA1"}));
  EXPECT_FALSE(list.Find("aB"));
}

TEST(OrderListTest, FindMissReturnsLowerNeighbourOrNil) {
  TOrderList<int> list;
  for (int64_t k : {10, 20, 30}) AddValue(list, k, 0);
  struct Case {
    int64_t key;
    int64_t neighbour;  // -1: nil
  };
  // One probe below the first key, one in each gap and one above the last.
  for (const Case& c : {Case{5, -1}, Case{15, 10}, Case{25, 20}, Case{35, 30}}) {
    TOrderList<int>::Node* node = nullptr;
    EXPECT_FALSE(list.Find(c.key, &node)) << c.key;
    if (c.neighbour < 0) {
      EXPECT_EQ(node, nullptr) << c.key;
    } else {
      ASSERT_NE(node, nullptr) << c.key;
      EXPECT_EQ(node->Key_, c.neighbour) << c.key;
    }
  }
}

// Every probe against every list size up to 9: hits find their node, misses the node before.
TEST(OrderListTest, FindAgreesWithLinearScanForAllSizesAndProbes) {
  for (int size = 0; size <= 9; ++size) {
    TOrderList<int> list;
    // Keys go in from highest to lowest, so each insertion after the first lands before the
    // current head.
    for (int i = size - 1; i >= 0; --i) AddValue(list, int64_t{i} * 10, i);
    for (int64_t probe = -5; probe <= size * 10 + 5; ++probe) {
      TOrderList<int>::Node* node = nullptr;
      const bool found = list.Find(probe, &node);
      const bool stored = probe >= 0 && probe % 10 == 0 && probe < size * 10;
      EXPECT_EQ(found, stored) << "size " << size << " probe " << probe;
      // The expected lower neighbour, negative for none. With size 3, probe 17 gives min(1, 2) *
      // 10 = 10 and probe 35 gives min(3, 2) * 10 = 20. With size 0, size - 1 is -1, so the result
      // is -10.
      const int64_t below =
          stored ? probe : (probe < 0 ? -10 : std::min<int64_t>(probe / 10, size - 1) * 10);
      if (below < 0) {
        EXPECT_EQ(node, nullptr) << "size " << size << " probe " << probe;
      } else {
        ASSERT_NE(node, nullptr) << "size " << size << " probe " << probe;
        EXPECT_EQ(node->Key_, below) << "size " << size << " probe " << probe;
      }
      EXPECT_EQ(list.IndexOf(probe), stored ? probe / 10 : -1);
    }
  }
}

TEST(OrderListTest, ExtractHandsDataBackDeleteDestroysIt) {
  int destroyed = 0;
  TOrderList<Tracked> list;
  for (int64_t k : {1, 2, 3}) {
    auto d = std::make_unique<Tracked>(static_cast<int>(k), &destroyed);
    ASSERT_TRUE(list.Add(k, d));
  }
  std::unique_ptr<Tracked> got = list.Extract(2);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->value, 2);
  // Still 0, because Extract passed ownership to got instead of destroying the object.
  EXPECT_EQ(destroyed, 0);
  EXPECT_TRUE(list.Delete(1));
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(list.Delete(1));
  EXPECT_EQ(KeysInOrder(list), (std::vector<int64_t>{3}));
}

TEST(OrderListTest, RemoveDestroysDataOnlyWhenAsked) {
  int destroyed = 0;
  auto owner = std::make_unique<Tracked>(9, &destroyed);  // the list only borrows it
  TOrderList<Tracked> list;
  // Two smart pointers hold the same object until Add empties this one. Remove(9, false) must then
  // run before the list is destroyed, or the object would be deleted twice.
  std::unique_ptr<Tracked> borrowed(owner.get());
  ASSERT_TRUE(list.Add(9, borrowed));
  auto owned = std::make_unique<Tracked>(8, &destroyed);
  ASSERT_TRUE(list.Add(8, owned));
  EXPECT_TRUE(list.Remove(9, false));
  EXPECT_EQ(destroyed, 0);
  EXPECT_TRUE(list.Remove(8, true));
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(list.Remove(8, true));
}

TEST(OrderListTest, UnlinkingHeadMiddleAndTailKeepsChainConsistent) {
  TOrderList<int> list;
  for (int64_t k = 1; k <= 6; ++k) AddValue(list, k, 0);
  // Removes the head, a middle node and the tail, so Unlink meets a missing Prev, both neighbours
  // and a missing Next.
  for (int64_t k : {1, 4, 6}) EXPECT_TRUE(list.Delete(k));
  EXPECT_EQ(KeysInOrder(list), (std::vector<int64_t>{2, 3, 5}));
  // The new keys go into the gap left by 4, before the head and after the tail, which shows the
  // repaired links still take insertions.
  AddValue(list, int64_t{4}, 0);
  AddValue(list, int64_t{0}, 0);
  AddValue(list, int64_t{9}, 0);
  EXPECT_EQ(KeysInOrder(list), (std::vector<int64_t>{0, 2, 3, 4, 5, 9}));
}

TEST(OrderListTest, ClearDestroysAllAndCountsClearNodesKeepsData) {
  int destroyed = 0;
  TOrderList<Tracked> list;
  for (int64_t k : {1, 2, 3}) {
    auto d = std::make_unique<Tracked>(0, &destroyed);
    list.Add(k, d);
  }
  EXPECT_EQ(list.Clear(), 3);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(destroyed, 3);
  EXPECT_FALSE(list.Find(1));

  std::vector<std::unique_ptr<Tracked>> owners;
  for (int64_t k : {1, 2}) {
    owners.push_back(std::make_unique<Tracked>(0, &destroyed));
    auto borrowed = std::unique_ptr<Tracked>(owners.back().get());
    list.Add(k, borrowed);
  }
  // Must come before the end of the test: owners is destroyed before list, which would otherwise
  // delete the same objects again.
  list.ClearNodes();
  EXPECT_EQ(list.Count(), 0);
  // Still the 3 from Clear; the two borrowed objects live until owners goes out of scope.
  EXPECT_EQ(destroyed, 3);
}

TEST(OrderListTest, DestructorDestroysRemainingData) {
  int destroyed = 0;
  {
    TStrOrderList<Tracked> list;
    auto d = std::make_unique<Tracked>(0, &destroyed);
    list.Add("x", d);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(OrderListTest, ItemsOutsideRangeRaiseIndexError) {
  TStrOrderList<int> list;
  AddValue(list, std::string("a"), 1);
  // With one entry, 1 equals Count() and is the first index past the end.
  for (int i : {-1, 1, 5}) {
    try {
      list.Items(i);
      ADD_FAILURE() << "no error for " << i;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(i) + ")");
    }
  }
}

// Takes the lock three times over on purpose, which the analysis would refuse.
bool AddWhileLockedThreeTimes(TOrderList<int>& list) NO_THREAD_SAFETY_ANALYSIS {
  // Two guards and a direct Lock nest on one thread; a lock that is not re-entrant would block at
  // the second. The Unlock below undoes only the innermost, so the Add still runs under the lock.
  ListGuard<TOrderList<int>> outer(list);
  ListGuard<TOrderList<int>> inner(list);
  list.Lock();
  list.Unlock();
  return AddValue(list, int64_t{1}, 1);
}

TEST(OrderListTest, LockIsReentrantForItsHolder) {
  TOrderList<int> list;
  EXPECT_TRUE(AddWhileLockedThreeTimes(list));
}

TEST(OrderListTest, GuardedFindThenAddFromManyThreadsKeepsKeysUnique) {
  TOrderList<int> list;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&list] {
      for (int64_t k = 0; k < 200; ++k) {
        // The guard spans both Find and Add. If it were released between them, two threads could
        // miss the same key and the later Add would return false.
        ListGuard<TOrderList<int>> g(list);
        if (!list.Find(k)) {
          EXPECT_TRUE(AddValue(list, k, 0));
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  // Four threads try 200 keys each, 800 attempts in all, but each key is stored once.
  EXPECT_EQ(list.Count(), 200);
  EXPECT_EQ(KeysInOrder(list).back(), 199);
}

TEST(MyQueueTest, PopOnEmptyReturnsNothingItemsComeOutInPushOrder) {
  TMyQueue<int> q;
  EXPECT_EQ(q.Pop(), nullptr);
  for (int i = 0; i < 3; ++i) q.Push(std::make_unique<int>(i));
  EXPECT_EQ(q.Count(), 3u);
  for (int i = 0; i < 3; ++i) {
    auto item = q.Pop();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(*item, i);
  }
  EXPECT_EQ(q.Pop(), nullptr);
  EXPECT_EQ(q.Count(), 0u);
}

TEST(MyQueueTest, ClearDestroysQueuedItems) {
  int destroyed = 0;
  TMyQueue<Tracked> q;
  q.Push(std::make_unique<Tracked>(1, &destroyed));
  q.Push(std::make_unique<Tracked>(2, &destroyed));
  q.Clear();
  // Checked while q is still in scope, so the count comes from Clear and not from the queue's
  // destructor.
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(q.Count(), 0u);
}

TEST(MyQueueTest, ConcurrentProducersAndConsumerLoseNothing) {
  TMyQueue<int> q;
  constexpr int kPerProducer = 1000;
  std::vector<std::thread> producers;
  for (int p = 0; p < 3; ++p) {
    producers.emplace_back([&q, p] {
      // The value encodes its origin: producer 2's item 5 is 2005, and dividing by 1000 gives back
      // 2.
      for (int i = 0; i < kPerProducer; ++i) q.Push(std::make_unique<int>(p * kPerProducer + i));
    });
  }
  std::vector<int> seen;
  // -1 lies below the smallest value, 0, so each producer's first item passes the order check.
  std::vector<int> lastOf(3, -1);
  while (seen.size() < 3u * kPerProducer) {
    auto item = q.Pop();
    // An empty queue is normal here, since the consumer can outrun the producers; only the number
    // of items seen ends the loop.
    if (item == nullptr) {
      std::this_thread::yield();
      continue;
    }
    const int producer = *item / kPerProducer;
    // Pushes of different producers may interleave freely, so order is checked only within one
    // producer.
    EXPECT_GT(*item, lastOf[producer]) << "one producer's items out of order";
    lastOf[producer] = *item;
    seen.push_back(*item);
  }
  for (auto& th : producers) th.join();
  std::sort(seen.begin(), seen.end());
  // After sorting, equal values are adjacent, and unique returns the end only when there are none.
  // So the 3000 items taken were all different.
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(q.Pop(), nullptr);
}

}  // namespace
}  // namespace zelk
