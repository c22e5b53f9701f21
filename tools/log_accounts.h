// Where the library's log texts name an account: the customer's fund account and customer
// number in the login lines, the fund account, customer number, shareholder and bank account
// fields of request and row lines, the gateway user. The tool shows every one of them masked:
// eight characters or more keep their first two and last two, five to seven their first and
// last, shorter ones none; every other character becomes "*". Passwords and tokens are never
// in the log ("***" stands there), and "***" stays as it is.
// Thread-safety: pure functions.
//
//   MaskAccounts("sFundAcco:100001,...")   // "sFundAcco:1****1,..."
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zelk::log_tool {

struct TextSpan {
  size_t begin = 0;
  size_t end = 0;
};

// The account values of a GBK log text, left to right (possibly empty spans).
std::vector<TextSpan> FindAccounts(const std::string& text);
// The same values as texts, without surrounding blanks, empty and masked ones left out.
std::vector<std::string> AccountsIn(const std::string& text);

std::string MaskAccount(const std::string& value);
std::string MaskAccounts(const std::string& text);

}  // namespace zelk::log_tool
