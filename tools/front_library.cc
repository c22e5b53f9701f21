/*
 * Fills the connection record for AddConnect, zeroing it before the texts go in because CopyText
 * writes no terminator, and gives the file names of the two library builds.
 */
#include "tools/front_library.h"

#include <cstring>

#include "platform/platform.h"

namespace zelk::host_tool {

namespace {

template <size_t N>
bool CopyText(const std::string& text, char (&field)[N]) {
  // One byte stays free for the NUL: a 34-byte field takes 33 bytes and refuses 34.
  if (text.size() >= N || text.find('\0') != std::string::npos) return false;
  std::memcpy(field, text.data(), text.size());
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

std::string DefaultLibraryFileName() { return testkit::LibraryFileName(); }

std::string TraceLibraryFileName() {
  return std::string("i_zelk_asyn_trace") + platform::kSharedLibrarySuffix;  // no "lib" either
}

}  // namespace zelk::host_tool
