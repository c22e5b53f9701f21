/*
 * Wraps the message library's C-style objects, whose calls go through a vtbl with the object as
 * first argument, in two owning classes. Each constructor obtains its object or raises an error,
 * and each destructor releases it. Bytes handed out by the library are copied into strings, so
 * results outlive the object they came from.
 */
#include "pack/host_message.h"

#include "common/error.h"

namespace zelk {

HostMessage::HostMessage(const MessageLibrary& lib)
    : message_(lib.NewESBMessage ? static_cast<R9Message*>(lib.NewESBMessage(0)) : nullptr) {
  // Throwing here means the destructor does not run, so Release is not called on a null message_.
  if (!message_) throw Error("NewESBMessage失败");
}

HostMessage::~HostMessage() { message_->vtbl->Release(message_); }

void HostMessage::Load(const void* bytes, int32_t length) {
  message_->vtbl->LoadFromBytes(message_, bytes, length);
}

int32_t HostMessage::IntOf(int tag) {
  R9Item* item = message_->vtbl->ItemByTag(message_, tag);
  // An absent tag reads as 0, the same as a tag whose value is 0.
  return item ? item->vtbl->IntValue(item, 0) : 0;
}

std::string HostMessage::BytesOf(int tag) {
  R9Item* item = message_->vtbl->ItemByTag(message_, tag);
  if (!item) return std::string();
  // Starts at 0 so that a length left unset counts as no bytes.
  int length = 0;
  const void* bytes = item->vtbl->RawBytes(item, &length, 0);
  if (!bytes || length <= 0) return std::string();
  return std::string(static_cast<const char*>(bytes), static_cast<size_t>(length));
}

HostPacker::HostPacker(const MessageLibrary& lib, int version)
    : packer_(lib.NewPacker ? static_cast<R9Packer*>(lib.NewPacker(version)) : nullptr) {
  if (!packer_) throw Error("NewPacker失败");
}

HostPacker::~HostPacker() { packer_->vtbl->Release(packer_); }

void HostPacker::StartPacking() { packer_->vtbl->StartPacking(packer_); }

void HostPacker::DeclareColumn(const char* name, char type, int width, int scale) {
  packer_->vtbl->DeclareColumn(packer_, name, type, width, scale);
}

void HostPacker::PutText(const std::string& text) { packer_->vtbl->PutText(packer_, text.c_str()); }

void HostPacker::PutInteger(int32_t value) { packer_->vtbl->PutInteger(packer_, value); }

void HostPacker::FinishPacking() { packer_->vtbl->FinishPacking(packer_); }

std::string HostPacker::TakePackedBytes() {
  void* bytes = packer_->vtbl->PackedBytes(packer_);
  const int length = packer_->vtbl->PackedLength(packer_);
  std::string pack;
  if (bytes && length > 0)
    pack.assign(static_cast<const char*>(bytes), static_cast<size_t>(length));
  // Must follow the copy above, and also runs for a buffer with length 0, which gives an empty
  // pack.
  if (bytes) packer_->vtbl->ReleasePackedBytes(packer_, bytes);
  return pack;
}

}  // namespace zelk
