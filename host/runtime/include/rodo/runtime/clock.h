// The run-time environment's clock: the moment now, in UTC and whole
// seconds, and the local calendar of the process's time zone (TZ) that
// users read it in. Tests set the moment; today() follows it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "rodo/runtime/value.h"

namespace rodo {

// A moment: seconds since 1970-01-01 00:00 UTC. Stored as such; the hours
// between two moments are real elapsed hours, whatever the clocks on the
// wall did meanwhile.
using Instant = std::chrono::sys_seconds;

// Now; setNow fixes it (a test's "now"), nullopt returns to the system clock.
Instant now();
void setNow(std::optional<Instant> instant);

// A date and a time of day as the wall clock of the local time zone shows it.
struct LocalDateTime {
  Date date;
  int hour = 0;
  int minute = 0;
};

// The local date and time of a moment (its seconds dropped).
LocalDateTime localOf(Instant instant);
// The moment a local date and time names: nothing for an empty date, a time
// out of range or one the clocks skip when they go forward (02:30 on the
// last Sunday of March in Warsaw); of the two moments an hour passed twice
// when they go back names, the first (still summer time).
std::optional<Instant> instantOf(const Date& date, int hour, int minute);

// "DD.MM.RRRR GG:MM" in local time.
std::string displayLocal(Instant instant);
// Reads "DD.MM.RRRR GG:MM" (blanks around, a day, month or hour of one
// digit); nothing for anything else or a local time that does not exist.
std::optional<Instant> fromDisplayLocal(std::string_view text);

}  // namespace rodo
