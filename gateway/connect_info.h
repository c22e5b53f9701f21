// The 1124-byte record a host passes by value to AddConnect, as the public header declares
// it; its texts are read with FieldText (common/byte_text.h).
// Thread-safety: a plain record.
#pragma once

#include "common/byte_text.h"
#include "include/i_zelk_asyn.h"

namespace zelk {

using ::TConnectInfo;

}  // namespace zelk
