// Front requests as a person types them, "function field=value field=value ...", one per
// line of a request file or on the command line, the V1 pack each one becomes, and the host
// message that carries the pack to UnAsynEntryEx.
// Thread-safety: pure functions.
//
//   FrontRequest r;
//   std::string error = ParseRequestLine("330300 fund_account=1001 name=\"a b\"", r);
//   std::string pack = BuildRequestPack(r);   // GBK, one row
//   std::string message = BuildRequestMessage(pack, 17);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelk::host_tool {

struct FrontRequest {
  int32_t function = 0;
  std::vector<std::pair<std::string, std::string>> fields;  // UTF-8, in the order given
  std::string text;                                         // as written, to show with its answer
  int line = 0;  // in the request file; 0 for the command line
};

// A line: words split at blanks; "..." keeps blanks inside a word, with \" and \\ escapes.
// "" on success, else what is wrong.
std::string ParseRequestLine(const std::string& line, FrontRequest& out);
// Words already split (the shell's arguments): the first is the function number, each
// further one is name=value, cut at its first "=", the value taken as it is.
std::string ParseRequestWords(const std::vector<std::string>& words, FrontRequest& out);
// Every request of a request file's text (UTF-8, an optional byte order mark, LF or CRLF
// lines); "" on success, else "line N: " + what is wrong with the first bad line.
std::string ParseRequestFile(const std::string& text, std::vector<FrontRequest>& out);

// The one-row V1 request pack with one column per field, names and values in GBK.
std::string BuildRequestPack(const FrontRequest& request);

// A request message of the host message library (sim/r9sdk/README.md) around a request pack:
// kind 0, the pack, and sendId as the sender's message number, which the library logs.
std::string BuildRequestMessage(std::string_view pack, int32_t sendId);

}  // namespace zelk::host_tool
