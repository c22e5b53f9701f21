// The synchronous entry: one front request translated, run on the counter, and its answer
// (or the two-column error answer) handed back in the host's buffer.
// Thread-safety: calls are serialised on the objects' own lock, so host threads may call
// at once; the packs and readers are reused from call to call.
#pragma once

#include <cstdint>

#include "gateway/gateway.h"
#include "mapping/mapping_tables.h"
#include "pack/pack.h"
#include "pack/unpack.h"
#include "platform/mutex.h"

namespace zelk {

// The library-wide objects of the synchronous path, created at start-up.
class SyncObjects {
 public:
  SyncObjects();
  ~SyncObjects();
  SyncObjects(const SyncObjects&) = delete;
  SyncObjects& operator=(const SyncObjects&) = delete;

  platform::Mutex entryLock;  // serialises UniEntry
  TPack answer GUARDED_BY(entryLock){false};
  TUnpack request GUARDED_BY(entryLock){false};  // section 0 ignores case in FieldByName
  TPack intermediate GUARDED_BY(entryLock){false};
  TUnpack intermediateReader GUARDED_BY(entryLock){false};
  char* workBuffer GUARDED_BY(entryLock) = nullptr;  // malloc'd, 1 MiB at first
  int32_t workCapacity GUARDED_BY(entryLock) = 0;
};

// Returns 0 or a negative result; raises zelk::Error("UniEntry:" + message) for failures of
// the system (connection not open, unusable request or configuration) and for a null
// *ansBuf with a positive *ansSize. A null *ansBuf with *ansSize 0 is allocated (malloc
// heap) when the answer is written.
int UniEntry(Gateway& g, const MappingTables& t, MappingCaches& c, SyncObjects& so, int frontFuncNo,
             int connNo, void* data, int32_t dataLen, char** ansBuf, int32_t* ansSize,
             int32_t* ansLen);

}  // namespace zelk
