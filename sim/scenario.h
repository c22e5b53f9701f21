// The scenario of the simulated counter: accounts, counter functions and their answers, and
// the switches that make the client library fail; parsed from the text format of README.md.
// Thread-safety: plain values; ParseScenario keeps no state.
//
// Format in short (one "key = value" a line, "#" or ";" starts a comment line):
//   [counter]            initialize, allocate, connect = 0|1; refuse = address (repeatable);
//                        token = 0|1 (default for listed functions); journal = 0|1;
//                        seed = N (reply delays drawn from a range)
//   [account 100001]     password, khh, branch; margin = 0|1
//   [function 410411]    create, run, token = 0|1; code; message; latency, reply_delay (ms,
//                        reply_delay -1 = never, or a range MIN..MAX); pending_code and
//                        pending_message (shown until the reply is in);
//                        row = 9101=${9101} | 9102="a b" (repeatable);
//                        rows = N with template = <row> for N generated rows
// Placeholders in answer values: ${<field code>}, ${row}, ${fill:N}, ${wtfs}, ${fbdm},
// ${destfbdm}, ${node}.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zelk::sim {

// One piece of an answer value: literal text or a placeholder filled in when answering.
struct Piece {
  enum Kind { kText, kField, kRow, kFill, kWtfs, kFbdm, kDestFbdm, kNode };
  Kind kind = kText;
  std::string text;  // kText
  int number = 0;    // kField: field code; kFill: length
};

struct Cell {
  int field = 0;
  std::vector<Piece> value;
};
using RowTemplate = std::vector<Cell>;

struct Account {
  std::string password;  // clear text; logins send it through Fix_Encode
  std::string khh;       // customer number answered in field 605; empty = the account itself
  std::string branch;    // margin logins must send it in field 1257 when it is not empty
  bool margin = false;   // logs in with 716 + 1257 instead of 605
};

struct FunctionEntry {
  bool create = true;  // Fix_CreateReq's result
  bool run = true;     // false: Fix_Run / Fix_AsyncRun return false
  int token = -1;      // 1: needs a token from a login; -1: the counter's default
  int32_t code = 0;    // negative: the answer is this error and has no rows
  std::string message;
  int latencyMs = 0;        // spent inside Fix_Run
  int replyDelayMs = 0;     // after Fix_AsyncRun until the reply shows; -1 = never
  int replyDelayMaxMs = 0;  // above replyDelayMs: each reply draws its delay from the range
  int32_t pendingCode = 0;  // Fix_GetCode / Fix_GetErrMsg while the reply is not in
  std::string pendingMessage;
  std::vector<RowTemplate> rows;
  int repeat = 0;  // generated rows after the fixed ones
  RowTemplate repeatRow;
  bool hasTemplate = false;
};

struct Scenario {
  bool initialize = true;
  bool allocate = true;
  bool connect = true;
  bool journal = true;  // false: the journal keeps nothing in memory (counts still kept)
  uint32_t seed = 1;    // of the reply delays drawn from ranges
  std::set<std::string> refused;
  std::map<std::string, Account> accounts;
  std::map<int, FunctionEntry> functions;
};

// Parses text into out. On failure returns false with "line N: ..." in error; out is then
// unspecified.
bool ParseScenario(const std::string& text, Scenario& out, std::string& error);

}  // namespace zelk::sim
