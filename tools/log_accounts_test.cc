/*
 * Checks which parts of a log line count as accounts, how much of each stays readable, and that
 * the text around them is unchanged. Whole lines go through MaskAccounts, single values through
 * MaskAccount, and lists of names through AccountsIn. A last test covers how ShownLine writes
 * control characters.
 */
#include "tools/log_accounts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/log_printer.h"

namespace zelk::log_tool {
namespace {

// The lines also hold what must stay: "***" for passwords, the time after "|" in a login marker,
// the security code 600801 under code 719, and a result count. "  1001  " keeps its blanks and
// loses all four digits, and markers without a value stay as they are.
TEST(LogAccountsTest, MasksEveryPlaceTheLogNamesAnAccount) {
  struct Case {
    const char* line;
    const char* shown;
  } cases[] = {
      {"登录柜台功能号：610301  Fix_SetString-FID_KHH(605):100001,Fix_SetString-FID_JYMM(598):***",
       "登录柜台功能号：610301  Fix_SetString-FID_KHH(605):1****1,Fix_SetString-FID_JYMM(598):***"},
      {"登录柜台功能号：610301  "
       "Fix_SetString-FID_ZJZH(716):12345678,Fix_SetString-FID_JYMM(598):***",
       "登录柜台功能号：610301  "
       "Fix_SetString-FID_ZJZH(716):12****78,Fix_SetString-FID_JYMM(598):***"},
      {"取到的令牌(sFundAcco100001)为:***", "取到的令牌(sFundAcco1****1)为:***"},
      {"取到柜台返回的客户号(sFundAcco100001)为：8800001",
       "取到柜台返回的客户号(sFundAcco1****1)为：8*****1"},
      {"登录失败-FID_KHH:100001,FID_JYMM:***,申请会话失败",
       "登录失败-FID_KHH:1****1,FID_JYMM:***,申请会话失败"},
      {"SendID[7]sFundAcco:100001,slKhhToKen.Values[sFundAcco]:100001|09:00:00",
       "SendID[7]sFundAcco:1****1,slKhhToKen.Values[sFundAcco]:1****1|09:00:00"},
      {"SendID[7]sFundAcco:100001,slKhhToKen.Values[sFundAcco]:***",
       "SendID[7]sFundAcco:1****1,slKhhToKen.Values[sFundAcco]:***"},
      {"[302]_410411 :|FID_KHH(605_3):8800001|FID_JYMM(598_4):***|FID_GDH(8501_3):A100000001|"
       "FID_ZQDM(719_3):600801",
       "[302]_410411 :|FID_KHH(605_3):8*****1|FID_JYMM(598_4):***|FID_GDH(8501_3):A1******01|"
       "FID_ZQDM(719_3):600801"},
      {"MsgID[5][401]_410510 :|FID_YHZH(9001):6222020200112233|FID_ZJZH(716):  1001  |x",
       "MsgID[5][401]_410510 :|FID_YHZH(9001):62************33|FID_ZJZH(716):  ****  |x"},
      {"连接柜台,Fix_Connect:127.0.0.1@9100/tcp,sConnUser:gwuser01,sConnPwd:***",
       "连接柜台,Fix_Connect:127.0.0.1@9100/tcp,sConnUser:gw****01,sConnPwd:***"},
      {"资金账户:100001,上次登录失败,请稍后再登录", "资金账户:1****1,上次登录失败,请稍后再登录"},
      {"[403]_410503,返回结果数:20", "[403]_410503,返回结果数:20"},
      {"sFundAcco:,sConnUser:", "sFundAcco:,sConnUser:"},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskAccounts(c.line), c.shown) << c.line;
}

// The lengths sit on both sides of the limits: 4 and 5, then 7 and 8. The Chinese value has six
// characters and so keeps one at each end; counted in bytes it would keep more.
TEST(LogAccountsTest, KeepsFewerCharactersOfShorterAccountsAndCountsGbkCharacters) {
  EXPECT_EQ(MaskAccount("1234"), "****");
  EXPECT_EQ(MaskAccount("12345"), "1***5");
  EXPECT_EQ(MaskAccount("1234567"), "1*****7");
  EXPECT_EQ(MaskAccount("12345678"), "12****78");
  EXPECT_EQ(MaskAccount("张三丰账户号"), "张****号");
  EXPECT_EQ(MaskAccount("***"), "***");
  EXPECT_EQ(MaskAccount(""), "");
}

// The scan takes 0x81 0x46 as one character and goes on at "I", so the marker is never compared at
// the "F".
TEST(LogAccountsTest, AnAsciiMarkerInsideAGbkCharacterIsNoMarker) {
  // 0x46 ('F') is also a GBK trail byte: "\x81\x46ID_KHH:" holds no "FID_KHH:".
  const std::string line = "\x81\x46ID_KHH:100001";
  EXPECT_EQ(MaskAccounts(line), line);
}

TEST(LogAccountsTest, NamesTheAccountsOfALine) {
  EXPECT_EQ(AccountsIn("SendID[7]sFundAcco:100001,slKhhToKen.Values[sFundAcco]:***"),
            (std::vector<std::string>{"100001"}));
  // The first value loses its surrounding blanks; the second field is empty and is left out.
  EXPECT_EQ(AccountsIn("|FID_KHH(605_3): 8800001 |FID_GDH(8501):|"),
            (std::vector<std::string>{"8800001"}));
}

// A tab passes through, while ESC and DEL become \x and two upper-case hex digits.
TEST(LogAccountsTest, ShowsControlCharactersAsEscapes) {
  EXPECT_EQ(ShownLine("a\x1b[31mb\tc\x7f"), "a\\x1B[31mb\tc\\x7F");
}

}  // namespace
}  // namespace zelk::log_tool
