// What a browser shows of a table: which records (the words searched for,
// the day-to-day filters) and in which order. A work area walks its table
// through one view; every engine answers it from indexes, never by reading
// the table into memory.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rodo::data {

// A condition on a date field, counted in days from today (the run-time
// environment's date, taken when the rows are read): the date lies within
// [today + fromDays, today + toDays], an absent end being open. `empty`
// says what the empty date does.
struct DateRange {
  enum class Empty {
    Excluded,  // the empty date fails
    Included,  // the empty date passes as well
    Only,      // only the empty date passes (the days are ignored)
  };
  std::string field;
  std::optional<int> fromDays, toDays;
  Empty empty = Empty::Excluded;

  bool operator==(const DateRange&) const = default;
};

struct View {
  // 0: record numbers; n > 0: the table's n-th sort field, record numbers
  // breaking ties. Texts sort in Polish alphabetical order.
  int order = 0;
  bool descending = false;
  // Words, separated by blanks, each of which one of the table's searched
  // text fields (tables::Table::findFields) contains: case does not matter,
  // nor do Polish diacritics ("lodz" finds "Łódź"). Blank: every record.
  std::string find;
  // Every range holds.
  std::vector<DateRange> filter;

  bool operator==(const View&) const = default;
};

}  // namespace rodo::data
