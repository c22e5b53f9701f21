// The log writer's queue. A caller appends its entry as one record to the buffer of its
// thread's lane, under that lane's lock only, so an entry costs no allocation of its own and
// callers on other threads do not meet; the writer takes every lane in one locked step each
// and gets the records back in the order they were queued. The lane locks are shared by every
// queue of the process: the log call holds its lane while it finds the installed writer.
// Thread-safety: every member may run on any thread; a taken batch belongs to its taker.
//
//   TLogQueue queue(100000);
//   { TLogLaneHold hold; queue.Push(entry, ClockKey(), hold); }   // copies the texts
//   TLogBatch batch;
//   queue.TakeAll(batch, ClockKey());
//   size_t at = 0;
//   for (TLogEntry e; batch.Next(at, e);) Write(e);
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/mutex.h"

namespace zelk {

// One queued entry. Its texts point into whatever it was read from.
struct TLogEntry {
  std::string_view SubDir;  // at most 35 bytes; empty for the main log
  std::string_view Text;
  int Level = 0;
  double Time = 0;  // local date-time when queued
  int Retries = 0;
  uint64_t Key = 0;  // the queue's order, as read back from a batch
};

class TLogQueue;

// Records one after another, each with the key that orders it.
class TLogBatch {
 public:
  // Reads the record at pos into e and moves pos past it; false at the end. The entry's texts
  // point into the batch.
  bool Next(size_t& pos, TLogEntry& e) const;
  bool Empty() const { return size_ == 0; }
  size_t Count() const { return count_; }

 private:
  friend class TLogQueue;
  char* Extend(size_t bytes);  // room for bytes more at the end
  void Append(const TLogEntry& e, uint64_t key);
  void AppendRecord(const char* record, size_t bytes);
  // Big, and most of it unused by the records in it.
  bool Oversized() const;
  // Whether the room should go back: Oversized at every call of the last kLogRoomKeepMs, nowMs
  // read from a wrapping millisecond tick.
  bool GiveBackDue(uint32_t nowMs);
  // Forgets the records; gives the room back when GiveBackDue.
  void Reset(uint32_t nowMs);
  void Swap(TLogBatch& other);

  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t count_ = 0;  // records
  bool oversized_ = false;
  uint32_t oversizedSinceMs_ = 0;
  // The queue and lane whose buffer this batch holds since the last take, to be handed back at
  // the next: a buffer that wandered to another lane would have to grow again under a caller.
  const TLogQueue* lender_ = nullptr;
  size_t lenderLane_ = 0;
};

constexpr size_t kLogLanes = 64;
// How long a lane keeps the room a burst grew once its takes stay small.
constexpr uint32_t kLogRoomKeepMs = 2000;

// The calling thread's lane: the same one on every call.
size_t LogLaneOfThisThread();

// Holds the calling thread's lane lock for its lifetime.
class TLogLaneHold {
 public:
  TLogLaneHold();
  ~TLogLaneHold();
  TLogLaneHold(const TLogLaneHold&) = delete;
  TLogLaneHold& operator=(const TLogLaneHold&) = delete;
  size_t Lane() const { return lane_; }

 private:
  size_t lane_;
};

// Holds every lane lock for its lifetime: nobody queues anywhere meanwhile.
class TLogAllLanesHold {
 public:
  TLogAllLanesHold();
  ~TLogAllLanesHold();
  TLogAllLanesHold(const TLogAllLanesHold&) = delete;
  TLogAllLanesHold& operator=(const TLogAllLanesHold&) = delete;
};

class TLogQueue {
 public:
  // tickMs: the wrapping millisecond clock that times how long a lane keeps its room.
  explicit TLogQueue(size_t limit, uint32_t (*tickMs)() = nullptr);
  ~TLogQueue();
  TLogQueue(const TLogQueue&) = delete;
  TLogQueue& operator=(const TLogQueue&) = delete;

  // Queues a copy of e in the lane held. key orders it among all entries: a clock that never
  // goes back, read as the last thing before the lane was taken. False (nothing queued) when
  // more than limit entries wait already, roughly: a lane adds its entries to the count a few
  // at a time.
  bool Push(const TLogEntry& e, uint64_t key, const TLogLaneHold& hold);
  // Queues a copy of e whatever the count: an entry put back for another try.
  void PushBack(const TLogEntry& e, uint64_t key, const TLogLaneHold& hold);

  // Moves what is queued into batch in the order of the keys; false when nothing was. An
  // entry keyed after watermark (read from the same clock before the call) may still have
  // an earlier neighbour on its way into another lane: it waits for the next take, once.
  bool TakeAll(TLogBatch& batch, uint64_t watermark) EXCLUDES(takeLock_);
  // Everything, with no watermark. At process exit whatever lock is held (by a thread that
  // may be gone) is left alone, with the lane it guards.
  bool TakeEverything(TLogBatch& batch, bool atExit = false) EXCLUDES(takeLock_);
  void Clear() EXCLUDES(takeLock_);
  // Entries waiting, read without the locks.
  size_t Count() const;
  // The bytes of room the lanes' buffers hold, for tests and diagnostics.
  size_t RoomBytes() EXCLUDES(takeLock_);

 private:
  struct Lane;
  bool TakeLocked(TLogBatch& batch, uint64_t watermark, bool tryLocks) REQUIRES(takeLock_);
  void Append(Lane& lane, const TLogEntry& e, uint64_t key);  // Requires: its lane held.

  const size_t limit_;
  uint32_t (*const tickMs_)();
  std::unique_ptr<Lane[]> lanes_;
  // One take at a time; it also guards the lanes' buffers of the last take.
  platform::Mutex takeLock_;
  // Entries held over from the last take, in the order they will be written.
  TLogBatch held_ GUARDED_BY(takeLock_);
  std::atomic<size_t> heldCount_{0};
  // What the lanes hold, give or take the few that each lane has not added yet.
  std::atomic<size_t> total_{0};
};

}  // namespace zelk
