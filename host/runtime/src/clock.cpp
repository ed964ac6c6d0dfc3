/*
 * Turns moments in whole seconds into local wall-clock time and back, and supplies the current
 * moment. A moment pinned through setNow() replaces the system clock in now(), with one mutex
 * guarding both. Text passes through the wall-clock form in either direction: fromDisplayLocal()
 * splits and checks it, then leaves ranges and clock changes to instantOf().
 */
#include "rodo/runtime/clock.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace rodo {
namespace {

std::mutex& clockMutex() {
  static std::mutex m;
  return m;
}
// Callers hold clockMutex() while they use the returned reference.
std::optional<Instant>& fixedNow() {
  static std::optional<Instant> instant;
  return instant;
}

// The local time of a moment through the C library, which reads TZ.
std::tm brokenDown(Instant instant) {
  const auto seconds = static_cast<std::time_t>(instant.time_since_epoch().count());
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

// The moment of a local time under one assumption about summer time, if the
// C library's answer really shows that local time (mktime moves a time the
// clocks skip, or one given with the wrong season, to another wall time).
std::optional<Instant> tryLocal(const Date& date, int hour, int minute, int isDst) {
  std::tm wanted{};
  wanted.tm_year = date.year() - 1900;
  wanted.tm_mon = date.month() - 1;
  wanted.tm_mday = date.day();
  wanted.tm_hour = hour;
  wanted.tm_min = minute;
  wanted.tm_isdst = isDst;
  // mktime rewrites its argument, so it works on a copy and the wanted fields stay intact for the
  // comparison below.
  std::tm probe = wanted;
  const std::time_t t = std::mktime(&probe);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  const Instant instant{std::chrono::seconds{t}};
  const std::tm back = brokenDown(instant);
  if (back.tm_year != wanted.tm_year || back.tm_mon != wanted.tm_mon || back.tm_mday != wanted.tm_mday ||
      back.tm_hour != hour || back.tm_min != minute)
    return std::nullopt;
  return instant;
}

}  // namespace

Instant now() {
  {
    std::lock_guard lock(clockMutex());
    if (fixedNow()) return *fixedNow();
  }
  // floor rounds to the earlier second even before the epoch, where a plain cast would round
  // towards zero.
  return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

void setNow(std::optional<Instant> instant) {
  std::lock_guard lock(clockMutex());
  fixedNow() = instant;
}

LocalDateTime localOf(Instant instant) {
  const std::tm local = brokenDown(instant);
  return {Date::fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday), local.tm_hour, local.tm_min};
}

// Tries both seasons. If clocks go back from 03:00 to 02:00, 02:30 happens twice and the earlier,
// summer moment wins. If they jump from 02:00 to 03:00, 02:30 fits neither reading and the result
// is empty.
std::optional<Instant> instantOf(const Date& date, int hour, int minute) {
  if (date.isEmpty() || hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
  const std::optional<Instant> summer = tryLocal(date, hour, minute, 1);
  const std::optional<Instant> winter = tryLocal(date, hour, minute, 0);
  if (summer && winter) return std::min(*summer, *winter);
  return summer ? summer : winter;
}

std::string displayLocal(Instant instant) {
  const LocalDateTime local = localOf(instant);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", local.hour, local.minute);
  return local.date.display() + " " + buf;
}

std::optional<Instant> fromDisplayLocal(std::string_view text) {
  text = trimBlanks(text);
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::optional<Date> date = Date::fromDisplay(text.substr(0, blank));
  std::string_view time = trimBlanks(text.substr(blank + 1));
  const std::size_t colon = time.find(':');
  // The hour has one or two digits and the minute exactly two: "7:05" has its colon at 1 and size
  // 4, while "7:5" is refused. Such short parts cannot overflow.
  if (!date || colon == std::string_view::npos || colon == 0 || colon > 2 || time.size() != colon + 3)
    return std::nullopt;
  int parts[2] = {0, 0};
  const std::string_view pieces[2] = {time.substr(0, colon), time.substr(colon + 1)};
  for (int p = 0; p < 2; ++p)
    for (char c : pieces[p]) {
      if (c < '0' || c > '9') return std::nullopt;
      parts[p] = parts[p] * 10 + (c - '0');
    }
  return instantOf(*date, parts[0], parts[1]);
}

}  // namespace rodo
