/*
 * Converts between a list of items and one flat byte string. The encoder writes items in the order
 * given, while the decoder checks each size against what remains before reading, then sorts by tag
 * and refuses duplicates. Any failed check ends in the same place, where the output list is
 * emptied.
 */
#include "sim/r9sdk/message_format.h"

#include <algorithm>
#include <cstring>

namespace zelk::r9sdk {
namespace {

constexpr size_t kHeaderSize = sizeof kMessageMagic + 4;
constexpr size_t kItemHeadSize = 12;

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

uint32_t GetU32(const unsigned char* p) {
  // Built from single bytes, so neither the alignment of p nor the byte order of the machine
  // matters.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

std::string EncodeMessage(const std::vector<MessageItem>& items) {
  std::string out(kMessageMagic, sizeof kMessageMagic);
  PutU32(out, static_cast<uint32_t>(items.size()));
  for (const MessageItem& item : items) {
    PutU32(out, static_cast<uint32_t>(item.tag));
    PutU32(out, static_cast<uint32_t>(item.value));
    PutU32(out, static_cast<uint32_t>(item.bytes.size()));
    out += item.bytes;
  }
  return out;
}

bool DecodeMessage(const void* bytes, int length, std::vector<MessageItem>& items) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  const size_t size = length > 0 && p ? static_cast<size_t>(length) : 0;
  size_t count = 0;
  bool ok = size >= kHeaderSize && std::memcmp(p, kMessageMagic, sizeof kMessageMagic) == 0;
  if (ok) {
    // A 48-byte message can hold at most (48 - 8) / 12 = 3 items, so a larger count is refused at
    // once.
    count = GetU32(p + sizeof kMessageMagic);
    // Checked before anything is sized by it: every item takes at least its head.
    ok = count <= (size - kHeaderSize) / kItemHeadSize;
  }
  // Leftover items from an earlier message are dropped; the others are overwritten in place, which
  // lets their strings keep their memory.
  if (ok && items.size() > count) items.resize(count);
  size_t pos = kHeaderSize;
  for (size_t i = 0; ok && i < count; ++i) {
    // pos does not pass size here, so the subtraction cannot wrap.
    if (size - pos < kItemHeadSize) {
      ok = false;
      break;
    }
    const uint32_t tag = GetU32(p + pos);
    const uint32_t value = GetU32(p + pos + 4);
    const size_t n = GetU32(p + pos + 8);
    pos += kItemHeadSize;
    // Compared with the remainder rather than as pos + n, a sum that could overflow where size_t
    // has 32 bits.
    if (n > size - pos) {
      ok = false;
      break;
    }
    if (i == items.size()) items.emplace_back();
    MessageItem& item = items[i];
    item.tag = static_cast<int32_t>(tag);
    item.value = static_cast<int32_t>(value);
    item.bytes.assign(reinterpret_cast<const char*>(p + pos), n);
    pos += n;
  }
  // Bytes after the last item make the message malformed.
  ok = ok && pos == size;
  if (ok) {
    // Sorting puts equal tags side by side, so comparing neighbours finds every duplicate; the
    // message's binary search relies on this order as well.
    std::sort(items.begin(), items.end(),
              [](const MessageItem& a, const MessageItem& b) { return a.tag < b.tag; });
    ok = std::adjacent_find(items.begin(), items.end(), [](const auto& a, const auto& b) {
           return a.tag == b.tag;
         }) == items.end();
  }
  if (!ok) items.clear();
  return ok;
}

}  // namespace zelk::r9sdk
