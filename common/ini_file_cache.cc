#include "common/ini_file_cache.h"

#include <utility>

namespace zelk {

namespace {

// A rewrite that keeps the size lands on the same write time only within one tick of the
// file system's clock (2 s on FAT, far less elsewhere). A file last written longer ago than
// this before it was stamped can therefore not change again unseen: a later write gets a
// later time. A parse of a younger file is used once and the next read parses again, so a
// file is parsed at most a few extra times right after an edit. Clocks of a file server that
// run this far behind the machine's own, or a tool that writes and then sets an old time
// with the same size (and in place, keeping the identity), are what this cannot see.
constexpr int64_t kSettleNs = 3 * 1000000000LL;

}  // namespace

std::shared_ptr<const IniFile> IniFileCache::Get(const std::string& path) {
  platform::MutexLock lock(&mu_);
  const int64_t now = platform::WallClockNs();
  const platform::FileStamp stamp = platform::StampOf(path);
  if (ini_ && trusted_ && path == path_ && stamp == stamp_) return ini_;
  // The old parse goes first: a big file is not held twice here (a reader may still hold it).
  ini_.reset();
  path_ = path;
  stamp_ = stamp;
  // Stamped before it is read: a write in between changes the stamp, so the next call
  // parses again rather than trusting content newer than its stamp.
  ini_ = std::make_shared<const IniFile>(IniFile::Load(path));
  // A file there but unreadable is tried again on the next call.
  trusted_ =
      stamp.exists == ini_->Exists() && (!stamp.exists || stamp.writeTimeNs < now - kSettleNs);
  ++parses_;
  return ini_;
}

uint64_t IniFileCache::ParseCount() const {
  platform::MutexLock lock(&mu_);
  return parses_;
}

}  // namespace zelk
