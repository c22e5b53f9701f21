// The texts a request builds (log lines, field values, the answer columns' readings), kept by
// whoever makes requests one after another so that they keep their room: a synchronous call's
// work object keeps one, and a request without one builds them afresh.
// Thread-safety: belongs to one request at a time.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_text.h"

namespace zelk {

// An answer field list entry with what does not change from row to row worked out.
struct AnswerColumn {
  int kind = 3;
  bool codeReady = false;  // else reading it raises the entry's failure on every row
  int32_t code = 0;
  bool numberFallback = false;  // a field that cannot be read gives "0", else ""
  std::string logHead;          // "|" + name + "(" + code + "):"
};

struct RequestTexts {
  std::string line;   // a log line
  std::string value;  // one value
  std::string head;   // the head of log lines repeated row by row
  std::string wtfs;   // the connection's, for the request header
  std::string tag;    // "[" + front function + "]_" + counter function, of the call under way
  std::string token;  // the customer's login token, for the call under way
  // The columns of an answer field list, worked out for the list columnsOf (one the caches
  // keep, so that its address names it for as long as the buffers live).
  std::vector<AnswerColumn> columns;
  const void* columnsOf = nullptr;
  // The request columns of the list rules' names of the request field map requestColumnsOf
  // (one the caches keep), in field order, as looked up in the section requestColumnsIn for
  // the names of its stamp requestColumnsStamp.
  std::vector<int32_t> requestColumns;
  const void* requestColumnsOf = nullptr;
  const void* requestColumnsIn = nullptr;
  uint64_t requestColumnsStamp = 0;
};

// The tag of a call's log lines, "[" + front function + "]_" + counter function, into tag.
inline void FuncTagInto(int frontFuncNo, const std::string& counterFuncId, std::string& tag) {
  char number[16];
  const auto end = std::to_chars(number, number + sizeof number, frontFuncNo).ptr;
  tag.assign("[").append(number, static_cast<size_t>(end - number)).append("]_");
  tag.append(counterFuncId);
}

// A log line built by plain copies into the room of a string kept from line to line: the
// string's own appends cost more than the copy for pieces this short. Done() gives the line.
class LineBuilder {
 public:
  explicit LineBuilder(std::string& line) : line_(line) {}
  void Start(const std::string& head) {
    line_.resize(std::max(line_.capacity(), head.size()));
    n_ = 0;
    Put(head.data(), head.size());
  }
  void Put(const char* p, size_t n) { AppendInRoom(line_, n_, p, n); }
  void Put(std::string_view v) { Put(v.data(), v.size()); }
  const std::string& Done() {
    line_.resize(n_);
    return line_;
  }

 private:
  std::string& line_;
  size_t n_ = 0;
};

}  // namespace zelk
