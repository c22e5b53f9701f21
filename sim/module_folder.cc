/*
 * Finds the folder of the binary that holds this code by asking the platform which loaded module
 * contains ModuleFolder's own address, so a shared library gets its own folder and not the host
 * program's.
 */
#include "sim/module_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace zelk::sim {

std::string ModuleFolder() {
  std::string path;
#ifdef _WIN32
  HMODULE self = nullptr;
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&ModuleFolder), &self)) {
    char buf[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameA(self, buf, MAX_PATH);
    path.assign(buf, n);
  }
  const char* seps = "\\/";
#else
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&ModuleFolder), &info) && info.dli_fname)
    path = info.dli_fname;
  const char* seps = "/";
#endif
  size_t cut = path.find_last_of(seps);
  // Keeps the separator: "/opt/sim/lib.so" gives "/opt/sim/". A path without one gives "".
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace zelk::sim
