// The texts a request builds (log lines, field values, the answer columns' readings), kept by
// whoever makes requests one after another so that they keep their room: a synchronous call's
// work object keeps one, and a request without one builds them afresh.
// Thread-safety: belongs to one request at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
  // The columns of an answer field list, worked out for the list columnsOf (one the caches
  // keep, so that its address names it for as long as the buffers live).
  std::vector<AnswerColumn> columns;
  const void* columnsOf = nullptr;
};

}  // namespace zelk
