// A stand-in for the library with scripted answers, for the tool's own tests; loaded by path
// like the real one. AddConnect answers connection 3 (and raises for the host "raise").
// Front functions: 1 echoes the request pack; 2 answers as many rows as the request's field
// "rows" says; 3 answers error -61; 4 raises; 5 answers the connection record it was given;
// 6 answers a broken pack.
// The asynchronous pair answers the same functions (5 aside) through ExecThreadFuncEx, after
// the request's field "delay_ms" (default 0), in the order they fall due; and further: 7 the
// time-out answer, 8 never, 9 refused with -59 at submission, 10 the answer twice.
// Built once without UniEntry and the asynchronous pair, to stand for a library that lacks
// exports.
// Thread-safety: AddConnect before the rest; the asynchronous pair from any threads at once.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/byte_text.h"
#include "include/i_zelk_asyn.h"
#include "sim/r9sdk/message_builder.h"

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

#ifndef ZELK_FAKE_PARTIAL
std::string ErrorAnswer(const std::string& no, const std::string& info) {
  return Header(2, 1) + Item("error_no") + Item("error_info") + Item(no) + Item(info);
}

// Copies the answer into the host's buffer, grown to fit: AnsSize is the capacity on entry,
// the length on return.
void AnswerAsync(const std::string& answer, char** buf, int* size) {
  if (static_cast<int>(answer.size()) > *size) {
    char* grown = static_cast<char*>(std::realloc(*buf, answer.size()));
    if (!grown) throw FakeError("out of memory");
    *buf = grown;
  }
  std::memcpy(*buf, answer.data(), answer.size());
  *size = static_cast<int>(answer.size());
}

struct Reply {
  void* reqData;
  int reqDataLen;
  int errNo;
  std::string answer;
};

using SteadyClock = std::chrono::steady_clock;

std::mutex g_mu;
// Due time, then the order of submission.
std::multimap<SteadyClock::time_point, Reply> g_replies;  // guarded by g_mu
#endif

}  // namespace

extern "C" ZELK_EXPORT int ZELK_STDCALL AddConnect(TConnectInfo info) {
  g_last = info;
  if (Text(info.sHost, sizeof info.sHost) == "raise") throw FakeError("连接不成功!0");
  return kConnNo;
}

extern "C" ZELK_EXPORT int ZELK_STDCALL TestConnect(int conn) { return conn == kConnNo ? 0 : -1; }

extern "C" ZELK_EXPORT int ZELK_STDCALL DelConnect(int) { return 0; }

#ifndef ZELK_FAKE_PARTIAL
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

#ifndef ZELK_FAKE_PARTIAL
extern "C" ZELK_EXPORT int ZELK_STDCALL UnAsynEntryEx(int conn, int func, void* data, int dataLen,
                                                      char** errBuf, int, int) {
  auto fail = [&](int result, const std::string& text) {
    std::snprintf(*errBuf, 256, "%s", text.c_str());
    return result;
  };
  if (conn != kConnNo) return fail(-61, "尚未连接成功!");
  std::vector<zelk::r9sdk::MessageItem> items;
  if (!zelk::r9sdk::DecodeMessage(data, dataLen, items))
    throw FakeError("UnAsynEntryEx: [1.1]无法解包！not a message");
  std::string request;
  int sendId = 0;
  for (const auto& item : items) {
    if (item.tag == zelk::r9sdk::kTagFrontPack) request = item.bytes;
    if (item.tag == zelk::r9sdk::kTagSendId) sendId = item.value;
  }
  if (func == 4) {
    std::string text = "UnAsynEntryEx: [1.3]前置接口不支持该功能号! 功能号=4";
    fail(0, text);
    throw FakeError(text);
  }
  if (func == 9)
    return fail(
        -59, "登录失败:资金账户:" + Field(request, "fund_account") + ",上次登录失败,请稍后再登录");
  std::string answer;
  int errNo = 0;
  switch (func) {
    case 1:
    case 10:
      answer = request;
      break;
    case 2: {
      int rows = std::atoi(Field(request, "rows").c_str());
      answer = Header(1, rows) + Item("no");
      for (int i = 0; i < rows; ++i) answer += Item(std::to_string(i));
      break;
    }
    case 3:
      errNo = -61;
      answer = ErrorAnswer("-61", "消息返回:请检查柜台是否已断开!");
      break;
    case 6:
      answer = Header(2, 2) + Item("a") + Item("b");
      break;
    case 7:
      errNo = -61;
      answer = ErrorAnswer("-9990", "[前置机超时处理],ID[" + std::to_string(sendId) +
                                        "]可能原因该消息柜台长时间未返回！");
      break;
    case 8:
      break;
    default:
      return fail(-61, "向柜台请求失败:-61,no such function " + std::to_string(func));
  }
  auto due =
      SteadyClock::now() + std::chrono::milliseconds(std::atoi(Field(request, "delay_ms").c_str()));
  std::lock_guard<std::mutex> lock(g_mu);
  if (func != 8) g_replies.emplace(due, Reply{data, dataLen, errNo, answer});
  if (func == 10) g_replies.emplace(due, Reply{data, dataLen, errNo, answer});
  return 0;
}

extern "C" ZELK_EXPORT int ZELK_STDCALL ExecThreadFuncEx(int, void** reqData, char** ansBuf,
                                                         int* reqDataLen, int* errNo, int* ansSize,
                                                         int* pendingCount) {
  *reqDataLen = 0;
  std::lock_guard<std::mutex> lock(g_mu);
  auto first = g_replies.begin();
  if (first == g_replies.end() || first->first > SteadyClock::now()) {
    *pendingCount = static_cast<int>(g_replies.size());
    return 1;
  }
  const Reply& r = first->second;
  AnswerAsync(r.answer, ansBuf, ansSize);
  *reqData = r.reqData;
  *reqDataLen = r.reqDataLen;
  *errNo = r.errNo;
  g_replies.erase(first);
  return 0;
}
#endif
