/*
 * Gathers items in a map keyed by tag, so a tag set twice is overwritten rather than duplicated,
 * and the encoder receives distinct tags. The setters return the builder for chaining, and Build
 * leaves it unchanged, so it can be extended and built again.
 */
#include "sim/r9sdk/message_builder.h"

#include <vector>

namespace zelk::r9sdk {

MessageBuilder& MessageBuilder::SetInt(int tag, int32_t value) {
  // Creates a zeroed item for a new tag, or finds the existing one.
  MessageItem& item = items_[tag];
  item.tag = tag;
  item.value = value;
  return *this;
}

MessageBuilder& MessageBuilder::SetBytes(int tag, std::string_view bytes) {
  MessageItem& item = items_[tag];
  item.tag = tag;
  item.bytes.assign(bytes.data(), bytes.size());
  return *this;
}

MessageBuilder& MessageBuilder::Remove(int tag) {
  items_.erase(tag);
  return *this;
}

std::string MessageBuilder::Build() const {
  std::vector<MessageItem> items;
  items.reserve(items_.size());
  for (const auto& entry : items_) items.push_back(entry.second);
  return EncodeMessage(items);
}

MessageBuilder RequestMessage(std::string_view frontPack, int32_t sendId) {
  MessageBuilder b;
  b.SetInt(kTagKind, kKindRequest).SetBytes(kTagFrontPack, frontPack).SetInt(kTagSendId, sendId);
  return b;
}

std::string SendRecord(int32_t sendId) {
  std::string record(kSendRecordSize, '\0');
  const auto v = static_cast<uint32_t>(sendId);
  // Lowest byte first: 4711 is 0x1267, so offsets 6 to 9 hold 67 12 00 00.
  for (size_t i = 0; i < 4; ++i)
    record[kSendRecordIdAt + i] = static_cast<char>((v >> (8 * i)) & 0xff);
  return record;
}

}  // namespace zelk::r9sdk
