// Tests that read local times run in Europe/Warsaw, whose clocks change
// twice a year; the zone the process had is given back afterwards.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "rodo/runtime/clock.h"

namespace rodo::test {

// A moment given by the local date and time (the zone in force, Warsaw's
// under WarsawTime).
inline Instant local(int y, int mo, int d, int h, int mi) { return *instantOf(Date::fromYmd(y, mo, d), h, mi); }

class WarsawTime {
 public:
  WarsawTime() {
    if (const char* tz = std::getenv("TZ")) before_ = tz;
    ::setenv("TZ", "Europe/Warsaw", 1);
    ::tzset();
  }
  ~WarsawTime() {
    if (before_)
      ::setenv("TZ", before_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  WarsawTime(const WarsawTime&) = delete;
  WarsawTime& operator=(const WarsawTime&) = delete;

 private:
  std::optional<std::string> before_;
};

}  // namespace rodo::test
