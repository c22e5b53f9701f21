// The synchronous entry: one front request translated, run on the counter, and its answer
// (or the two-column error answer) handed back in the host's buffer.
// Thread-safety: any number of host threads may call at once; each call works on a work
// object of its own, taken from a small pool, so a slow counter call holds up only its caller.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gateway/gateway.h"
#include "mapping/mapping_tables.h"
#include "pack/pack.h"
#include "pack/unpack.h"
#include "platform/mutex.h"
#include "sync/answer_rows.h"
#include "sync/call_memo.h"
#include "sync/direct_answer.h"
#include "sync/request_texts.h"

namespace zelk {

// What one call works on: the packs and readers, the counter's rows, the work buffer the
// intermediate answer is written into when the answer map needs it (1 MiB at first), the texts a
// call builds and what the mapping answered for the functions it served. A buffer that grew during
// a call serves the next call that takes the same object. Belongs to one call at a time.
struct SyncWork {
  SyncWork();
  ~SyncWork();
  SyncWork(const SyncWork&) = delete;
  SyncWork& operator=(const SyncWork&) = delete;

  TPack answer{false};
  TUnpack request{false};  // section 0 ignores case in FieldByName
  AnswerRows rows;         // the counter's, read
  DirectPlan directPlan;
  TPack intermediate{false};
  TUnpack intermediateReader{false};
  char* workBuffer = nullptr;  // malloc'd
  int32_t workCapacity = 0;
  RequestTexts texts;
  CallMemo memo;
};

// The synchronous path's work objects, created at start-up with one ready; a call that finds
// none idle makes one, and at most kKeptIdle are kept idle between calls.
// Thread-safe: Take and Give hold the pool's lock for a moment.
class SyncObjects {
 public:
  static constexpr size_t kKeptIdle = 16;

  SyncObjects();
  SyncObjects(const SyncObjects&) = delete;
  SyncObjects& operator=(const SyncObjects&) = delete;

  std::unique_ptr<SyncWork> Take() EXCLUDES(mu_);
  void Give(std::unique_ptr<SyncWork> work) EXCLUDES(mu_);
  size_t Idle() const EXCLUDES(mu_);

 private:
  mutable platform::Mutex mu_;
  std::vector<std::unique_ptr<SyncWork>> idle_ GUARDED_BY(mu_);
};

// Returns 0 or a negative result; raises zelk::Error("UniEntry:" + message) for failures of
// the system (connection not open, unusable request or configuration) and for a null
// *ansBuf with a positive *ansSize. A null *ansBuf with *ansSize 0 is allocated (malloc
// heap) when the answer is written.
int UniEntry(Gateway& g, const MappingTables& t, MappingCaches& c, SyncObjects& so, int frontFuncNo,
             int connNo, void* data, int32_t dataLen, char** ansBuf, int32_t* ansSize,
             int32_t* ansLen);

}  // namespace zelk
