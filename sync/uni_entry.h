// The synchronous entry: one front request translated, run on the counter, and its answer
// (or the two-column error answer) handed back in the host's buffer.
// Thread-safety: calls are serialised on the objects' own lock, so host threads may call
// at once; the packs and readers are reused from call to call.
#pragma once

#include <cstdint>
#include <mutex>

#include "gateway/gateway.h"
#include "mapping/mapping_tables.h"
#include "pack/pack.h"
#include "pack/unpack.h"

namespace zelk {

// The library-wide objects of the synchronous path, created at start-up.
class SyncObjects {
 public:
  SyncObjects();
  ~SyncObjects();
  SyncObjects(const SyncObjects&) = delete;
  SyncObjects& operator=(const SyncObjects&) = delete;

  std::mutex EntryLock;               // serialises UniEntry
  TPack answer{false};                // guarded by EntryLock
  TUnpack request{false};             // guarded by EntryLock; section 0 ignores case in FieldByName
  TPack intermediate{false};          // guarded by EntryLock
  TUnpack intermediateReader{false};  // guarded by EntryLock
  char* workBuffer = nullptr;         // guarded by EntryLock; malloc'd, 1 MiB at first
  int32_t workCapacity = 0;           // guarded by EntryLock
};

// Returns 0 or a negative result; raises zelk::Error("UniEntry:" + message) for failures of
// the system (connection not open, unusable request or configuration) and for a null
// *ansBuf with a positive *ansSize. A null *ansBuf with *ansSize 0 is allocated (malloc
// heap) when the answer is written.
int UniEntry(Gateway& g, MappingTables& t, SyncObjects& so, int frontFuncNo, int connNo, void* data,
             int32_t dataLen, char** ansBuf, int32_t* ansSize, int32_t* ansLen);

}  // namespace zelk
