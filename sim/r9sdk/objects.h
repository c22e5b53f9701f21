// The objects behind the exports of the message library stand-in: message (with its items),
// packer and unpacker, each handed out with one reference.
// Thread-safety: see sim/r9sdk/r9sdk.h; the functions may run on any thread.
#pragma once

#include "sim/r9sdk/r9sdk.h"

namespace zelk::r9sdk {

// Each returns null when memory runs out.
R9Message* CreateMessage();
R9Packer* CreatePacker();
R9Unpacker* CreateUnpacker(const void* pack, int length);

}  // namespace zelk::r9sdk
