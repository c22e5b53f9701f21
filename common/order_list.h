// Sorted tables keyed by a 64-bit integer (TOrderList) or a byte string (TStrOrderList), and
// the locked FIFO queue TMyQueue.
// Thread-safety: the sorted tables carry a re-entrant lock but never take it themselves;
// callers bracket every use that other threads may share with ListGuard (or Lock/Unlock).
// TMyQueue takes its own lock inside Push and Pop.
//
//   TStrOrderList<TFuncNoRec> table;
//   {
//     ListGuard<TStrOrderList<TFuncNoRec>> g(table);
//     auto rec = std::make_unique<TFuncNoRec>();
//     if (!table.Add("301", rec)) { /* key present: rec still ours */ }
//   }
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/error.h"
#include "platform/mutex.h"
#include "platform/thread_annotations.h"

namespace zelk {

// Ordered table with unique keys; owns its nodes and (unless an operation hands it back)
// the data they point to. Keys sort ascending: signed for integers; for strings byte-wise
// (unsigned bytes), a prefix before the longer string, letter case significant.
// The table is itself a lock for the analysis, so helpers can say REQUIRES(table); its
// operations do not demand it, since tables read only after start-up are used unlocked.
// Data that threads change is better kept GUARDED_BY a platform::Mutex, which the compiler
// checks at every use.
// Seq holds the nodes in key order: std::vector by default; std::deque for a table whose
// oldest entries leave first, which a vector would shift whole on every such removal.
template <typename Key, typename T, template <typename...> class Seq = std::vector>
class CAPABILITY("list") TSortedList {
 public:
  struct Node {
    Node* Prev = nullptr;
    Node* Next = nullptr;
    Key Key_{};
    T* Data = nullptr;
  };

  TSortedList() = default;
  ~TSortedList() { Clear(); }
  TSortedList(const TSortedList&) = delete;
  TSortedList& operator=(const TSortedList&) = delete;

  // Re-entrant: its holder may take it again. A table read-only after start-up can still
  // be locked, so its readers can take turns.
  void Lock() const ACQUIRE() { lock_.lock(); }
  void Unlock() const RELEASE() { lock_.unlock(); }

  // True and *node = the node with key; false and *node = the node after which key would
  // be inserted (nullptr when it would come first or the list is empty).
  bool Find(const Key& key, Node** node = nullptr) const;
  int64_t IndexOf(const Key& key) const;
  // Inserts key; on success takes data (data becomes empty). False, data untouched, when
  // key is present.
  bool Add(const Key& key, std::unique_ptr<T>& data);
  bool Delete(const Key& key);                 // unlink and destroy the data
  bool Remove(const Key& key, bool freeData);  // freeData false: data is released, not destroyed
  std::unique_ptr<T> Extract(const Key& key);  // unlink, hand the data back
  int Clear();                                 // destroy every node and its data; count removed
  void ClearNodes();                           // drop every node, release (not destroy) the data

  int Count() const { return static_cast<int>(nodes_.size()); }
  // Node at array index; outside 0..Count()-1 raises "List index out of bounds (" + i + ")".
  Node* Items(int index) const;
  // Data stored under key, or nullptr.
  T* Get(const Key& key) const;

 private:
  bool Search(const Key& key, int64_t& index) const;  // binary search as described above
  void Unlink(int64_t index);

  Seq<std::unique_ptr<Node>> nodes_;
  mutable std::recursive_mutex lock_;
};

template <typename T>
using TOrderList = TSortedList<int64_t, T>;
template <typename T>
using TStrOrderList = TSortedList<std::string, T>;

// Holds a sorted table's lock for a scope, released also when an exception passes.
template <typename List>
class SCOPED_CAPABILITY ListGuard {
 public:
  explicit ListGuard(List& list) ACQUIRE(list) : list_(list) { list.Lock(); }
  ~ListGuard() RELEASE() { list_.Unlock(); }
  ListGuard(const ListGuard&) = delete;
  ListGuard& operator=(const ListGuard&) = delete;

 private:
  List& list_;
};

// FIFO queue of owned items with its own lock.
template <typename T>
class TMyQueue {
 public:
  void Push(std::unique_ptr<T> item) EXCLUDES(lock_);
  std::unique_ptr<T> Pop() EXCLUDES(lock_);  // empty when the queue is empty
  // Number of items, read without the lock: approximate under concurrency.
  size_t Count() const { return count_.load(std::memory_order_relaxed); }
  void Clear() EXCLUDES(lock_);

 private:
  platform::Mutex lock_;
  std::deque<std::unique_ptr<T>> items_ GUARDED_BY(lock_);
  std::atomic<size_t> count_{0};
};

}  // namespace zelk

#include "common/order_list_inl.h"
