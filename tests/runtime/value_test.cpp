/*
 * Checks the value type that carries nil, logicals, numbers, texts, dates, arrays and objects,
 * together with dates and the helpers for texts and colours. Most tests are tables whose rows name
 * the case, so a failure tells which rule broke. Three comparisons are kept apart: equality, which
 * needs the same kind; emptiness; and differs(), which treats blank contents alike across kinds.
 * Static assertions fix at compile time which pointers may become a value.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <type_traits>

#include "comma_locale.h"
#include "rodo/runtime/object.h"
#include "rodo/runtime/value.h"

namespace rodo {
namespace {

// A pointer does not silently become a logical true; a text still converts.
static_assert(!std::is_constructible_v<Value, int*>);
static_assert(!std::is_constructible_v<Value, const Object*>);
// Otherwise passing the address of a value by mistake would compile.
static_assert(!std::is_convertible_v<Value*, Value>);
static_assert(std::is_convertible_v<const char*, Value>);
// A writable buffer must be taken as text just as a constant one is.
static_assert(std::is_convertible_v<char*, Value>);

TEST(Kinds, EachConstructorGivesItsKindAndEqualityFollowsIt) {
  char name[] = "Nazwa";
  const struct {
    // A null object pointer gives nil, not an object value without an object.
    Value value;
    Value::Kind kind;
  } cases[] = {
      {Value(), Value::Kind::Nil},
      {Value(false), Value::Kind::Logical},
      {Value(3), Value::Kind::Number},
      {Value(2.5), Value::Kind::Number},
      {Value("tekst"), Value::Kind::Text},
      {Value(name), Value::Kind::Text},
      {Value(Date::fromYmd(2024, 2, 29)), Value::Kind::Date},
      {Value::array({Value(1)}), Value::Kind::Array},
      {Value(ObjectPtr()), Value::Kind::Nil},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.kind(), c.kind) << c.value.kindName();
  EXPECT_EQ(Value(name).asText(), "Nazwa");
  // Whole and fractional numbers are one kind, so 3 and 3.0 are equal.
  EXPECT_EQ(Value(3), Value(3.0));
  // Equality does not convert between kinds: 1 is not true.
  EXPECT_FALSE(Value(1) == Value(true));
  EXPECT_EQ(Value(std::string("a")), Value("a"));
  const Value shared = Value::array({Value(1)});
  // An array equals itself; another array with equal elements does not equal it.
  EXPECT_EQ(shared, shared);
  EXPECT_FALSE(shared == Value::array({Value(1)}));  // arrays by identity
}

struct EmptyCase {
  const char* what;
  Value value;
  bool empty;
};

TEST(Emptiness, BlanksEmptyDateFalseAndNoValue) {
  // Only the ASCII blanks count as blank. The non-breaking space, two bytes in UTF-8, makes a text
  // non-empty. Zero is a value, while false counts as empty.
  const EmptyCase cases[] = {
      {"no value", Value(), true},
      {"empty text", Value(""), true},
      {"blanks of every kind", Value(" \t\r\n "), true},
      {"text with a letter", Value("  a "), false},
      {"non-breaking space is not a blank", Value("\xC2\xA0"), false},
      {"empty date", Value(Date()), true},
      {"a date", Value(Date::fromYmd(2024, 2, 29)), false},
      {"false", Value(false), true},
      {"true", Value(true), false},
      {"zero is a value", Value(0), false},
  };
  for (const auto& c : cases) EXPECT_EQ(isEmpty(c.value), c.empty) << c.what;
}

struct ChangeCase {
  const char* what;
  // The order matters to a reader of the table: the value kept first, then the one on screen.
  Value stored, shown;
  bool differs;
};

TEST(ChangeTest, TrailingBlanksDoNotCountEmptyDateEqualsOnlyEmptyDate) {
  const Date d = Date::fromYmd(2023, 5, 1);
  // Trailing blanks are ignored, leading ones count. No value equals a blank text, an empty date
  // and false, so showing an untouched nil in a control does not count as a change.
  const ChangeCase cases[] = {
      {"same text", Value("Kowalski"), Value("Kowalski"), false},
      {"stored with trailing blanks", Value("Kowalski   "), Value("Kowalski"), false},
      {"trailing tab and line feed", Value("Kowalski\t\n"), Value("Kowalski"), false},
      {"leading blank counts", Value(" Kowalski"), Value("Kowalski"), true},
      {"other text", Value("Kowalski"), Value("Nowak"), true},
      {"case counts", Value("kowalski"), Value("Kowalski"), true},
      {"no value and blanks", Value(), Value("  "), false},
      {"no value and a text", Value(), Value("x"), true},
      {"empty dates", Value(Date()), Value(Date()), false},
      {"empty date and a date", Value(Date()), Value(d), true},
      {"a date and the empty date", Value(d), Value(Date()), true},
      {"same dates", Value(d), Value(Date::fromYmd(2023, 5, 1)), false},
      {"no value and the empty date", Value(), Value(Date()), false},
      {"logicals", Value(true), Value(false), true},
      {"same logicals", Value(false), Value(false), false},
      {"no value and false", Value(), Value(false), false},
  };
  for (const auto& c : cases) EXPECT_EQ(differs(c.stored, c.shown), c.differs) << c.what;
}

TEST(Dates, IsoRoundTripAndImpossibleDays) {
  EXPECT_EQ(Date::fromIso("2024-02-29")->display(), "29.02.2024");
  EXPECT_EQ(Date::fromIso("1999-12-31")->iso(), "1999-12-31");
  // Besides impossible days, a month written with one digit is refused: the ISO form needs both
  // digits.
  for (const char* bad : {"2023-02-29", "2024-13-01", "2024-1-01", "", "abcd-ef-gh", "2024-02-30"})
    EXPECT_FALSE(Date::fromIso(bad).has_value()) << bad;
  // fromYmd reports an impossible day as the empty date, where fromIso gives no value.
  EXPECT_TRUE(Date::fromYmd(2023, 2, 31).isEmpty());
  EXPECT_EQ(Date().iso(), "");
  EXPECT_LT(*Date::fromIso("2023-12-31"), *Date::fromIso("2024-01-01"));
  // The empty date has no day number, so asking for one is an error and not zero.
  EXPECT_THROW(Date().days(), Error);
}

// Days and months are checked before they are narrowed to the calendar
// types (which keep them in 8 bits: month 257 would be January).
TEST(Dates, OutOfRangeOrImpossiblePartsAreNoDate) {
  struct Case {
    const char* text;  // as a date box shows it
    int year, month, day;
    bool valid;
  };
  // Each row goes through both ways of making a date, from numbers and from text, and they must
  // agree. Year 0 is refused and 9999 is accepted.
  const Case cases[] = {
      {"31.02.2024", 2024, 2, 31, false},  {"01.257.2024", 2024, 257, 1, false}, {"257.01.2024", 2024, 1, 257, false},
      {"29.02.2024", 2024, 2, 29, true},   {"29.02.2023", 2023, 2, 29, false},   {"00.01.2024", 2024, 1, 0, false},
      {"15.13.2024", 2024, 13, 15, false}, {"01.00.2024", 2024, 0, 1, false},    {"31.12.9999", 9999, 12, 31, true},
      {"01.01.0000", 0, 1, 1, false},      {"05.06.2023", 2023, 6, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Date made = Date::fromYmd(c.year, c.month, c.day);
    const std::optional<Date> read = Date::fromDisplay(c.text);
    EXPECT_EQ(!made.isEmpty(), c.valid);
    EXPECT_EQ(read.has_value(), c.valid);
    // display() pads with zeros, so it gives back exactly the text of the row; the ISO form must
    // lead to the same date too.
    if (c.valid) {
      EXPECT_EQ(made.display(), c.text);
      EXPECT_EQ(*read, made);
      EXPECT_EQ(Date::fromIso(made.iso()), made);
    }
  }
  // Cut to 8 bits, 257 and 65537 would both become 1 and pass as January.
  for (int month : {-1, 256, 257, 1 << 16, (1 << 16) + 1})
    EXPECT_TRUE(Date::fromYmd(2024, month, 1).isEmpty()) << month;
  // Cut to 8 bits, 257 would become day 1; 32 is the first number past the longest month.
  for (int day : {-1, 32, 256, 257, 288}) EXPECT_TRUE(Date::fromYmd(2024, 1, day).isEmpty()) << day;
}

TEST(Dates, DisplayTextIsReadWholeOrNotAtAll) {
  // Day and month may have one digit, and blanks around the text are dropped.
  EXPECT_EQ(Date::fromDisplay("1.1.2024"), Date::fromYmd(2024, 1, 1));
  EXPECT_EQ(Date::fromDisplay(" 05.06.2023 "), Date::fromYmd(2023, 6, 5));
  // The year needs exactly four digits, and day and month at most two, so "001" is refused
  // although its number is 1. The long runs of digits must be refused without overflowing a
  // number.
  for (const char* partial : {"", "15.03", "15.03.", "1.1.2", "15.03.202", "15..2024", ".03.2024", "15.03.20245",
                              "15.03.2024.", "a5.03.2024", "15,03,2024", "15.03.-2024", "001.01.2024",
                              // runs of digits far longer than any part
                              "2220200200000.1.2024", "1.99999999999999.2024", "1.1.999999999999999"})
    EXPECT_FALSE(Date::fromDisplay(partial).has_value()) << partial;
}

// A number is shown with a decimal point whatever the C library's locale.
struct MonthsCase {
  Date from;
  int months;
  // The empty date when the result leaves the years 1 to 9999, or when there was no date to start
  // from.
  Date expected;
};

TEST(Dates, MonthsLaterKeepTheDayOrTakeTheMonthsLastDay) {
  const auto d = [](int y, int m, int day) { return Date::fromYmd(y, m, day); };
  // The day is kept when the target month has it, otherwise the month's last day is taken: 31
  // January plus 1 gives 28 February in 2025 and 29 February in 2024. The end of a month is not
  // carried along: 30 April plus 1 is 30 May, not 31 May.
  const MonthsCase cases[] = {
      {d(2025, 1, 31), 1, d(2025, 2, 28)},
      {d(2024, 1, 31), 1, d(2024, 2, 29)},
      {d(2024, 2, 29), 1, d(2024, 3, 29)},
      {d(2024, 2, 29), 12, d(2025, 2, 28)},
      {d(2024, 2, 29), 48, d(2028, 2, 29)},
      {d(2025, 1, 15), 1, d(2025, 2, 15)},
      {d(2025, 3, 31), 1, d(2025, 4, 30)},
      {d(2025, 4, 30), 1, d(2025, 5, 30)},
      {d(2025, 12, 31), 1, d(2026, 1, 31)},
      {d(2025, 11, 30), 3, d(2026, 2, 28)},
      {d(2025, 12, 31), 2, d(2026, 2, 28)},
      {d(2025, 1, 31), 3, d(2025, 4, 30)},
      {d(2025, 3, 31), -1, d(2025, 2, 28)},
      {d(2025, 1, 10), -1, d(2024, 12, 10)},
      {d(2025, 6, 1), 0, d(2025, 6, 1)},
      {d(9999, 12, 31), 1, Date()},
      {d(1, 1, 1), -1, Date()},
      {Date(), 1, Date()},
  };
  for (const MonthsCase& c : cases) {
    SCOPED_TRACE(c.from.iso() + " + " + std::to_string(c.months));
    EXPECT_EQ(addMonths(c.from, c.months), c.expected);
  }
}

TEST(Numbers, TextHasADecimalPointUnderACommaLocale) {
  // Restores the previous locale when the test ends, also when it is skipped or stops at a failed
  // assertion.
  test::CommaDecimalLocale comma;
  if (!comma.active()) GTEST_SKIP() << test::CommaDecimalLocale::kMissing;
  char c[16];
  std::snprintf(c, sizeof c, "%g", 3.5);
  ASSERT_STREQ(c, "3,5");  // the locale is in force
  // A third shows ten significant digits, whole numbers have no decimal part, and very large or
  // small numbers take the exponent form.
  const std::pair<double, const char*> cases[] = {
      {3.5, "3.5"}, {-0.25, "-0.25"}, {1.0 / 3, "0.3333333333"}, {1e20, "1e+20"}, {2.5e-7, "2.5e-07"},
      {274, "274"}, {-12, "-12"},     {1e15, "1e+15"},
  };
  for (const auto& [number, text] : cases) EXPECT_EQ(Value(number).toText(), text) << text;
}

TEST(Texts, CharactersAreCountedNotBytes) {
  // Six letters in nine bytes: three of them take two bytes each in UTF-8.
  EXPECT_EQ(characterCount("Źródło"), 6u);
  // Blanks between words count as characters too.
  EXPECT_EQ(characterCount("zażółć gęślą jaźń"), 17u);
  EXPECT_EQ(characterCount(""), 0u);
  EXPECT_EQ(trimBlanks("  \tKowalski \r\n"), "Kowalski");
}

TEST(Colours, RgbComponentsRoundTrip) {
  const Value c = rgb(240, 173, 78);
  EXPECT_EQ(redOf(c), 240);
  EXPECT_EQ(greenOf(c), 173);
  EXPECT_EQ(blueOf(c), 78);
  // The smallest step in one component must already give another colour.
  EXPECT_FALSE(rgb(0, 0, 0) == rgb(0, 0, 1));
}

TEST(Arrays, AreSharedAndCountFromOne) {
  Value a = Value::array(3);
  // Copying the value copies a reference to the same elements, so a write through either name is
  // seen through both.
  Value alias = a;
  alias[2] = Value("x");
  EXPECT_EQ(a[2], Value("x"));
  EXPECT_TRUE(a[1].isNil());
  // Valid indexes run from 1 to 3 here; those just outside are errors and do not extend the array.
  EXPECT_THROW(a[0], Error);
  EXPECT_THROW(a[4], Error);
  EXPECT_EQ(Value::array({1, "a"}).size(), 2u);
}

TEST(Kinds, WrongKindIsAnError) {
  // The as... methods demand the exact kind and never convert; toText is the one that turns other
  // kinds into text.
  EXPECT_THROW(Value("tekst").asNumber(), Error);
  EXPECT_THROW(Value(1).asText(), Error);
  EXPECT_THROW(Value().asLogical(), Error);
  EXPECT_EQ(Value(274).toText(), "274");
  EXPECT_EQ(Value(Date::fromYmd(2024, 1, 5)).toText(), "05.01.2024");
}

}  // namespace
}  // namespace rodo
