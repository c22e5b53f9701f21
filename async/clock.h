// The time the asynchronous path measures its limits with (local date-time in days, as the
// system computes): the platform's clock in the library, a clock the tests set and advance.
// Thread-safe: Now, Set and Advance may run on any thread.
//
//   ManualClock clock(EncodeDateTime(2024, 3, 1, 10, 0, 0, 0));
//   clock.Advance(31);   // seconds
//   ElapsedSeconds(start, clock.Now()) > 30
#pragma once

#include <cmath>

#include "platform/mutex.h"
#include "platform/thread_annotations.h"

namespace zelk {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Now() const = 0;
};

// The platform's local date-time.
const Clock& SystemClock();

// Stands still at the time given until set or advanced; without a time it runs with the
// platform's clock, shifted by what Advance added.
class ManualClock : public Clock {
 public:
  ManualClock() = default;
  explicit ManualClock(double at) { Set(at); }

  double Now() const override EXCLUDES(mu_);
  void Set(double at) EXCLUDES(mu_);
  void Advance(double seconds) EXCLUDES(mu_);

 private:
  mutable platform::Mutex mu_;
  bool fixed_ GUARDED_BY(mu_) = false;
  double at_ GUARDED_BY(mu_) = 0;          // the time while fixed
  double offsetDays_ GUARDED_BY(mu_) = 0;  // added to the platform's time otherwise
};

// (later - earlier) in seconds, to the millisecond: a date-time in days carries no finer
// time, and a limit of whole seconds must not turn on the rounding of the day fraction.
inline double ElapsedSeconds(double earlier, double later) {
  return std::round((later - earlier) * 24 * 3600 * 1000) / 1000;
}

}  // namespace zelk
