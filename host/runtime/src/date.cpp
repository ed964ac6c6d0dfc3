/*
 * Builds, parses, prints and shifts calendar dates stored as an optional count of days. Calendar
 * parts are worked out from that count by chrono on each request, not kept. The text parsers and
 * addMonths() go through fromYmd(), which answers an empty date for an impossible day; the parsers
 * turn that into no result.
 */
#include <chrono>
#include <cstdio>

#include "rodo/runtime/value.h"

namespace rodo {
namespace {

// Day 0 is 1970-01-01, so 59 gives 1970-03-01.
std::chrono::year_month_day ymdOf(int32_t days) {
  return std::chrono::year_month_day{std::chrono::sys_days{std::chrono::days{days}}};
}

}  // namespace

// Takes the count as it is, without the year range that fromYmd() enforces.
Date Date::fromDays(int32_t days) {
  Date d;
  d.days_ = days;
  return d;
}

Date Date::fromYmd(int year, int month, int day) {
  // chrono keeps a month and a day in 8 bits: month 257 would become January,
  // so the parts are checked before they are narrowed.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return {};
  const std::chrono::year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                        std::chrono::day{static_cast<unsigned>(day)}};
  // Catches days that pass the range check but are missing from the month, such as 30 February.
  if (!ymd.ok()) return {};
  return fromDays(static_cast<int32_t>(std::chrono::sys_days{ymd}.time_since_epoch().count()));
}

std::optional<Date> Date::fromIso(std::string_view text) {
  // The fixed length and dash positions make the indexing below valid; "2024-3-05" is refused, and
  // so are surrounding blanks.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p) {
    for (std::size_t i = starts[p]; i < starts[p] + lengths[p]; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      parts[p] = parts[p] * 10 + (text[i] - '0');
    }
  }
  Date d = fromYmd(parts[0], parts[1], parts[2]);
  if (d.isEmpty()) return std::nullopt;
  return d;
}

std::optional<Date> Date::fromDisplay(std::string_view text) {
  text = trimBlanks(text);
  int parts[3] = {0, 0, 0};
  // In the order day, month, year: "5.3.2024" is accepted, "5.3.24" is not.
  const std::size_t longest[3] = {2, 2, 4}, shortest[3] = {1, 1, 4};
  for (int p = 0; p < 3; ++p) {
    std::size_t n = 0;
    // Digits past a part's longest are counted, not added: a long run of
    // them would overflow the part before the length check refuses it.
    for (; n < text.size() && text[n] >= '0' && text[n] <= '9'; ++n)
      if (n < longest[p]) parts[p] = parts[p] * 10 + (text[n] - '0');
    if (n < shortest[p] || n > longest[p]) return std::nullopt;
    text.remove_prefix(n);
    if (p < 2) {
      if (text.empty() || text.front() != '.') return std::nullopt;
      text.remove_prefix(1);
    }
  }
  if (!text.empty()) return std::nullopt;
  Date d = fromYmd(parts[2], parts[1], parts[0]);
  if (d.isEmpty()) return std::nullopt;
  return d;
}

// An empty date throws here, and so do year(), month() and day(). The formatting methods therefore
// test for it first and answer an empty text.
int32_t Date::days() const {
  if (!days_) throw Error("Pusta data nie ma numeru dnia");
  return *days_;
}

int Date::year() const { return static_cast<int>(ymdOf(days()).year()); }
int Date::month() const { return static_cast<int>(static_cast<unsigned>(ymdOf(days()).month())); }
int Date::day() const { return static_cast<int>(static_cast<unsigned>(ymdOf(days()).day())); }

std::string Date::iso() const {
  if (isEmpty()) return {};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year(), month(), day());
  return buf;
}

std::string Date::display() const {
  if (isEmpty()) return {};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", day(), month(), year());
  return buf;
}

Date addMonths(const Date& date, int months) {
  if (date.isEmpty()) return {};
  // Months are counted from year 0 in a wider type, so a large shift cannot overflow. January 2024
  // plus 1 gives 24289, which splits into year 2024 and remainder 1, February.
  const long long index = static_cast<long long>(date.year()) * 12 + (date.month() - 1) + months;
  // Index 12 is January of year 1 and 120000 would be January 10000; results outside that span
  // become an empty date.
  if (index < 12 || index >= 10000LL * 12) return {};
  const int year = static_cast<int>(index / 12), month = static_cast<int>(index % 12) + 1;
  const std::chrono::year_month_day_last last{
      std::chrono::year{year}, std::chrono::month_day_last{std::chrono::month{static_cast<unsigned>(month)}}};
  const int lastDay = static_cast<int>(static_cast<unsigned>(last.day()));
  // A day past the month's end moves back to its last day: 31.01.2024 plus one month is
  // 29.02.2024. Subtracting the month again gives 29.01.2024, not the starting date.
  return Date::fromYmd(year, month, date.day() < lastDay ? date.day() : lastDay);
}

}  // namespace rodo
