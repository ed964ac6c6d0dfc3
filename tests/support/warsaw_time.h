// Tests that read local times run in Europe/Warsaw, whose clocks change
// twice a year; the zone the process had is given back afterwards.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace rodo::test {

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
