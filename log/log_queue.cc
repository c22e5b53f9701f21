#include "log/log_queue.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace zelk {

namespace {

// What precedes a record's two texts: small, as callers pay for every byte copied.
struct RecordHead {
  uint64_t Key;
  double Time;
  int32_t Level;
  uint32_t TextLen;
  uint8_t Retries;
  uint8_t SubDirLen;
};

RecordHead HeadAt(const char* record) {
  RecordHead head;
  std::memcpy(&head, record, sizeof head);
  return head;
}

size_t RecordBytes(const RecordHead& head) {
  return sizeof head + size_t{head.SubDirLen} + head.TextLen;
}

// Room a batch keeps for the next round even when a round leaves most of it unused.
constexpr size_t kKeepBytes = size_t{1} << 20;
constexpr size_t kFirstBytes = size_t{4} << 10;
// A lane adds its entries to the queue's count this many at a time.
constexpr size_t kCountEvery = 32;

// A lane is held for the copy of one entry, and seldom wanted by two threads at once: a
// short spin wins it for a fraction of a sleeping lock's price. A holder that lost its
// processor is waited for by yielding, then by sleeping, so that it gets to run whatever its
// priority. Each on a cache line of its own, as the threads that use them run on different
// cores. Shared by every queue: the log call holds one while it finds the installed writer.
class alignas(64) LaneLock {
 public:
  bool try_lock() {
    return !held_.load(std::memory_order_relaxed) &&
           !held_.exchange(true, std::memory_order_acquire);
  }
  void lock() {
    for (unsigned tries = 0; !try_lock(); ++tries) {
      if (tries < kSpins) continue;
      if (tries < kSpins + kYields)
        std::this_thread::yield();
      else
        platform::SleepMs(1);
    }
  }
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  static constexpr unsigned kSpins = 100;
  static constexpr unsigned kYields = 20;
  std::atomic<bool> held_{false};
};
LaneLock g_laneLocks[kLogLanes];

}  // namespace

size_t LogLaneOfThisThread() {
  // The id's bytes, spread by a multiplication: the library's hash of an id costs as much as
  // the rest of the choice.
  const std::thread::id id = std::this_thread::get_id();
  uint64_t bits = 0;
  std::memcpy(&bits, &id, std::min(sizeof id, sizeof bits));
  return static_cast<size_t>((bits * 0x9E3779B97F4A7C15u) >> 58);  // the top 6 bits: 64 lanes
}
static_assert(kLogLanes == 64, "LogLaneOfThisThread takes 6 bits");

TLogLaneHold::TLogLaneHold() : lane_(LogLaneOfThisThread()) { g_laneLocks[lane_].lock(); }
TLogLaneHold::~TLogLaneHold() { g_laneLocks[lane_].unlock(); }

TLogAllLanesHold::TLogAllLanesHold() {
  for (LaneLock& l : g_laneLocks) l.lock();
}
TLogAllLanesHold::~TLogAllLanesHold() {
  for (size_t i = kLogLanes; i-- > 0;) g_laneLocks[i].unlock();
}

char* TLogBatch::Extend(size_t bytes) {
  if (capacity_ - size_ < bytes) {
    // Room first, so a failed allocation leaves no half record behind.
    const size_t capacity = std::max({kFirstBytes, 2 * capacity_, size_ + bytes});
    std::unique_ptr<char[]> data(new char[capacity]);  // not zeroed: it is written over
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }
  char* p = data_.get() + size_;
  size_ += bytes;
  ++count_;
  return p;
}

void TLogBatch::Append(const TLogEntry& e, uint64_t key) {
  // Texts of 4 GiB and more are cut; sub-folders are 35 bytes at most, retries below 20.
  const RecordHead head{key,
                        e.Time,
                        e.Level,
                        static_cast<uint32_t>(std::min<size_t>(e.Text.size(), UINT32_MAX)),
                        static_cast<uint8_t>(std::min(e.Retries, 255)),
                        static_cast<uint8_t>(std::min<size_t>(e.SubDir.size(), 255))};
  char* p = Extend(RecordBytes(head));
  std::memcpy(p, &head, sizeof head);
  p += sizeof head;
  if (head.SubDirLen > 0) std::memcpy(p, e.SubDir.data(), head.SubDirLen);
  std::memcpy(p + head.SubDirLen, e.Text.data(), head.TextLen);
}

void TLogBatch::AppendRecord(const char* record, size_t bytes) {
  std::memcpy(Extend(bytes), record, bytes);
}

bool TLogBatch::Oversized() const { return capacity_ > kKeepBytes && size_ < capacity_ / 4; }

// Timed, not counted: a busy writer takes small batches many times a second, and a count of
// them gave back, between two bursts, the room the next burst then grew again under its callers.
bool TLogBatch::GiveBackDue(uint32_t nowMs) {
  if (!Oversized()) {
    oversized_ = false;
    return false;
  }
  if (!oversized_) {
    oversized_ = true;
    oversizedSinceMs_ = nowMs;
    return false;
  }
  if (static_cast<uint32_t>(nowMs - oversizedSinceMs_) < kLogRoomKeepMs) return false;
  oversized_ = false;
  return true;
}

void TLogBatch::Reset(uint32_t nowMs) {
  if (GiveBackDue(nowMs)) {
    data_.reset();
    capacity_ = 0;
  }
  size_ = 0;
  count_ = 0;
}

void TLogBatch::Swap(TLogBatch& other) {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(capacity_, other.capacity_);
  std::swap(count_, other.count_);
  std::swap(oversized_, other.oversized_);
  std::swap(oversizedSinceMs_, other.oversizedSinceMs_);
}

bool TLogBatch::Next(size_t& pos, TLogEntry& e) const {
  if (size_ - pos < sizeof(RecordHead)) return false;
  const char* p = data_.get() + pos;
  const RecordHead head = HeadAt(p);
  p += sizeof head;
  e.SubDir = std::string_view(p, head.SubDirLen);
  e.Text = std::string_view(p + head.SubDirLen, head.TextLen);
  e.Level = head.Level;
  e.Time = head.Time;
  e.Retries = head.Retries;
  e.Key = head.Key;
  pos += RecordBytes(head);
  return true;
}

struct alignas(64) TLogQueue::Lane {
  // Guarded by the lane's lock.
  TLogBatch Records;
  size_t Count = 0;                  // records in Records
  uint64_t MaxKey = 0;               // the highest key in Records
  size_t Uncounted = 0;              // of those, the ones not in total_ yet
  std::atomic<size_t> Published{0};  // Count, for reading without the lock
  // Guarded by takeLock_: the records of the last take, and where the merge is in them.
  TLogBatch Taken;
};

TLogQueue::TLogQueue(size_t limit, uint32_t (*tickMs)())
    : limit_(limit),
      tickMs_(tickMs ? tickMs : &platform::TickCountMs),
      lanes_(std::make_unique<Lane[]>(kLogLanes)) {}

TLogQueue::~TLogQueue() = default;

void TLogQueue::Append(Lane& lane, const TLogEntry& e, uint64_t key) {
  lane.Records.Append(e, key);
  lane.MaxKey = std::max(lane.MaxKey, key);
  lane.Published.store(++lane.Count, std::memory_order_relaxed);
  if (++lane.Uncounted == kCountEvery) {
    total_.fetch_add(kCountEvery, std::memory_order_relaxed);
    lane.Uncounted = 0;
  }
}

bool TLogQueue::Push(const TLogEntry& e, uint64_t key, const TLogLaneHold& hold) {
  Lane& lane = lanes_[hold.Lane()];
  if (total_.load(std::memory_order_relaxed) + lane.Uncounted > limit_) return false;
  Append(lane, e, key);
  return true;
}

void TLogQueue::PushBack(const TLogEntry& e, uint64_t key, const TLogLaneHold& hold) {
  Append(lanes_[hold.Lane()], e, key);
}

bool TLogQueue::TakeAll(TLogBatch& batch, uint64_t watermark) {
  platform::MutexLock taking(&takeLock_);
  return TakeLocked(batch, watermark, false);
}

bool TLogQueue::TakeEverything(TLogBatch& batch, bool atExit) {
  if (!atExit) {
    platform::MutexLock taking(&takeLock_);
    return TakeLocked(batch, UINT64_MAX, false);
  }
  if (!takeLock_.TryLock()) return false;
  bool taken;
  try {
    taken = TakeLocked(batch, UINT64_MAX, true);
  } catch (...) {
    takeLock_.Unlock();
    throw;
  }
  takeLock_.Unlock();
  return taken;
}

bool TLogQueue::TakeLocked(TLogBatch& batch, uint64_t watermark, bool tryLocks) {
  if (batch.lender_ == this) {
    batch.Swap(lanes_[batch.lenderLane_].Taken);
    batch.lender_ = nullptr;
  }
  const uint32_t now = tickMs_();
  batch.Reset(now);
  struct Run {
    TLogBatch* Records;
    bool Held;     // held over from the last take: written now whatever its key
    bool Holding;  // has reached a record keyed after the watermark
    size_t Pos = 0;
    uint64_t Key = 0;     // of the record at Pos
    uint64_t MaxKey = 0;  // of the run's records
    size_t LaneIndex = 0;
  };
  std::vector<Run> runs;
  if (!held_.Empty()) runs.push_back({&held_, true, false, 0, 0, UINT64_MAX, kLogLanes});
  // One locked step per lane: its records change hands, and its buffer of the last take
  // becomes its room for the next.
  for (size_t i = 0; i < kLogLanes; ++i) {
    Lane& lane = lanes_[i];
    lane.Taken.Reset(now);  // before the lane is held: it may free memory
    std::unique_lock<LaneLock> g(g_laneLocks[i], std::defer_lock);
    if (tryLocks) {
      if (!g.try_lock()) continue;
    } else {
      g.lock();
    }
    if (lane.Count == 0) {
      // A lane gone quiet after a burst gives its room back, freed once the lane is let go.
      TLogBatch room;
      if (lane.Records.GiveBackDue(now)) lane.Records.Swap(room);
      g.unlock();
      continue;
    }
    lane.Records.Swap(lane.Taken);
    total_.fetch_sub(lane.Count - lane.Uncounted, std::memory_order_relaxed);
    const uint64_t maxKey = lane.MaxKey;
    lane.Count = 0;
    lane.Uncounted = 0;
    lane.MaxKey = 0;
    lane.Published.store(0, std::memory_order_relaxed);
    g.unlock();
    runs.push_back({&lane.Taken, false, false, 0, 0, maxKey, i});
  }
  if (runs.empty()) return false;
  if (runs.size() == 1 && !runs[0].Held && runs[0].MaxKey <= watermark) {
    // One lane, nothing to hold: its records are the batch as they are, lent until the next
    // take.
    batch.Swap(*runs[0].Records);
    batch.lender_ = this;
    batch.lenderLane_ = runs[0].LaneIndex;
    return true;
  }

  // Merged by key. A lane's records are in the order they were appended, their keys read
  // just before: a record stands at the highest key of its lane so far, which is still no
  // later than its append. From its first record keyed after the watermark on, a lane's
  // records wait for the next take, so a lane keeps its order.
  for (Run& r : runs) r.Key = HeadAt(r.Records->data_.get()).Key;
  TLogBatch held;
  size_t heldCount = 0;
  while (!runs.empty()) {
    size_t next = 0;
    for (size_t i = 1; i < runs.size(); ++i)
      if (runs[i].Key < runs[next].Key) next = i;
    Run& r = runs[next];
    const char* record = r.Records->data_.get() + r.Pos;
    const size_t bytes = RecordBytes(HeadAt(record));
    if (!r.Held && r.Key > watermark) r.Holding = true;
    if (r.Holding) {
      held.AppendRecord(record, bytes);
      ++heldCount;
    } else {
      batch.AppendRecord(record, bytes);
    }
    r.Pos += bytes;
    if (r.Pos < r.Records->size_)
      r.Key = std::max(r.Key, HeadAt(r.Records->data_.get() + r.Pos).Key);
    else
      runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(next));
  }
  held_.Swap(held);
  heldCount_.store(heldCount, std::memory_order_relaxed);
  return !batch.Empty();
}

void TLogQueue::Clear() {
  platform::MutexLock taking(&takeLock_);
  const uint32_t now = tickMs_();
  for (size_t i = 0; i < kLogLanes; ++i) {
    std::lock_guard<LaneLock> g(g_laneLocks[i]);
    Lane& lane = lanes_[i];
    total_.fetch_sub(lane.Count - lane.Uncounted, std::memory_order_relaxed);
    lane.Records.Reset(now);
    lane.Count = 0;
    lane.Uncounted = 0;
    lane.MaxKey = 0;
    lane.Published.store(0, std::memory_order_relaxed);
  }
  held_.Reset(now);
  heldCount_.store(0, std::memory_order_relaxed);
}

size_t TLogQueue::RoomBytes() {
  platform::MutexLock taking(&takeLock_);
  size_t n = 0;
  for (size_t i = 0; i < kLogLanes; ++i) {
    std::lock_guard<LaneLock> g(g_laneLocks[i]);
    n += lanes_[i].Records.capacity_ + lanes_[i].Taken.capacity_;
  }
  return n;
}

size_t TLogQueue::Count() const {
  size_t n = heldCount_.load(std::memory_order_relaxed);
  for (size_t i = 0; i < kLogLanes; ++i) n += lanes_[i].Published.load(std::memory_order_relaxed);
  return n;
}

}  // namespace zelk
