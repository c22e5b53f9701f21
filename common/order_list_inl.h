// Template bodies of the sorted tables and the queue declared in common/order_list.h.
// Thread-safety: as stated there.
#pragma once

#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

namespace zelk {

namespace order_list_detail {

// -1, 0 or 1. Integers compare signed; strings byte-wise as unsigned bytes, a prefix first.
inline int CompareKeys(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Only the common length n is compared first, so for "ab" and "abc" memcmp sees two equal bytes
// and the sizes decide: -1. Lengths come from size(), so zero bytes inside a key count like other
// bytes.
inline int CompareKeys(const std::string& a, const std::string& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);  // memcmp compares unsigned
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace order_list_detail

// Both ends of lo..hi are compared before the middle. On a miss, index is the last node whose key
// is smaller, or -1, so a new key belongs at index + 1. The nodes must already be in ascending
// order.
template <typename Key, typename T, template <typename...> class Seq>
bool TSortedList<Key, T, Seq>::Search(const Key& key, int64_t& index) const {
  using order_list_detail::CompareKeys;
  int64_t lo = 0;
  int64_t hi = static_cast<int64_t>(nodes_.size()) - 1;
  for (;;) {
    // True only for an empty table, where hi starts at -1; the narrowing below never lets lo pass
    // hi.
    if (lo > hi) {
      index = -1;
      return false;
    }
    const int atLo = CompareKeys(key, nodes_[lo]->Key_);
    if (atLo == 0) {
      index = lo;
      return true;
    }
    const int atHi = CompareKeys(key, nodes_[hi]->Key_);
    if (atHi == 0) {
      index = hi;
      return true;
    }
    if (atLo < 0) {
      index = lo - 1;
      return false;
    }
    // Also reached after hi = mid - 1: the key is below the old middle but above its left
    // neighbour, which is then the answer.
    if (atHi > 0) {
      index = hi;
      return false;
    }
    // The two ends are neighbours and key lies between them.
    if (hi - 1 <= lo) {
      index = lo;
      return false;
    }
    // Here hi is at least lo + 2, so mid lies strictly between them and each round shrinks the
    // range. With 10, 20, 30, 40 and key 25, lo becomes 1, then hi becomes 1, and the miss returns
    // index 1 (key 20).
    const int64_t mid = (lo + hi) / 2;
    const int atMid = CompareKeys(key, nodes_[mid]->Key_);
    if (atMid == 0) {
      index = mid;
      return true;
    }
    if (atMid < 0) {
      hi = mid - 1;
    } else {
      lo = mid;
    }
  }
}

// The node is heap-allocated, so the pointer stays valid across later insertions, until that entry
// is removed.
template <typename Key, typename T, template <typename...> class Seq>
bool TSortedList<Key, T, Seq>::Find(const Key& key, Node** node) const {
  int64_t index = -1;
  const bool found = Search(key, index);
  if (node != nullptr) *node = index >= 0 ? nodes_[static_cast<size_t>(index)].get() : nullptr;
  return found;
}

template <typename Key, typename T, template <typename...> class Seq>
int64_t TSortedList<Key, T, Seq>::IndexOf(const Key& key) const {
  int64_t index = -1;
  return Search(key, index) ? index : -1;
}

template <typename Key, typename T, template <typename...> class Seq>
bool TSortedList<Key, T, Seq>::Add(const Key& key, std::unique_ptr<T>& data) {
  int64_t index = -1;
  if (Search(key, index)) return false;
  // Allocate everything first: a failure must leave the list and data as they were. The
  // room grows by half again, not by one: a list filled entry by entry would be copied whole
  // on every insertion.
  if constexpr (std::is_same_v<Seq<int>, std::vector<int>>) {
    // Only a vector has capacity and reserve, so the branch is compiled out for a deque. Room
    // grows from 0 to 16, then to at least 16 + 8 + 16 = 40.
    if (nodes_.size() == nodes_.capacity()) nodes_.reserve(nodes_.size() + nodes_.size() / 2 + 16);
  }
  auto node = std::make_unique<Node>();
  node->Key_ = key;
  // An index of -1 means no predecessor, so the present first node, if there is one, becomes the
  // successor.
  Node* after = index >= 0 ? nodes_[static_cast<size_t>(index)].get() : nullptr;
  Node* before = after != nullptr ? after->Next : (nodes_.empty() ? nullptr : nodes_[0].get());
  node->Prev = after;
  node->Next = before;
  if (after != nullptr) after->Next = node.get();
  if (before != nullptr) before->Prev = node.get();
  node->Data = data.release();
  // index + 1 turns -1 into the front position. The insertion shifts only the owning pointers, not
  // the nodes, so Prev and Next stay valid.
  nodes_.insert(nodes_.begin() + (index + 1), std::move(node));
  return true;
}

// The index must be valid. Erasing frees the node but not its Data, so callers fetch Data
// beforehand.
template <typename Key, typename T, template <typename...> class Seq>
void TSortedList<Key, T, Seq>::Unlink(int64_t index) {
  Node* node = nodes_[static_cast<size_t>(index)].get();
  if (node->Prev != nullptr) node->Prev->Next = node->Next;
  if (node->Next != nullptr) node->Next->Prev = node->Prev;
  nodes_.erase(nodes_.begin() + index);
}

template <typename Key, typename T, template <typename...> class Seq>
std::unique_ptr<T> TSortedList<Key, T, Seq>::Extract(const Key& key) {
  int64_t index = -1;
  if (!Search(key, index)) return nullptr;
  std::unique_ptr<T> data(nodes_[static_cast<size_t>(index)]->Data);
  Unlink(index);
  return data;
}

template <typename Key, typename T, template <typename...> class Seq>
bool TSortedList<Key, T, Seq>::Delete(const Key& key) {
  return Remove(key, true);
}

template <typename Key, typename T, template <typename...> class Seq>
bool TSortedList<Key, T, Seq>::Remove(const Key& key, bool freeData) {
  int64_t index = -1;
  if (!Search(key, index)) return false;
  T* data = nodes_[static_cast<size_t>(index)]->Data;
  Unlink(index);
  if (freeData) {
    // Destroyed after unlinking, so a destructor that looks into the table no longer finds this
    // entry.
    std::unique_ptr<T> doomed(data);
  }
  return true;
}

template <typename Key, typename T, template <typename...> class Seq>
int TSortedList<Key, T, Seq>::Clear() {
  const int n = Count();
  // Detach first: a destructor of the data must not see a half-emptied list.
  Seq<std::unique_ptr<Node>> nodes;
  nodes.swap(nodes_);
  for (auto& node : nodes) {
    std::unique_ptr<T> doomed(node->Data);
    node->Data = nullptr;
  }
  return n;
}

// Data is a plain pointer, so freeing the nodes leaves it alive; another owner must hold it.
template <typename Key, typename T, template <typename...> class Seq>
void TSortedList<Key, T, Seq>::ClearNodes() {
  nodes_.clear();
}

template <typename Key, typename T, template <typename...> class Seq>
typename TSortedList<Key, T, Seq>::Node* TSortedList<Key, T, Seq>::Items(int index) const {
  if (index < 0 || index >= Count()) {
    throw Error("List index out of bounds (" + std::to_string(index) + ")");
  }
  return nodes_[static_cast<size_t>(index)].get();
}

// Add accepts an empty pointer as data, so nullptr can also mean a present key without data; Find
// tells the two apart.
template <typename Key, typename T, template <typename...> class Seq>
T* TSortedList<Key, T, Seq>::Get(const Key& key) const {
  int64_t index = -1;
  return Search(key, index) ? nodes_[static_cast<size_t>(index)]->Data : nullptr;
}

template <typename T>
void TMyQueue<T>::Push(std::unique_ptr<T> item) {
  platform::MutexLock g(&lock_);
  items_.push_back(std::move(item));
  // Stored under the lock, so the counts follow the order of the changes. Relaxed order is enough
  // because the number guards no other data.
  count_.store(items_.size(), std::memory_order_relaxed);
}

template <typename T>
std::unique_ptr<T> TMyQueue<T>::Pop() {
  platform::MutexLock g(&lock_);
  if (items_.empty()) return nullptr;
  std::unique_ptr<T> item = std::move(items_.front());
  items_.pop_front();
  count_.store(items_.size(), std::memory_order_relaxed);
  return item;
}

// Each round takes the lock anew and destroys its item after Pop has released it, so an item's
// destructor may use the queue.
template <typename T>
void TMyQueue<T>::Clear() {
  while (Pop() != nullptr) {
  }
}

}  // namespace zelk
