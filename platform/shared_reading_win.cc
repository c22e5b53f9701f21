// Windows side of shared reading: the C runtime's own open would keep the log writer from
// renaming the file aside, so the handle is made here with every sharing right.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/shared_reading.h"

namespace zelk::platform {

std::FILE* OpenReadShared(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return nullptr;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, "rb");
  if (!f) _close(fd);  // closes the handle too
  return f;
}

bool SeekFile(std::FILE* f, int64_t offset) { return _fseeki64(f, offset, SEEK_SET) == 0; }

int64_t OpenFileSize(std::FILE* f) {
  LARGE_INTEGER size;
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  if (h == INVALID_HANDLE_VALUE || !GetFileSizeEx(h, &size)) return -1;
  return static_cast<int64_t>(size.QuadPart);
}

bool ListFiles(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  std::string pattern = folder;
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA(pattern.c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(d.cFileName);
  } while (FindNextFileA(h, &d));
  FindClose(h);
  return true;
}

}  // namespace zelk::platform
