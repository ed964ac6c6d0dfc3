/*
 * Holds back what a sheet may grow to while it is read. SheetBudget keeps running totals of text
 * and cells, and an addition that would pass a ceiling throws; cellText compares a single size and
 * keeps no total.
 */
#include "sheet_bounds.h"

#include <cmath>

#include "rodo/runtime/text.h"
#include "rodo/runtime/value.h"

namespace rodo::exchange::detail {
namespace {

// Adds `times` × `amount` to `used`; false (and nothing added) past `limit`.
bool addWithin(std::uint64_t& used, std::uint64_t amount, std::uint64_t times, std::uint64_t limit) {
  // Dividing the room left avoids amount * times, which could overflow. With limit 100, used 40
  // and times 3, 60 / 3 = 20: an amount of 20 fills the limit exactly and 21 is refused.
  if (times != 0 && amount > (limit - used) / times) return false;
  used += amount * times;
  return true;
}

}  // namespace

void SheetBudget::text(std::uint64_t bytes, std::uint64_t times) {
  if (!addWithin(text_, bytes, times, kSheetTextLimit))
    throw Error("Arkusz w pliku " + quote(file_.string()) + " zawiera więcej niż " +
                std::to_string(kSheetTextLimit >> 20) + " MB tekstu; takiego pliku nie można wczytać.");
}

void SheetBudget::cells(std::uint64_t count, std::uint64_t times) {
  if (!addWithin(cells_, count, times, kSheetCellLimit))
    throw Error("Arkusz w pliku " + quote(file_.string()) + " ma więcej niż " + std::to_string(kSheetCellLimit) +
                " komórek; takiego pliku nie można wczytać.");
}

void SheetBudget::cellText(std::uint64_t bytes, long long row) const {
  if (bytes > kCellTextLimit)
    throw Error("Plik " + quote(file_.string()) + ": komórka w wierszu " + std::to_string(row) +
                " ma tekst dłuższy niż " + std::to_string(kCellTextLimit >> 20) +
                " MB; takiego pliku nie można wczytać.");
}

std::optional<long long> wholeIn(std::string_view text, long long low, long long high) {
  const std::optional<double> n = numberOf(text);
  // The negated range test refuses NaN too, and keeps the cast below within long long. A high
  // below low accepts nothing.
  if (!n || !(*n >= static_cast<double>(low) && *n <= static_cast<double>(high)) || std::floor(*n) != *n)
    return std::nullopt;
  return static_cast<long long>(*n);
}

}  // namespace rodo::exchange::detail
