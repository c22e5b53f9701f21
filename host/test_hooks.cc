// A build of the library for end-to-end tests: the clock of the asynchronous path is one the
// tests set and advance through extra exports, and the message numbers can be moved on, so
// the 30 s, 20 s, 10 s and 4 s limits and the number wrap are tested without waiting. Built
// into that build only; hosts never load it.
#include "async/clock.h"
#include "host/library_context.h"
#include "host/library_services.h"
#include "include/i_zelk_asyn.h"
#include "platform/library_hooks.h"

namespace zelk {

namespace {
ManualClock& TestClock() {
  static ManualClock clock;  // runs with the platform's clock until a test sets it
  return clock;
}
}  // namespace

namespace platform {

bool OnLibraryLoad() {
  return host::StartLibrary(host::Services{ImportedMessageLibrary(), &TestClock()});
}

void OnLibraryUnload(bool processExit) { host::StopLibrary(processExit); }

}  // namespace platform
}  // namespace zelk

// The time the asynchronous path sees, as a local date-time in days; it stands there until
// moved.
extern "C" ZELK_EXPORT void ZelkTest_SetClock(double dateTime) { zelk::TestClock().Set(dateTime); }

extern "C" ZELK_EXPORT void ZelkTest_AdvanceClock(double seconds) {
  zelk::TestClock().Advance(seconds);
}

// The next message number will be last + 1 (or 1 past the bound).
extern "C" ZELK_EXPORT void ZelkTest_SetLastMsgID(unsigned last) {
  zelk::Library().msgIds->SetLast(last);
}
