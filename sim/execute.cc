/*
 * Turns one request into a complete outcome, without waiting or locking: delays are only reported,
 * for the caller to apply. AnswerRequest looks up the function's scenario entry and lets it fail
 * the call first; then a login goes to Login, and other functions pass the token check before
 * AddRow and Expand build their rows. Login adds each token it issues to the set that later
 * requests are checked against, so both need the same set.
 */
#include "sim/execute.h"

#include "sim/password_code.h"

namespace zelk::sim {
namespace {

// An absent field reads the same as an empty one; code that must tell them apart asks
// fields.count.
std::string Field(const Request& r, int code) {
  auto it = r.fields.find(code);
  return it == r.fields.end() ? std::string() : it->second;
}

Answer Error(int32_t code, const std::string& message) {
  Answer a;
  a.code = code;
  a.message = message;
  return a;
}

// Margin accounts log in with 716 + 1257, the others with 605.
Answer Login(const Scenario& scenario, const Request& request, std::set<std::string>& tokens,
             uint64_t& serial) {
  // The presence of field 716 decides, even when its value is empty.
  const bool byFundAccount = request.fields.count(kFieldZjzh) != 0;
  const std::string account = Field(request, byFundAccount ? kFieldZjzh : kFieldKhh);
  auto it = scenario.accounts.find(account);
  if (it == scenario.accounts.end()) return Error(kNoSuchAccount, "no such account " + account);
  const Account& acct = it->second;
  // Checked before the margin rules, so a wrong password is reported even when the login also has
  // the wrong form.
  if (DecodeText(Field(request, kFieldJymm)) != acct.password)
    return Error(kWrongPassword, "wrong password for account " + account);
  if (acct.margin) {
    // The branch field must be present in any case, but its value is compared only when the
    // scenario gives the account a branch.
    if (!byFundAccount || request.fields.count(kFieldBranch) == 0 ||
        (!acct.branch.empty() && Field(request, kFieldBranch) != acct.branch))
      return Error(kMarginLogin, "margin account " + account + " logs in with 716 and branch 1257");
  } else if (byFundAccount) {
    return Error(kNotMargin, "account " + account + " is not a margin account");
  }
  Answer a;
  // The serial keeps repeated logins apart: with serial at 0, account 1001 gets "TK-1001-1" and
  // then "TK-1001-2".
  a.token = "TK-" + account + "-" + std::to_string(++serial);
  tokens.insert(a.token);
  a.rows.push_back({{kFieldKhh, acct.khh.empty() ? account : acct.khh}, {kFieldZjzh, account}});
  return a;
}

std::string Expand(const std::vector<Piece>& pieces, const Request& request, const Header& header,
                   size_t row) {
  std::string out;
  for (const Piece& p : pieces) {
    switch (p.kind) {
      case Piece::kText:
        out += p.text;
        break;
      case Piece::kField:
        out += Field(request, p.number);
        break;
      case Piece::kRow:
        out += std::to_string(row);
        break;
      case Piece::kFill:
        // Here number is a length, not a field code: 3 appends "xxx".
        out.append(static_cast<size_t>(p.number), 'x');
        break;
      case Piece::kWtfs:
        out += header.wtfs;
        break;
      case Piece::kFbdm:
        out += header.fbdm;
        break;
      case Piece::kDestFbdm:
        out += header.destFbdm;
        break;
      case Piece::kNode:
        out += header.node;
        break;
    }
  }
  return out;
}

void AddRow(const RowTemplate& t, const Request& request, const Header& header, Answer& a) {
  Row row;
  // The row number is the count of rows already there, so it starts at 0 and runs on into the
  // repeated rows: after two fixed rows, three repeats get 2, 3 and 4.
  for (const Cell& c : t) row[c.field] = Expand(c.value, request, header, a.rows.size());
  a.rows.push_back(std::move(row));
}

}  // namespace

Outcome AnswerRequest(const Scenario& scenario, const Request& request, const Header& header,
                      std::set<std::string>& tokens, uint64_t& serial) {
  Outcome out;
  auto it = scenario.functions.find(request.function);
  const FunctionEntry* entry = it == scenario.functions.end() ? nullptr : &it->second;
  if (entry) {
    // Copied before the early returns, so a failing call keeps its delays too.
    out.latencyMs = entry->latencyMs;
    out.replyDelayMs = entry->replyDelayMs;
    out.replyDelayMaxMs = entry->replyDelayMaxMs;
    out.waiting.code = entry->pendingCode;
    out.waiting.message = entry->pendingMessage;
    if (!entry->run) {
      out.ran = false;
      // Only a negative code is kept; an entry that refuses to run with code 0 or above reports
      // -2.
      out.answer = Error(entry->code < 0 ? entry->code : kRunFailed,
                         entry->message.empty() ? "counter call failed" : entry->message);
      return out;
    }
    // Comes before the login branch, so a scenario can make the login itself fail.
    if (entry->code < 0) {
      out.answer = Error(entry->code, entry->message);
      return out;
    }
  }
  if (request.function == kLoginFunction) {
    out.answer = Login(scenario, request, tokens, serial);
    return out;
  }
  if (!entry) {
    // The test function needs no entry: without one it succeeds with code 0 and no rows.
    if (request.function != kTestFunction) out.answer = Error(kNoSuchFunction, "no such function");
    return out;
  }
  if (entry->token == 1) {
    if (header.token.empty()) {
      out.answer = Error(kBadToken, "token missing");
      return out;
    }
    if (tokens.count(header.token) == 0) {
      out.answer = Error(kBadToken, "invalid token");
      return out;
    }
  }
  // The code is 0 or positive by now, and a positive one still comes with rows.
  out.answer.code = entry->code;
  out.answer.message = entry->message;
  for (const RowTemplate& t : entry->rows) AddRow(t, request, header, out.answer);
  for (int i = 0; i < entry->repeat; ++i) AddRow(entry->repeatRow, request, header, out.answer);
  return out;
}

}  // namespace zelk::sim
