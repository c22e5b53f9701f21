// The binary interface of the host's message library (r9sdk): its four exports and the
// reference-counted objects they hand out. Declarations only; the library is imported by name.
// Thread-safety: as the message library gives it; the library treats one object as belonging
// to one thread at a time.
//
//   R9Message* m = static_cast<R9Message*>(lib.NewESBMessage(0));
//   m->vtbl->LoadFromBytes(m, data, len);
//   R9Item* kind = m->vtbl->ItemByTag(m, 3);
//   int k = kind->vtbl->IntValue(kind, 0);
//   m->vtbl->Release(m);
#pragma once

#include "include/i_zelk_asyn.h"  // ZELK_STDCALL, the platform's calling convention

// The interface is the message library's C interface, so its types keep their C names in the
// global namespace: a call through a table then has the very type of the function it reaches.
extern "C" {

struct R9Message;
struct R9Item;
struct R9Packer;

// Every table starts with the three common operations, then the object's own, in this order.
struct R9MessageVtbl {
  int(ZELK_STDCALL* QueryInterface)(R9Message* self, const void* iid, void** out);
  unsigned(ZELK_STDCALL* AddRef)(R9Message* self);
  unsigned(ZELK_STDCALL* Release)(R9Message* self);
  // Never null: an absent tag gives an item with value 0 and no bytes; the item belongs to
  // the message and lives until its next LoadFromBytes or its release.
  R9Item*(ZELK_STDCALL* ItemByTag)(R9Message* self, int tag);
  int(ZELK_STDCALL* LoadFromBytes)(R9Message* self, const void* bytes, int length);
};
struct R9Message {
  const R9MessageVtbl* vtbl;
};

struct R9ItemVtbl {
  int(ZELK_STDCALL* QueryInterface)(R9Item* self, const void* iid, void** out);
  unsigned(ZELK_STDCALL* AddRef)(R9Item* self);
  unsigned(ZELK_STDCALL* Release)(R9Item* self);
  int(ZELK_STDCALL* IntValue)(R9Item* self, int index);
  const void*(ZELK_STDCALL* RawBytes)(R9Item* self, int* length, int index);
};
struct R9Item {
  const R9ItemVtbl* vtbl;
};

struct R9PackerVtbl {
  int(ZELK_STDCALL* QueryInterface)(R9Packer* self, const void* iid, void** out);
  unsigned(ZELK_STDCALL* AddRef)(R9Packer* self);
  unsigned(ZELK_STDCALL* Release)(R9Packer* self);
  void(ZELK_STDCALL* StartPacking)(R9Packer* self);
  int(ZELK_STDCALL* DeclareColumn)(R9Packer* self, const char* name, char type, int width,
                                   int scale);
  int(ZELK_STDCALL* PutText)(R9Packer* self, const char* text);
  int(ZELK_STDCALL* PutInteger)(R9Packer* self, int value);
  void(ZELK_STDCALL* FinishPacking)(R9Packer* self);
  void*(ZELK_STDCALL* PackedBytes)(R9Packer* self);
  int(ZELK_STDCALL* PackedLength)(R9Packer* self);
  void(ZELK_STDCALL* ReleasePackedBytes)(R9Packer* self, void* bytes);
};
struct R9Packer {
  const R9PackerVtbl* vtbl;
};

// The four exports as the library imports them by name. Only the shared library and tests
// that link the message library refer to them; everything else goes through MessageLibrary.
void* ZELK_STDCALL NewESBMessage(int reserved);
int ZELK_STDCALL GetPackVersion(const void* pack);
void* ZELK_STDCALL NewPacker(int version);
void* ZELK_STDCALL NewUnPacker(const void* pack, int length);
}

namespace zelk {

// The exports, reached through a table that start-up fills from the import.
struct MessageLibrary {
  void*(ZELK_STDCALL* NewESBMessage)(int reserved) = nullptr;
  int(ZELK_STDCALL* GetPackVersion)(const void* pack) = nullptr;  // 1 for a V1 text pack
  void*(ZELK_STDCALL* NewPacker)(int version) = nullptr;
  void*(ZELK_STDCALL* NewUnPacker)(const void* pack, int length) = nullptr;
};

// The table of the imported exports.
inline MessageLibrary ImportedMessageLibrary() {
  return MessageLibrary{&::NewESBMessage, &::GetPackVersion, &::NewPacker, &::NewUnPacker};
}

}  // namespace zelk
