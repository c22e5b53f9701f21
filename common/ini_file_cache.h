// A profile file kept parsed, and parsed again only when the file on disk has changed: for
// readers that must see an edit made while the library runs without paying a parse per read.
// Thread-safety: Get may run on any thread; parses run one at a time under the cache's lock,
// which takes no other lock (so callers may hold theirs).
//
//   std::shared_ptr<const IniFile> ini = cache.Get(path);  // parses on first use or change
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "common/ini_file.h"
#include "platform/platform.h"

namespace zelk {

class IniFileCache {
 public:
  // The file as it is now: the last parse while the file's size, write time and identity
  // are as they were then, and that parse was not too close to the last write to tell;
  // otherwise a new parse. A missing file reads as empty.
  std::shared_ptr<const IniFile> Get(const std::string& path);
  // How many times the file was parsed so far.
  uint64_t ParseCount() const;

 private:
  mutable std::mutex mu_;
  std::string path_;
  std::shared_ptr<const IniFile> ini_;
  platform::FileStamp stamp_;
  bool trusted_ = false;
  uint64_t parses_ = 0;
};

}  // namespace zelk
