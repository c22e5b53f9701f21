// A stand-in for the library with scripted answers, for the tool's own tests; loaded by path
// like the real one. AddConnect answers connection 3 (and raises for the host "raise").
// Front functions: 1 echoes the request pack; 2 answers as many rows as the request's field
// "rows" says; 3 answers error -61; 4 raises; 5 answers the connection record it was given;
// 6 answers a broken pack.
// Built once without UniEntry, to stand for a library that lacks an export.
// Thread-safety: none; the tests call it from one thread.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/byte_text.h"
#include "include/i_zelk_asyn.h"

namespace {

struct FakeError : std::runtime_error {
  explicit FakeError(const std::string& m) : std::runtime_error(m) {}
};

TConnectInfo g_last;  // the record of the last AddConnect
constexpr int kConnNo = 3;

[[maybe_unused]] std::string Header(int cols, int rows) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%5d\x01%10d\x01", cols, rows);
  return buf;
}

[[maybe_unused]] std::string Item(const std::string& text) { return text + "\x01"; }

[[maybe_unused]] std::string Text(const char* field, size_t size) {
  return zelk::FixedText(field, size);
}

// The texts' bytes after their NUL and the unused bytes must all be zero.
[[maybe_unused]] bool RestIsZero(const TConnectInfo& info) {
  const auto* p = reinterpret_cast<const unsigned char*>(&info);
  size_t texts[][2] = {{0, 1026}, {1026, 34}, {1103, 11}};
  for (size_t i = 0; i < sizeof info; ++i) {
    if (i >= 1060 && i < 1064) continue;  // the port
    bool inText = false;
    for (auto& t : texts) {
      if (i >= t[0] && i < t[0] + t[1]) {
        inText = i < t[0] + strnlen(reinterpret_cast<const char*>(p + t[0]), t[1]);
      }
    }
    if (!inText && p[i] != 0) return false;
  }
  return true;
}

[[maybe_unused]] std::string Field(const std::string& pack, const std::string& name) {
  // Good enough for the one-row packs the tool sends: name at index i, value at cols + i.
  std::vector<std::string> items;
  size_t pos = 0;
  while (pos < pack.size()) {
    size_t end = pack.find('\x01', pos);
    if (end == std::string::npos) break;
    items.push_back(pack.substr(pos, end - pos));
    pos = end + 1;
  }
  if (items.size() < 2) return "";
  size_t cols = static_cast<size_t>(std::atoi(items[0].c_str()));
  for (size_t i = 0; i < cols && 2 + cols + i < items.size(); ++i) {
    if (items[2 + i] == name) return items[2 + cols + i];
  }
  return "";
}

[[maybe_unused]] void Answer(const std::string& answer, char** buf, int* size, int* len) {
  int need = static_cast<int>(answer.size()) + 1;
  if (need > *size) {
    char* grown = static_cast<char*>(std::realloc(*buf, static_cast<size_t>(need) + 1024));
    if (!grown) throw FakeError("out of memory");
    *buf = grown;
    *size = need + 1024;
  }
  std::memcpy(*buf, answer.c_str(), answer.size() + 1);
  *len = need - 1;
}

}  // namespace

extern "C" ZELK_EXPORT int ZELK_STDCALL AddConnect(TConnectInfo info) {
  g_last = info;
  if (Text(info.sHost, sizeof info.sHost) == "raise") throw FakeError("连接不成功!0");
  return kConnNo;
}

extern "C" ZELK_EXPORT int ZELK_STDCALL TestConnect(int conn) { return conn == kConnNo ? 0 : -1; }

extern "C" ZELK_EXPORT int ZELK_STDCALL DelConnect(int) { return 0; }

#ifndef ZELK_FAKE_WITHOUT_UNIENTRY
extern "C" ZELK_EXPORT int ZELK_STDCALL UniEntry(int func, int conn, void* data, int dataLen,
                                                 char** ansBuf, int* ansSize, int* ansLen, int) {
  if (conn != kConnNo) throw FakeError("UniEntry:尚未连接成功!");
  std::string request(static_cast<const char*>(data), static_cast<size_t>(dataLen));
  switch (func) {
    case 1:
      Answer(request, ansBuf, ansSize, ansLen);
      return 0;
    case 2: {
      int rows = std::atoi(Field(request, "rows").c_str());
      std::string a = Header(2, rows) + Item("no") + Item("名称");
      for (int i = 0; i < rows; ++i)
        a += Item(std::to_string(i)) + Item("证券" + std::to_string(i));
      Answer(a, ansBuf, ansSize, ansLen);
      return 0;
    }
    case 3:
      Answer(Header(2, 1) + Item("error_no") + Item("error_info") + Item("-61") +
                 Item("请检查柜台是否已断开!"),
             ansBuf, ansSize, ansLen);
      return -61;
    case 5:
      Answer(Header(5, 1) + Item("host") + Item("port") + Item("branch") + Item("wtfs") +
                 Item("zero") + Item(Text(g_last.sHost, sizeof g_last.sHost)) +
                 Item(std::to_string(g_last.iPort)) +
                 Item(Text(g_last.sBranchNo, sizeof g_last.sBranchNo)) +
                 Item(Text(g_last.sWtfs, sizeof g_last.sWtfs)) +
                 Item(RestIsZero(g_last) ? "yes" : "no"),
             ansBuf, ansSize, ansLen);
      return 0;
    case 6:  // one value short
      Answer(Header(2, 2) + Item("a") + Item("b"), ansBuf, ansSize, ansLen);
      return 0;
    default:
      throw FakeError("UniEntry:前置接口不支持该功能号! 功能号=" + std::to_string(func));
  }
}
#endif
