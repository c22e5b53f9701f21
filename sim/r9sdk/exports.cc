// The four exports of the message library stand-in, and its unpacker, which nothing calls.
#include <atomic>
#include <new>
#include <string>

#include "sim/r9sdk/objects.h"
#include "sim/r9sdk/pack_version.h"
#include "sim/r9sdk/r9sdk.h"
#include "sim/r9sdk/ref_counted.h"

namespace zelk::r9sdk {
namespace {

constexpr int kV1 = 1;

struct Unpacker : R9Unpacker {
  Unpacker(const void* pack, int length);
  std::atomic<unsigned> refs{1};
  std::string pack;
};

using UnpackerCommon = RefCounted<Unpacker, R9Unpacker>;
// The entries are positional, so their order must follow R9UnpackerVtbl.
const R9UnpackerVtbl kUnpackerTable = {UnpackerCommon::QueryInterface, UnpackerCommon::AddRef,
                                       UnpackerCommon::Release};

// The length is tested before the cast to size_t, where -1 would become a huge size; a null
// pointer or a length of 0 or less gives an empty copy.
Unpacker::Unpacker(const void* p, int length)
    : R9Unpacker{&kUnpackerTable},
      pack(p && length > 0 ? std::string(static_cast<const char*>(p), static_cast<size_t>(length))
                           : std::string()) {}

}  // namespace

R9Unpacker* CreateUnpacker(const void* pack, int length) {
  // The constructor copies the pack, which can run out of memory after the object itself was
  // allocated. A nothrow new would not cover that, so the exception is caught here and becomes
  // null for the C interface.
  try {
    return new Unpacker(pack, length);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace zelk::r9sdk

void* R9SDK_CALL NewESBMessage(int) { return zelk::r9sdk::CreateMessage(); }

int R9SDK_CALL GetPackVersion(const void* pack) { return zelk::r9sdk::PackVersion(pack); }

void* R9SDK_CALL NewPacker(int version) {
  // The pointer turns into void* as an R9Packer*, the type callers cast it back to.
  return version == zelk::r9sdk::kV1 ? zelk::r9sdk::CreatePacker() : nullptr;
}

void* R9SDK_CALL NewUnPacker(const void* pack, int length) {
  return zelk::r9sdk::CreateUnpacker(pack, length);
}
