// The three operations that start every function table of the message library stand-in, for
// an object type that derives from its C interface struct and has an atomic `refs` member.
// Thread-safety: the count is atomic; the last Release frees the object.
//
//   struct Packer : R9Packer { std::atomic<unsigned> refs{1}; ... };
//   using Common = RefCounted<Packer, R9Packer>;
//   const R9PackerVtbl kTable = {Common::QueryInterface, Common::AddRef, Common::Release, ...};
#pragma once

#include "sim/r9sdk/r9sdk.h"

namespace zelk::r9sdk {

template <typename Object, typename Interface>
struct RefCounted {
  static int R9SDK_CALL QueryInterface(Interface* self, const void*, void** out) {
    if (!out) return R9SDK_E_POINTER;
    AddRef(self);
    *out = self;
    return 0;
  }
  static unsigned R9SDK_CALL AddRef(Interface* self) { return ++static_cast<Object*>(self)->refs; }
  static unsigned R9SDK_CALL Release(Interface* self) {
    Object* object = static_cast<Object*>(self);
    const unsigned left = --object->refs;
    // The interface hands its callers a raw pointer; the count is what owns the object.
    if (left == 0) delete object;
    return left;
  }
};

}  // namespace zelk::r9sdk
