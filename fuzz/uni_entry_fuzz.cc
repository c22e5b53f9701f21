// Fuzzes the synchronous path through the exports, as a host drives them, against the
// counter stand-in. The library's objects are linked into this binary, so its code is
// instrumented like the fuzzer's own, and its start-up and shutdown run here: the mapping
// file, zelkasyn.ini and the stand-in's FixApi.scenario lie beside the executable, where the
// build copies them from fuzz/fixtures/uni_entry/ (libFixApi.so is built there too).
//
// The input is a list of calls, each on a line starting with "@"; text before the first is
// ignored. Every input starts from connections 0 and 1 open and without cached logins.
//   @<func> [conn] [buffer]      UniEntry; the lines that follow are the request's fields,
//                                name=value, a name repeated in the row starting the next row
//   @<func> [conn] [buffer] raw  UniEntry; the bytes after this line are the request as they
//                                stand (the input's last call); raw:N passes DataLen N (at
//                                most the bytes there are)
//   @<func> [conn] [buffer] nodata:N  UniEntry with Data NULL and DataLen N
//   @test [conn]   @del [conn]   @add [host] [port] [wtfs] [branch]
// conn defaults to 0. buffer: N (a heap buffer of N bytes, AnsSize N), N:M (N bytes, AnsSize
// M, at most N), null (AnsBuf NULL, AnsSize 0), null:M (NULL, AnsSize M), noansbuf,
// noanssize, noanslen (that pointer NULL).
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/byte_text.h"
#include "common/error.h"
#include "common/ini_file.h"  // IniEntry
#include "fuzz/text_input.h"
#include "gateway/connect_info.h"
#include "host/library_context.h"
#include "host/library_services.h"
#include "include/i_zelk_asyn.h"  // the exports, as a host declares them
#include "log/write_log.h"
#include "pack/unpack.h"
#include "platform/platform.h"

namespace {

using namespace zelk;

constexpr size_t kMaxCalls = 8;
constexpr int kMaxBuffer = 1 << 16;

int g_anchor;          // names this executable as the library's module
int g_records = 0;     // connection records the library has made so far
bool g_trace = false;  // ZELK_FUZZ_TRACE set: each call's outcome on standard error, for seeds
bool g_reconnect = true;

void Check(bool ok) {
  if (!ok) std::abort();
}

// A decimal number cut to int's range; def when the text is none.
int Number(const std::string& s, int def) {
  long long v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec == std::errc::result_out_of_range)
    return s[0] == '-' ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  if (r.ec != std::errc()) return def;
  return static_cast<int>(
      std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    const size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

std::string Word(const std::vector<std::string>& words, size_t i) {
  return i < words.size() ? words[i] : std::string();
}

template <size_t N>
void Fill(char (&field)[N], const std::string& text) {
  std::memcpy(field, text.data(), std::min(N, text.size()));  // may fill it without a 0x00
}

int Connect(const std::string& host, int port, const std::string& wtfs, const std::string& branch) {
  TConnectInfo info{};
  Fill(info.sHost, host);
  info.iPort = port;
  Fill(info.sWtfs, wtfs);
  Fill(info.sBranchNo, branch);
  try {
    const int connNo = AddConnect(info);
    g_records = std::max(g_records, connNo + 1);
    return connNo;
  } catch (const std::exception&) {
    return -1;
  }
}

const char* const kBranches[2] = {"8888", "0101"};

// Connections 0 and 1 open, with their branches and without cached logins. They are opened
// anew only after an input changed connections: the stand-in keeps every connection it ever
// opened.
void Reset() {
  if (g_reconnect) {
    for (int i = 0; i < g_records; ++i) DelConnect(i);
    Check(Connect("127.0.0.1", 9100, "32", kBranches[0]) == 0);
    Check(Connect("127.0.0.1", 9100, "7", kBranches[1]) == 1);
    g_reconnect = false;
    return;
  }
  TConnectList& list = Library().gateway.ConnectList;
  for (int i = 0; i < 2; ++i) {
    list.Tokens(i).Clear();
    list.SetBranchNo(i, kBranches[i]);
  }
}

// The host's side of the answer buffer.
struct HostBuffer {
  char* buf = nullptr;
  int size = 0;
  int len = 0;
  bool refused = false;  // NULL claiming room: the library must refuse it

  explicit HostBuffer(const std::string& spec) {
    const std::string have = spec.substr(0, spec.find(':'));
    const bool claims = spec.find(':') != std::string::npos;
    const int claimed = claims ? Number(spec.substr(spec.find(':') + 1), 0) : 0;
    if (StartsWith(spec, "noans")) return;
    if (have == "null") {
      size = claimed;
      refused = size > 0;
      return;
    }
    const int bytes = std::clamp(Number(have, 4096), 0, kMaxBuffer);
    buf = static_cast<char*>(std::malloc(static_cast<size_t>(bytes)));
    size = claims ? std::min(claimed, bytes) : bytes;
  }
  ~HostBuffer() { std::free(buf); }
  HostBuffer(const HostBuffer&) = delete;
  HostBuffer& operator=(const HostBuffer&) = delete;
};

// name=value lines, blanks kept; lines without "=" are left out.
std::vector<IniEntry> Fields(const std::string& body) {
  std::vector<IniEntry> fields;
  size_t at = 0;
  while (at < body.size()) {
    size_t end = std::min(body.find('\n', at), body.size());
    std::string line = body.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    if (eq != std::string::npos) fields.push_back({line.substr(0, eq), line.substr(eq + 1)});
  }
  return fields;
}

// A finished answer is a pack; an error answer has the two columns and the result.
void CheckAnswer(int result, const HostBuffer& h) {
  Check(h.len >= 0);
  if (result == 0 && h.len == 0) return;
  Check(h.buf != nullptr && h.len > 0 && h.len < h.size);
  TUnpack back(true);
  try {
    back.Open(h.buf, h.len);
  } catch (const Error&) {
    std::abort();
  }
  if (result == 0) return;
  TUnpackSection& s = back.Section(0);
  Check(s.Cols() == 2 && s.Rows() == 1);
  Check(s.Name(0).AsString() == "error_no" && s.Name(1).AsString() == "error_info");
  Check(s.FieldByName("error_no").AsString() == std::to_string(result));
}

void CallUniEntry(const std::vector<std::string>& words, const std::string& body) {
  const int func = Number(words[0].substr(1), 0);
  const int connNo = Number(Word(words, 1), 0);
  const std::string spec = words.size() > 2 ? words[2] : "4096";
  HostBuffer h(spec);
  char** ansBuf = spec == "noansbuf" ? nullptr : &h.buf;
  int* ansSize = spec == "noanssize" ? nullptr : &h.size;
  int* ansLen = spec == "noanslen" ? nullptr : &h.len;
  // The library parses the request in place: an exact heap copy shows any step past it.
  const std::string form = Word(words, 3);
  const bool noData = StartsWith(form, "nodata:");
  std::unique_ptr<char[]> data;
  if (!noData && !body.empty()) {
    data = std::make_unique<char[]>(body.size());
    std::memcpy(data.get(), body.data(), body.size());
  }
  int dataLen = static_cast<int>(body.size());
  if (noData) dataLen = Number(form.substr(7), 0);
  // A host may say it sent fewer bytes than it has, never more.
  if (StartsWith(form, "raw:")) dataLen = std::min(Number(form.substr(4), 0), dataLen);
  try {
    const int result = UniEntry(func, connNo, data.get(), dataLen, ansBuf, ansSize, ansLen, 0);
    if (g_trace)
      std::fprintf(stderr, "UniEntry %d on %d: %d, %d bytes: %.*s\n", func, connNo, result, h.len,
                   h.len, h.buf ? h.buf : "");
    Check(!h.refused && ansBuf && ansSize && ansLen);
    Check(result <= 0);
    CheckAnswer(result, h);
  } catch (const std::exception& e) {
    const std::string message = e.what();
    if (g_trace) std::fprintf(stderr, "UniEntry %d on %d raised %s\n", func, connNo, e.what());
    Check(StartsWith(message, "UniEntry:"));
    if (!ansBuf || !ansSize || !ansLen) Check(message == "UniEntry:answer buffer missing");
    if (h.refused) Check(h.buf == nullptr && StartsWith(message, "UniEntry:AnsBuf is NULL"));
  }
}

void CallOther(const std::vector<std::string>& words) {
  const std::string& op = words[0];
  g_reconnect = g_reconnect || op == "@del" || op == "@add";
  try {
    if (op == "@test") {
      Check(TestConnect(Number(Word(words, 1), 0)) <= 0);
    } else if (op == "@del") {
      Check(DelConnect(Number(Word(words, 1), 0)) == 0);
    } else if (op == "@add") {
      Connect(Word(words, 1), Number(Word(words, 2), 9100), Word(words, 3), Word(words, 4));
    }
  } catch (const std::exception&) {
  }
}

void Shutdown() { host::StopLibrary(false); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string mapping = platform::ExeFolder() + "i_zelk_asyn.KWFront";
  if (!platform::FileExists(mapping)) {
    std::fprintf(stderr, "uni_entry_fuzz: %s is missing; the build copies it there\n",
                 mapping.c_str());
    std::abort();
  }
  g_trace = std::getenv("ZELK_FUZZ_TRACE") != nullptr;
  platform::SetModuleHandle(&g_anchor);
  if (!host::StartLibrary(host::Services{ImportedMessageLibrary(), &SystemClock()})) std::abort();
  // Log texts are dropped (masking still runs): files written at the fuzzer's pace would
  // fill the disk.
  InstallLogWriter(nullptr);
  std::atexit(Shutdown);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Reset();
  size_t at = text.find('@') == 0 ? 0 : text.find("\n@");
  if (at == std::string::npos) return 0;
  if (text[at] == '\n') ++at;
  for (size_t calls = 0; calls < kMaxCalls && at < text.size(); ++calls) {
    const size_t lineEnd = std::min(text.find('\n', at), text.size());
    const std::vector<std::string> words = Words(text.substr(at, lineEnd - at));
    const size_t bodyStart = std::min(lineEnd + 1, text.size());
    size_t next = text.find("\n@", lineEnd);
    next = next == std::string::npos ? text.size() : next + 1;
    at = next;
    if (words.empty()) continue;
    const char first = words[0].size() > 1 ? words[0][1] : ' ';
    if (!std::isdigit(static_cast<unsigned char>(first)) && first != '-') {
      CallOther(words);
      continue;
    }
    std::string request;
    if (StartsWith(Word(words, 3), "raw")) {
      request = text.substr(bodyStart);
      at = text.size();
    } else {
      request = fuzz::PackText(Fields(text.substr(bodyStart, next - bodyStart)), 4);
    }
    CallUniEntry(words, request);
  }
  return 0;
}
