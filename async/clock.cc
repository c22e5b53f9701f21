/*
 * Supplies date-times in days, either from one shared platform clock built at first use or from a
 * ManualClock that guards its fixed time and its offset with one mutex.
 */
#include "async/clock.h"

#include "common/date_time.h"

namespace zelk {

namespace {
class PlatformClock : public Clock {
 public:
  double Now() const override { return zelk::Now(); }
};
}  // namespace

const Clock& SystemClock() {
  static const PlatformClock clock;
  return clock;
}

double ManualClock::Now() const {
  platform::MutexLock hold(&mu_);
  return fixed_ ? at_ : zelk::Now() + offsetDays_;
}

void ManualClock::Set(double at) {
  platform::MutexLock hold(&mu_);
  fixed_ = true;
  at_ = at;
}

void ManualClock::Advance(double seconds) {
  platform::MutexLock hold(&mu_);
  // Times are counted in days, so 43200 seconds become 0.5.
  const double days = seconds / (24 * 3600);
  if (fixed_)
    at_ += days;
  else
    offsetDays_ += days;
}

}  // namespace zelk
