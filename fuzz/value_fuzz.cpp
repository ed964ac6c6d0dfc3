// Value and date conversion: texts read as dates (ISO and as a date box
// shows them) and as numbers, and the texts written back from what was read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "rodo/runtime/value.h"

namespace {

using rodo::Date;
using rodo::Value;
using rodo::fuzz::require;

// The two readings are tried independently, so a text may pass through both, one or neither. An
// ISO date must be written back exactly as it was read; a date box text need only keep its day, as
// its spelling is not compared.
void dates(std::string_view text) {
  if (const auto d = Date::fromIso(text)) {
    require(!d->isEmpty(), "data ISO nie jest pusta", text);
    require(d->iso() == text, "data ISO zapisana tak samo", text);
    require(Date::fromDisplay(d->display()) == *d, "data pokazana wraca ta sama", text);
    require(Date::fromYmd(d->year(), d->month(), d->day()) == *d, "rok, miesiąc, dzień", text);
  }
  if (const auto d = Date::fromDisplay(text)) {
    require(!d->isEmpty(), "data z pola nie jest pusta", text);
    require(Date::fromIso(d->iso()) == *d, "data z pola wraca przez ISO", text);
    require(Value(*d).toText() == d->display(), "tekst wartości daty", text);
  }
}

// Seventeen significant digits tell any two doubles apart, so the number must come back equal, not
// just close. Infinity and NaN are left out; NaN would not even equal itself.
void numbers(std::string_view text) {
  if (const auto n = rodo::numberOf(text)) {
    if (!std::isfinite(*n)) return;
    const std::string written = rodo::numberText(*n, 17);
    const auto back = rodo::numberOf(written);
    require(back && *back == *n, "liczba zapisana 17 cyframi wraca ta sama", text);
  }
}

// Blanks count as no content: a text is empty exactly when trimming leaves nothing, and "Anna"
// with blanks after it does not differ from "Anna".
void texts(std::string_view text) {
  require(rodo::characterCount(text) <= text.size(), "znaków nie więcej niż bajtów", text);
  const std::string_view trimmed = rodo::trimBlanks(text);
  require(trimmed.size() <= text.size(), "obcięty tekst", text);
  require(rodo::isEmpty(Value(std::string(text))) == trimmed.empty(), "pusty tekst to same odstępy", text);
  require(!rodo::differs(Value(std::string(text)), Value(std::string(rodo::trimTrailingBlanks(text)))),
          "odstępy na końcu nie są zmianą", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  dates(text);
  numbers(text);
  texts(text);
  // The first bytes as a day number and as a double, written and read back.
  if (size >= 8) {
    // Days of the years 1 to 9999, the dates the registers hold.
    static const std::int32_t first = Date::fromYmd(1, 1, 1).days(), last = Date::fromYmd(9999, 12, 31).days();
    // Copied with memcpy, as the input need not be aligned. Being unsigned, the remainder is never
    // negative: 0 gives the first day, last - first the last one, and the next number starts again
    // at the first.
    std::uint32_t raw = 0;
    std::memcpy(&raw, data, sizeof raw);
    const Date d =
        Date::fromDays(first + static_cast<std::int32_t>(raw % static_cast<std::uint32_t>(last - first + 1)));
    require(Date::fromIso(d.iso()) == d, "dzień z numeru wraca przez ISO", d.iso());
    require(Date::fromDisplay(d.display()) == d, "dzień z numeru wraca przez pole daty", d.display());
    // Takes all eight bytes, the four of the day number among them. Any bit pattern can turn up,
    // so infinities and NaN are passed over.
    double number = 0;
    std::memcpy(&number, data, sizeof number);
    if (std::isfinite(number)) {
      const auto back = rodo::numberOf(rodo::numberText(number, 17));
      require(back && *back == number, "dowolna liczba wraca ta sama", rodo::numberText(number, 17));
    }
  }
  return 0;
}
