// ReturnAnswer: the last step of a synchronous request, turning a failure into the
// "error_no"/"error_info" answer and handing the pack's buffer back to the host.
// Thread-safety: none; the pack belongs to the calling thread.
#pragma once

#include <cstdint>
#include <string>

#include "pack/pack.h"

namespace zelk {

// result != 0 rewrites the pack from its start as a one-row error answer; result 0 leaves
// the answer as written. Either way the pack's Buffer, Capacity and Position come back.
void ReturnAnswer(TPack& pack, int result, const std::string& errInfo, char** buffer,
                  int32_t* capacity, int32_t* length);

}  // namespace zelk
