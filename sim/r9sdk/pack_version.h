// The version rule of the message library stand-in's GetPackVersion (stated in
// sim/r9sdk/r9sdk.h): 1 for bytes that begin as a V1 text pack, 2 for others, 0 for null.
// Thread-safety: pure function.
#pragma once

namespace zelk::r9sdk {

int PackVersion(const void* pack);

}  // namespace zelk::r9sdk
