// The host message library's interface as its stand-in (libr9sdk.so / r9sdk.dll) provides it:
// four exports and reference-counted objects whose first member points to a function table.
// Thread-safety: an object is used by one thread at a time; reference counts are atomic, and
// different objects may be used on different threads at once.
//
//   R9Message* m = static_cast<R9Message*>(NewESBMessage(0));
//   m->vtbl->LoadFromBytes(m, data, dataLen);
//   R9Item* pack = m->vtbl->ItemByTag(m, 8);
//   int len = 0;
//   const void* bytes = pack->vtbl->RawBytes(pack, &len, 0);
//   if (GetPackVersion(bytes) == 1) { ... len bytes of a V1 front pack ... }
//   m->vtbl->Release(m);
//
// The serialised message (what LoadFromBytes reads and sim/r9sdk/message_builder.h writes);
// numbers are little-endian:
//   bytes 0..3   "R9M1"
//   bytes 4..7   item count N, unsigned
//   N items      tag (int32), integer value (int32), byte count L (uint32), the L bytes
// The message ends right after its last item. Tags are any int32, each at most once; every
// item has an integer and bytes (either may be 0 / none). Anything else is malformed:
// LoadFromBytes then returns 0 and leaves the message empty, so every tag reads as absent
// (it never keeps the content of an earlier message); on success it returns 1.
//
// GetPackVersion(pack): 1 when the bytes begin as a V1 text pack does: two count texts, each
// followed by the byte 0x01, a count text being 1 to 11 bytes: blanks, then an optional "+"
// or "-", then at least one digit ("    2" 0x01 "         1" 0x01, the zero-padded
// "00002" 0x01 "0000000001" 0x01 and the unpadded "2" 0x01 "1" 0x01 all qualify). 2 for any
// other bytes (a version-2 pack, an empty text, anything else), 0 for a null pointer. The
// test reads at most 24 bytes and stops at the first byte that does not fit, a 0x00 included.
#pragma once

#ifdef _WIN32
#define R9SDK_CALL __stdcall
#define R9SDK_API
#else
#define R9SDK_CALL
#define R9SDK_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct R9Message R9Message;
typedef struct R9Item R9Item;
typedef struct R9Packer R9Packer;
typedef struct R9Unpacker R9Unpacker;

// Every table starts with these three. QueryInterface answers any iid with the object itself
// (one more reference, result 0); a null out gives R9SDK_E_POINTER. AddRef and Release return
// the new count; the last Release frees the object.
#define R9SDK_E_POINTER ((int)0x80004003)

typedef struct R9MessageVtbl {
  int(R9SDK_CALL* QueryInterface)(R9Message* self, const void* iid, void** out);
  unsigned(R9SDK_CALL* AddRef)(R9Message* self);
  unsigned(R9SDK_CALL* Release)(R9Message* self);
  // Never null. An absent tag gives an item with value 0 and no bytes. Items belong to the
  // message (their AddRef and Release count on it) and stay valid, with their bytes, until the
  // message is loaded again or freed.
  R9Item*(R9SDK_CALL* ItemByTag)(R9Message* self, int tag);
  // Replaces the content with the serialised message in bytes; 1 = loaded, 0 = malformed
  // (the message is then empty).
  int(R9SDK_CALL* LoadFromBytes)(R9Message* self, const void* bytes, int length);
} R9MessageVtbl;
struct R9Message {
  const R9MessageVtbl* vtbl;
};

typedef struct R9ItemVtbl {
  int(R9SDK_CALL* QueryInterface)(R9Item* self, const void* iid, void** out);
  unsigned(R9SDK_CALL* AddRef)(R9Item* self);
  unsigned(R9SDK_CALL* Release)(R9Item* self);
  // index 0 is the item's value; any other index reads as absent (0, no bytes).
  int(R9SDK_CALL* IntValue)(R9Item* self, int index);
  // Never null: with no bytes, a pointer to a 0x00 byte and *length 0. The bytes are always
  // followed by a 0x00 that *length does not count. length may be null.
  const void*(R9SDK_CALL* RawBytes)(R9Item* self, int* length, int index);
} R9ItemVtbl;
struct R9Item {
  const R9ItemVtbl* vtbl;
};

// Writes one V1 text pack (one section): the header blank-padded ("%5d" 0x01 "%10d" 0x01),
// then the column names, then the values row by row, each followed by 0x01. A 0x01 inside a
// name or text is written as a blank, as the library's own error answer does.
typedef struct R9PackerVtbl {
  int(R9SDK_CALL* QueryInterface)(R9Packer* self, const void* iid, void** out);
  unsigned(R9SDK_CALL* AddRef)(R9Packer* self);
  unsigned(R9SDK_CALL* Release)(R9Packer* self);
  // Starts a new pack (a new packer has started one already).
  void(R9SDK_CALL* StartPacking)(R9Packer* self);
  // 1 = column added; 0 = refused: a null name, or values or FinishPacking came first. The
  // V1 text has no types, so type, width and scale change nothing.
  int(R9SDK_CALL* DeclareColumn)(R9Packer* self, const char* name, char type, int width, int scale);
  // The next value, row after row (a null text is an empty value); 1 = written, 0 = refused:
  // no column declared yet, or FinishPacking came first.
  int(R9SDK_CALL* PutText)(R9Packer* self, const char* text);
  int(R9SDK_CALL* PutInteger)(R9Packer* self, int value);  // in decimal
  // Ends the pack: rows = values / columns, rounded up; a short last row is filled with empty
  // values. Calling it again changes nothing.
  void(R9SDK_CALL* FinishPacking)(R9Packer* self);
  // A copy of the finished pack (null before FinishPacking), followed by a 0x00 that the
  // length does not count; free it with ReleasePackedBytes. It outlives the packer.
  void*(R9SDK_CALL* PackedBytes)(R9Packer* self);
  int(R9SDK_CALL* PackedLength)(R9Packer* self);                      // 0 before FinishPacking
  void(R9SDK_CALL* ReleasePackedBytes)(R9Packer* self, void* bytes);  // null is ignored
} R9PackerVtbl;
struct R9Packer {
  const R9PackerVtbl* vtbl;
};

// Holds a copy of the pack it was made from; it has no operations of its own.
typedef struct R9UnpackerVtbl {
  int(R9SDK_CALL* QueryInterface)(R9Unpacker* self, const void* iid, void** out);
  unsigned(R9SDK_CALL* AddRef)(R9Unpacker* self);
  unsigned(R9SDK_CALL* Release)(R9Unpacker* self);
} R9UnpackerVtbl;
struct R9Unpacker {
  const R9UnpackerVtbl* vtbl;
};

// Each returns an object with one reference (null only when memory runs out).
R9SDK_API void* R9SDK_CALL NewESBMessage(int reserved);  // an R9Message, empty
R9SDK_API int R9SDK_CALL GetPackVersion(const void* pack);
R9SDK_API void* R9SDK_CALL NewPacker(int version);  // an R9Packer for version 1, else null
R9SDK_API void* R9SDK_CALL NewUnPacker(const void* pack, int length);  // an R9Unpacker

#ifdef __cplusplus
}
#endif
