#include "log/write_log.h"

#include <atomic>
#include <string_view>
#include <vector>

#include "common/date_time.h"
#include "common/inter_public.h"
#include "log/kw_write_log.h"
#include "log/log_queue.h"
#include "platform/mutex.h"

namespace zelk {

namespace {

constexpr size_t kKeptMax = 4096;

std::atomic<int> g_level{0};

// The installed writer. A call holds its thread's lane of the log queues from looking it up
// until its entry is queued, and an installation or removal holds every lane, so once a
// removal is done no call is left inside the writer removed.
TKwWriteLog* g_writer = nullptr;  // written holding every lane, read holding one

// False when no writer is installed.
bool AddToInstalled(std::string_view text) {
  // Read before the lane is taken, while the stores of the last call drain.
  const uint64_t key = TKwWriteLog::ClockNs();
  TLogLaneHold hold;
  if (g_writer == nullptr) return false;
  g_writer->AddLogHeld(text, key, hold);
  return true;
}

struct KeptEntry {
  std::string text;  // already masked
  double time;
};

enum class Phase { kKeeping, kInstalled, kDetached };

struct Startup {
  platform::Mutex installLock ACQUIRED_BEFORE(lock);  // one install or removal at a time
  platform::Mutex lock;
  Phase state GUARDED_BY(lock) = Phase::kKeeping;
  std::vector<KeptEntry> kept GUARDED_BY(lock);
};

// A plain static: the library's unload notification, the last thing to log, runs before
// static destruction, and a heap copy would outlive an unloaded library as a leak.
Startup& StartupState() {
  static Startup s;
  return s;
}

void Deliver(const std::string& text) {
  Startup& s = StartupState();
  platform::MutexLock g(&s.lock);
  switch (s.state) {
    case Phase::kKeeping:
      if (s.kept.size() < kKeptMax) s.kept.push_back({text, Now()});
      break;
    case Phase::kInstalled:  // after this call looked
      AddToInstalled(text);
      break;
    case Phase::kDetached:
      break;
  }
}

}  // namespace

void WriteLog(const std::string& msg) {
  if (0 > g_level.load(std::memory_order_relaxed)) return;
  try {
    if (!AddToInstalled(msg)) Deliver(msg);
  } catch (...) {
    // A log call never fails its caller; there is nowhere left to report this.
  }
}

void WriteLogView(std::string_view msg) {
  if (0 > g_level.load(std::memory_order_relaxed)) return;
  try {
    if (!AddToInstalled(msg)) Deliver(std::string(msg));
  } catch (...) {
  }
}

void WriteLog(const std::string& msg, const std::string& secret, int level) {
  if (level > g_level.load(std::memory_order_relaxed)) return;
  try {
    if (secret.empty()) {
      if (!AddToInstalled(msg)) Deliver(msg);
      return;
    }
    const std::string text = ReplaceAll(msg, secret, "***");
    if (!AddToInstalled(text)) Deliver(text);
  } catch (...) {
    // A log call never fails its caller; there is nowhere left to report this.
  }
}

void SetLibraryLogLevel(int level) { g_level.store(level, std::memory_order_relaxed); }

int LibraryLogLevel() { return g_level.load(std::memory_order_relaxed); }

void InstallLogWriter(TKwWriteLog* writer) {
  Startup& s = StartupState();
  platform::MutexLock ig(&s.installLock);
  platform::MutexLock g(&s.lock);
  if (writer) {
    for (const KeptEntry& e : s.kept) writer->AddLog(e.text, "", 0, e.time);
    s.state = Phase::kInstalled;
  } else {
    s.state = Phase::kDetached;
  }
  std::vector<KeptEntry>().swap(s.kept);
  TLogAllLanesHold lanes;
  g_writer = writer;
}

}  // namespace zelk
