// Linux side of shared reading: files may be renamed and deleted while open anyway.
#include <dirent.h>
#include <sys/stat.h>

#include "platform/shared_reading.h"

namespace zelk::platform {

std::FILE* OpenReadShared(const std::string& path) {
  struct stat st {};
  // On Linux fopen in read mode also succeeds on a folder, so anything but a regular file is
  // turned away first.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return std::fopen(path.c_str(), "rb");
}

bool SeekFile(std::FILE* f, int64_t offset) {
  return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

int64_t OpenFileSize(std::FILE* f) {
  // fstat asks the open descriptor, so a rename or deletion of the path does not matter.
  struct stat st {};
  if (fstat(fileno(f), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool ListFiles(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  DIR* d = opendir(folder.c_str());
  if (!d) return false;
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    struct stat st {};
    // An entry deleted since readdir fails stat and is left out; . and .. drop out as folders.
    if (stat((base + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
  }
  closedir(d);
  return true;
}

}  // namespace zelk::platform
