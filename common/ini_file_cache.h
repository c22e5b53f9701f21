// A profile file kept parsed, and parsed again only when the file on disk has changed: for
// readers that must see an edit made while the library runs without paying a parse per read.
// Thread-safety: Get may run on any thread; parses run one at a time under the cache's lock,
// which takes no other lock (so callers may hold theirs).
//
//   std::shared_ptr<const IniFile> ini = cache.Get(path);  // parses on first use or change
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/ini_file.h"
#include "platform/mutex.h"
#include "platform/platform.h"

namespace zelk {

class IniFileCache {
 public:
  // The file as it is now: the last parse while the file's size, write time and identity
  // are as they were then, and that parse was not too close to the last write to tell;
  // otherwise a new parse. A missing file reads as empty.
  std::shared_ptr<const IniFile> Get(const std::string& path) EXCLUDES(mu_);
  // How many times the file was parsed so far.
  uint64_t ParseCount() const EXCLUDES(mu_);

 private:
  mutable platform::Mutex mu_;
  std::string path_ GUARDED_BY(mu_);
  std::shared_ptr<const IniFile> ini_ GUARDED_BY(mu_);
  platform::FileStamp stamp_ GUARDED_BY(mu_);
  bool trusted_ GUARDED_BY(mu_) = false;
  uint64_t parses_ GUARDED_BY(mu_) = 0;
};

}  // namespace zelk
