// Builds the serialised host messages that the message library stand-in reads (the format is
// in sim/r9sdk/r9sdk.h): for hosts such as zelk-host and for tests, never for the library.
// Thread-safety: a builder is a plain value; the functions keep no state.
//
//   std::string message = zelk::r9sdk::RequestMessage(frontPack, 4711).Build();
//   UnAsynEntryEx(conn, 302, message.data(), static_cast<int>(message.size()), &err, 0, 0);
//
//   // the sender number in the tag-45 record instead, and a message kind that is dropped:
//   RequestMessage(frontPack, 0).SetBytes(kTagSendRecord, SendRecord(4711));
//   RequestMessage(frontPack, 9).SetInt(kTagKind, kKindAnswer);
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "sim/r9sdk/message_format.h"

namespace zelk::r9sdk {

// The tags a host request carries.
inline constexpr int kTagKind = 3;         // integer: the message kind
inline constexpr int kTagFrontPack = 8;    // bytes: the V1 front pack
inline constexpr int kTagSendId = 12;      // integer: the sender's message number
inline constexpr int kTagSendRecord = 45;  // bytes: a record, sender number at kSendRecordIdAt
inline constexpr int kKindRequest = 0;
inline constexpr int kKindAnswer = 1;  // kinds 1 and 3 are dropped by the library
inline constexpr size_t kSendRecordIdAt = 6;
inline constexpr size_t kSendRecordSize = 10;

class MessageBuilder {
 public:
  // Each keeps the other half of the item (a tag set by SetInt has no bytes until SetBytes).
  MessageBuilder& SetInt(int tag, int32_t value);
  MessageBuilder& SetBytes(int tag, std::string_view bytes);
  MessageBuilder& Remove(int tag);
  // The serialised message, items in tag order.
  std::string Build() const;

 private:
  std::map<int32_t, MessageItem> items_;
};

// A request as hosts send it: kind 0 (tag 3), the front pack (tag 8), sendId (tag 12).
MessageBuilder RequestMessage(std::string_view frontPack, int32_t sendId);

// A tag-45 record of kSendRecordSize bytes: zeros with sendId, little-endian, at
// kSendRecordIdAt.
std::string SendRecord(int32_t sendId);

}  // namespace zelk::r9sdk
