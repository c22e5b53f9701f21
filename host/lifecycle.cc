#include "host/library_main.h"

namespace zelk::host {

bool OnLoad() { return true; }

void OnUnload(bool) {}

}  // namespace zelk::host
