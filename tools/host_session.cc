/*
 * Runs one zelk-host session, from reading the requests to the exit code. RunHost reads the
 * requests and builds the connection record first, so mistakes there show before the library is
 * loaded; Serve then loads it, connects, sends and, when asked, disconnects. The connection calls
 * and UniEntry go through Guarded, which turns what they raise into a line on err and a broken
 * run. Exit codes are merged with std::max, which relies on kBroken being the highest and
 * kAllAnswered the lowest.
 */
#include "tools/host_session.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/platform.h"
#include "platform/text_codec.h"
#include "tools/answer_table.h"
#include "tools/async_run.h"
#include "tools/export_call.h"
#include "tools/front_library.h"
#include "tools/request_line.h"

namespace zelk::host_tool {

namespace {

// With neither a file nor words, requests stays empty and the result is true: the session then
// connects without a request to send.
bool ReadRequests(const HostOptions& o, std::vector<FrontRequest>& requests, std::ostream& err) {
  std::string error;
  if (!o.requestFile.empty()) {
    std::ifstream in(o.requestFile, std::ios::binary);
    if (!in) {
      err << "cannot read " << o.requestFile << "\n";
      return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    error = ParseRequestFile(text, requests);
    if (!error.empty()) error = o.requestFile + ": " + error;
  } else if (!o.requestWords.empty()) {
    FrontRequest r;
    // A single word is a whole request line that still has to be split and unquoted; several words
    // were already split by the shell.
    error = o.requestWords.size() == 1 ? ParseRequestLine(o.requestWords[0], r)
                                       : ParseRequestWords(o.requestWords, r);
    requests.push_back(r);
  }
  if (!error.empty()) err << error << "\n";
  return error.empty();
}

// The library's trace lines, shown as they come: UniEntry runs on this thread, so a request's
// lines are all out before its answer.
void ShowTraceLine(void* context, const char* line, int32_t length) {
  // context is the stream Serve gave to SetTraceSink and must live as long as the sink is set. The
  // text is measured by length, so it needs no NUL.
  std::ostream& out = *static_cast<std::ostream*>(context);
  out << platform::GbkToUtf8(std::string(line, static_cast<size_t>(length))) << "\n";
}

// Runs call; false when it raised, which is reported on err.
template <typename Call>
bool Guarded(Call call, std::ostream& err) {
  // call stores its result through captured references, so that result counts only when this
  // returns true.
  std::string raised = RaisedBy(call);
  if (!raised.empty()) err << "raised: " << raised << "\n";
  return raised.empty();
}

// Prints one answer; returns the exit code it calls for.
int ShowAnswer(int result, const char* bytes, int len, int capacity, std::ostream& out,
               std::ostream& err) {
  // Checked before any byte is read, since the length comes from the library. A null pointer is
  // accepted with length 0.
  if (len < 0 || len > capacity || (len > 0 && !bytes)) {
    err << "answer length " << len << " does not fit the answer buffer of " << capacity
        << " bytes\n";
    return kBroken;
  }
  AnswerView view = ViewAnswer(bytes, len);
  out << FormatAnswer("result", result, view);
  int code = result == 0 ? kAllAnswered : kResultFailed;
  // An unreadable answer makes the run broken even when result is 0, though its table has been
  // printed.
  if (!view.unreadable.empty()) {
    err << "answer of " << len << " bytes is no pack: " << view.unreadable << "\n";
    return kBroken;
  }
  return code;
}

int SendRequest(const FrontLibrary& lib, int conn, const FrontRequest& r, AnswerBuffer& buf,
                std::ostream& out, std::ostream& err) {
  // Built anew for each send, so a repeated request does not start from bytes the library changed
  // while parsing.
  std::string pack = BuildRequestPack(r);
  std::vector<char> data(pack.begin(), pack.end());  // the library parses it in place
  int len = 0;
  int result = 0;
  bool returned = Guarded(
      [&] {
        result = lib.UniEntry(r.function, conn, data.data(), static_cast<int>(data.size()),
                              buf.Data(), buf.Size(), &len);
      },
      err);
  if (!returned) return kBroken;
  return ShowAnswer(result, buf.Bytes(), len, buf.Capacity(), out, err);
}

int Serve(const HostOptions& o, const std::string& path, const TConnectInfo& info,
          const std::vector<FrontRequest>& requests, std::ostream& out, std::ostream& err) {
  FrontLibrary lib;
  std::string problem = lib.Load(path, o.async);
  if (!problem.empty()) {
    err << problem;
    return kBroken;
  }
  if (o.trace && !lib.SetTraceSink(&ShowTraceLine, &out)) {
    err << "export " << kTraceSinkExport << " not found in " << path
        << ": --trace needs the trace build of the library, " << TraceLibraryFileName() << "\n";
    return kBroken;
  }
  // The library stays loaded after the run; out may not.
  struct TraceOff {
    const FrontLibrary& lib;
    bool on;
    // Runs on every return from here on, and before lib is destroyed, since locals go in reverse
    // order.
    ~TraceOff() {
      if (on) lib.SetTraceSink(nullptr, nullptr);
    }
  } traceOff{lib, o.trace};

  int conn = -1;
  if (!Guarded([&] { conn = lib.AddConnect(info); }, err)) return kBroken;
  if (conn < 0) {
    err << "AddConnect returned " << conn << "\n";
    return kResultFailed;
  }
  if (!o.quiet) out << "connection " << conn << " to " << o.host << ":" << o.port << "\n";

  int code = kAllAnswered;
  if (o.test) {
    int r = 0;
    if (!Guarded([&] { r = lib.TestConnect(conn); }, err)) return kBroken;
    out << "TestConnect: " << r << "\n";
    if (r != 0) code = kResultFailed;
  }
  if (o.async) {
    // The worse code wins, so a good run after a failed TestConnect still ends as failed.
    code = std::max(code, RunAsync(o, lib, conn, requests, out, err));
  } else {
    // One buffer serves all requests; each answer is printed before the next call can overwrite
    // it.
    AnswerBuffer buf;
    if (!buf.Bytes()) {
      err << "out of memory for the answer buffer\n";
      return kBroken;
    }
    // Headings appear only when more than one answer is due: one request with --repeat 3 gets
    // three.
    bool several = requests.size() > 1 || o.repeat > 1;
    for (int32_t round = 0; round < o.repeat; ++round) {
      for (const FrontRequest& r : requests) {
        if (several && !o.quiet) out << "\n> " << r.text << "\n";
        code = std::max(code, SendRequest(lib, conn, r, buf, out, err));
      }
    }
  }
  if (o.close) {
    int r = 0;
    if (!Guarded([&] { r = lib.DelConnect(conn); }, err)) return kBroken;
    if (!o.quiet) out << "DelConnect: " << r << "\n";
  }
  return code;
}

}  // namespace

int RunHost(const HostOptions& o, std::ostream& out, std::ostream& err) {
  std::vector<FrontRequest> requests;
  if (!ReadRequests(o, requests, err)) return kBroken;
  TConnectInfo info;
  // Converted first, because the limits count GBK bytes: a common Chinese character takes two
  // there but three in UTF-8.
  std::string problem =
      MakeConnectInfo(platform::Utf8ToGbk(o.host), o.port, platform::Utf8ToGbk(o.branch),
                      platform::Utf8ToGbk(o.wtfs), info);
  if (!problem.empty()) {
    err << problem << "\n";
    return kBroken;
  }

  std::string path = o.libraryPath;
  if (path.empty())
    path = platform::ExeFolder() + (o.trace ? TraceLibraryFileName() : DefaultLibraryFileName());
  int code = Serve(o, path, info, requests, out, err);
  // Also after a failed start: the library may have logged why.
  if (!o.quiet) out << "library log: " << platform::ExeFolder() << "frontlogs\n";
  return code;
}

}  // namespace zelk::host_tool
