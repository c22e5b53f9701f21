// The 1124-byte record a host passes by value to AddConnect.
// Thread-safety: a plain record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelk {

#pragma pack(push, 1)
struct TConnectInfo {
  char sBranchNo[1026];
  char sHost[34];
  int32_t iPort;
  char unused1[11], unused2[20], unused3[4], unused4[4];
  char sWtfs[11];
  char unused5[1], unused6[4], reserved[5];
};
#pragma pack(pop)

static_assert(sizeof(TConnectInfo) == 1124, "TConnectInfo is 1124 bytes");
static_assert(offsetof(TConnectInfo, sBranchNo) == 0, "branch at 0");
static_assert(offsetof(TConnectInfo, sHost) == 1026, "host at 1026");
static_assert(offsetof(TConnectInfo, iPort) == 1060, "port at 1060");
static_assert(offsetof(TConnectInfo, unused1) == 1064, "unused texts from 1064");
static_assert(offsetof(TConnectInfo, sWtfs) == 1103, "entrust mode at 1103");
static_assert(offsetof(TConnectInfo, unused5) == 1114, "unused bytes from 1114");

// A text field read only within its bytes, up to its first 0x00.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string(field, n);
}

}  // namespace zelk
