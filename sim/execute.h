// How the simulated counter answers one request: the built-in customer login 610301, the
// token check, and the answer rows of the scenario with their placeholders filled in.
// Thread-safety: pure apart from the token book and serial passed in, which the caller guards.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/scenario.h"

namespace zelk::sim {

inline constexpr int kLoginFunction = 610301;
inline constexpr int kTestFunction = 601012;
inline constexpr int kFieldKhh = 605;
inline constexpr int kFieldZjzh = 716;
inline constexpr int kFieldJymm = 598;
inline constexpr int kFieldBranch = 1257;

// Error codes and texts of the simulated counter.
inline constexpr int32_t kNoSuchFunction = -1;
inline constexpr int32_t kRunFailed = -2;
inline constexpr int32_t kConnectionClosed = -3;
inline constexpr int32_t kInvalidSession = -4;
inline constexpr int32_t kRefused = -5;
inline constexpr int32_t kNoSession = -6;
inline constexpr int32_t kNoRequest = -7;
inline constexpr int32_t kNoSuchAccount = -101;
inline constexpr int32_t kWrongPassword = -102;
inline constexpr int32_t kMarginLogin = -103;
inline constexpr int32_t kNotMargin = -104;
inline constexpr int32_t kBadToken = -110;

struct Request {
  int function = 0;
  bool created = false;  // a Fix_CreateReq succeeded on the session
  std::map<int, std::string> fields;
};

struct Header {
  std::string wtfs, fbdm, destFbdm, node, token;
};

using Row = std::map<int, std::string>;

struct Answer {
  int32_t code = 0;
  std::string message;
  std::vector<Row> rows;
  std::string token;  // issued by a successful login
};

struct Outcome {
  bool ran = true;  // false: Fix_Run / Fix_AsyncRun return false
  Answer answer;
  Answer waiting;  // shown while an asynchronous reply is not in: code and message only
  int latencyMs = 0;
  int replyDelayMs = 0;     // -1: never replies
  int replyDelayMaxMs = 0;  // above replyDelayMs: the delay is drawn from the range
};

// tokens holds every token issued under the current scenario; serial numbers them.
Outcome AnswerRequest(const Scenario& scenario, const Request& request, const Header& header,
                      std::set<std::string>& tokens, uint64_t& serial);

}  // namespace zelk::sim
