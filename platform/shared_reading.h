// Reading files that another process keeps writing, renaming and deleting (the library's
// logs), and listing the files of a folder. Paths are byte strings in the system's code page.
// Thread-safety: stateless; every function may run on any thread.
//
//   std::FILE* f = zelk::platform::OpenReadShared(path);   // the writer may rename it meanwhile
//   zelk::platform::SeekFile(f, offset);
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zelk::platform {

// Opens an existing file for reading in binary mode without keeping others from writing,
// renaming or deleting it while it is open; nullptr when it cannot be opened.
std::FILE* OpenReadShared(const std::string& path);
// Moves to a byte offset from the start; 64-bit on both targets.
bool SeekFile(std::FILE* f, int64_t offset);
// The file's size through its open handle; -1 when unknown.
int64_t OpenFileSize(std::FILE* f);
// Names (without the folder) of the regular files in folder; false when it cannot be read.
bool ListFiles(const std::string& folder, std::vector<std::string>& names);

}  // namespace zelk::platform
