// The objects of the host's message library as the library uses them: the message object a
// request arrives in, and the packer that writes an error answer. Both release their object
// however the scope ends.
// Thread-safety: none; an object belongs to one thread at a time (callers lock around a shared
// one).
//
//   HostMessage m(lib);
//   m.Load(data, len);
//   int kind = m.IntOf(3);
//   std::string pack = m.BytesOf(8);
#pragma once

#include <cstdint>
#include <string>

#include "pack/r9sdk.h"

namespace zelk {

class HostMessage {
 public:
  // Raises zelk::Error when the library gives no object.
  explicit HostMessage(const MessageLibrary& lib);
  ~HostMessage();
  HostMessage(const HostMessage&) = delete;
  HostMessage& operator=(const HostMessage&) = delete;

  void Load(const void* bytes, int32_t length);
  int32_t IntOf(int tag);
  // A copy of the tag's bytes; empty when it has none.
  std::string BytesOf(int tag);

 private:
  R9Message* message_;
};

class HostPacker {
 public:
  // NewPacker(version); raises zelk::Error when the library gives no packer.
  HostPacker(const MessageLibrary& lib, int version);
  ~HostPacker();
  HostPacker(const HostPacker&) = delete;
  HostPacker& operator=(const HostPacker&) = delete;

  void StartPacking();
  void DeclareColumn(const char* name, char type, int width, int scale);
  void PutText(const std::string& text);
  void PutInteger(int32_t value);
  void FinishPacking();
  // The finished pack, copied out; the packer's own bytes are released at once.
  std::string TakePackedBytes();

 private:
  R9Packer* packer_;
};

}  // namespace zelk
