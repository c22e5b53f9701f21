// The serialised form of a host message of the message library stand-in (its layout is
// described in sim/r9sdk/r9sdk.h), written by the builder and read by the stand-in.
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelk::r9sdk {

inline constexpr char kMessageMagic[4] = {'R', '9', 'M', '1'};

struct MessageItem {
  int32_t tag = 0;
  int32_t value = 0;
  std::string bytes;
};

// items in any order, tags distinct.
std::string EncodeMessage(const std::vector<MessageItem>& items);

// Reads a serialised message into items, sorted by tag; false for malformed bytes (items then
// empty). Reuses the capacity items already has.
bool DecodeMessage(const void* bytes, int length, std::vector<MessageItem>& items);

}  // namespace zelk::r9sdk
