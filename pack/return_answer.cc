#include "pack/return_answer.h"

#include <algorithm>

namespace zelk {

void ReturnAnswer(TPack& pack, int result, const std::string& errInfo, char** buffer,
                  int32_t* capacity, int32_t* length) {
  if (result != 0) {
    // Error texts come from the counter and from exceptions; a 0x01 inside one would end
    // the value early and leave the host an unreadable answer.
    std::string info = errInfo;
    std::replace(info.begin(), info.end(), '\x01', ' ');
    TPackSection& section = pack.Section(0);
    section.BeginData(2, 1);
    section.AddName("error_no");
    section.AddName("error_info");
    section.AddInt(result);
    section.AddValue(info);
  }
  *buffer = pack.Buffer();
  *capacity = pack.Capacity();
  *length = pack.Position();
}

}  // namespace zelk
