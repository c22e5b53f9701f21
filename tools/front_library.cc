#include "tools/front_library.h"

#include <cstring>

namespace zelk::host_tool {

namespace {

template <size_t N>
bool CopyText(const std::string& text, char (&field)[N]) {
  if (text.size() >= N || text.find('\0') != std::string::npos) return false;
  std::memcpy(field, text.data(), text.size());
  return true;
}

template <typename Fn>
bool Resolve(const platform::DynLib& lib, const char* name, const std::string& path, Fn& fn,
             std::string& problems) {
  void* p = lib.Symbol(name);
  if (!p) {
    problems += std::string("export ") + name + " not found in " + path + "\n";
    return false;
  }
  fn = reinterpret_cast<Fn>(p);
  return true;
}

}  // namespace

std::string MakeConnectInfo(const std::string& host, int32_t port, const std::string& branch,
                            const std::string& wtfs, TConnectInfo& out) {
  std::memset(&out, 0, sizeof out);
  out.iPort = port;
  if (!CopyText(host, out.sHost)) return "host: at most 33 bytes";
  if (!CopyText(branch, out.sBranchNo)) return "branch: at most 1025 bytes";
  if (!CopyText(wtfs, out.sWtfs)) return "wtfs: at most 10 bytes";
  return "";
}

std::string DefaultLibraryFileName() { return ZELK_LIBRARY_FILE_NAME; }

std::string FrontLibrary::Load(const std::string& path) {
  lib_.Release();
  if (!platform::FileExists(path)) return "library not found: " + path + "\n";
  if (!lib_.Open(path)) {
    return "cannot load " + path + " (error " + std::to_string(platform::LastErrorNumber()) + ")\n";
  }
  std::string problems;
  bool ok = Resolve(lib_, "UniEntry", path, uniEntry_, problems);
  ok = Resolve(lib_, "AddConnect", path, addConnect_, problems) && ok;
  ok = Resolve(lib_, "TestConnect", path, testConnect_, problems) && ok;
  ok = Resolve(lib_, "DelConnect", path, delConnect_, problems) && ok;
  if (!ok) {
    uniEntry_ = nullptr;
    addConnect_ = nullptr;
    testConnect_ = nullptr;
    delConnect_ = nullptr;
  }
  return problems;
}

}  // namespace zelk::host_tool
