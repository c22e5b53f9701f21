#include "log/write_log.h"

#include <atomic>
#include <thread>
#include <vector>

#include "common/date_time.h"
#include "common/inter_public.h"
#include "log/kw_write_log.h"
#include "platform/mutex.h"

namespace zelk {

namespace {

constexpr size_t kKeptMax = 4096;

std::atomic<int> g_level{0};
std::atomic<TKwWriteLog*> g_writer{nullptr};

// Removal of a writer waits until no WriteLog can still be inside it. Calls count
// themselves in the slot of the epoch they started in; a removal flips the epoch and waits
// for the old slot to drain, twice, so every call that started before it has ended while a
// steady stream of new calls cannot hold it up.
std::atomic<unsigned> g_epoch{0};
std::atomic<int> g_users[2] = {{0}, {0}};

class UserGuard {
 public:
  UserGuard() : slot_(g_epoch.load(std::memory_order_seq_cst) & 1u) {
    g_users[slot_].fetch_add(1, std::memory_order_seq_cst);
  }
  ~UserGuard() { g_users[slot_].fetch_sub(1, std::memory_order_release); }
  UserGuard(const UserGuard&) = delete;
  UserGuard& operator=(const UserGuard&) = delete;

 private:
  unsigned slot_;
};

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
    case Phase::kInstalled:
      // Installed after this call looked; its epoch keeps the writer alive.
      if (TKwWriteLog* w = g_writer.load(std::memory_order_seq_cst)) w->AddLog(text, "", 0);
      break;
    case Phase::kDetached:
      break;
  }
}

}  // namespace

void WriteLog(const std::string& msg, const std::string& secret, int level) {
  if (level > g_level.load(std::memory_order_relaxed)) return;
  try {
    UserGuard user;
    TKwWriteLog* w = g_writer.load(std::memory_order_seq_cst);
    if (w && secret.empty()) {
      w->AddLog(msg, std::string(), 0);
      return;
    }
    std::string text = secret.empty() ? msg : ReplaceAll(msg, secret, "***");
    if (w)
      w->AddLog(text, std::string(), 0);
    else
      Deliver(text);
  } catch (...) {
    // A log call never fails its caller; there is nowhere left to report this.
  }
}

void SetLibraryLogLevel(int level) { g_level.store(level, std::memory_order_relaxed); }

int LibraryLogLevel() { return g_level.load(std::memory_order_relaxed); }

void InstallLogWriter(TKwWriteLog* writer) {
  Startup& s = StartupState();
  platform::MutexLock ig(&s.installLock);
  TKwWriteLog* old;
  {
    platform::MutexLock g(&s.lock);
    if (writer) {
      for (const KeptEntry& e : s.kept) writer->AddLog(e.text, "", 0, e.time);
      s.state = Phase::kInstalled;
    } else {
      s.state = Phase::kDetached;
    }
    std::vector<KeptEntry>().swap(s.kept);
    old = g_writer.exchange(writer, std::memory_order_seq_cst);
  }
  if (!old || old == writer) return;
  for (int pass = 0; pass < 2; ++pass) {
    unsigned was = g_epoch.fetch_add(1, std::memory_order_seq_cst) & 1u;
    while (g_users[was].load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
  }
}

}  // namespace zelk
