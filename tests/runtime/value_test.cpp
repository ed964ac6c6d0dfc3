#include <gtest/gtest.h>

#include "rodo/runtime/value.h"

namespace rodo {
namespace {

struct EmptyCase {
  const char* what;
  Value value;
  bool empty;
};

TEST(Emptiness, BlanksEmptyDateFalseAndNoValue) {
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
  Value stored, shown;
  bool differs;
};

TEST(ChangeTest, TrailingBlanksDoNotCountEmptyDateEqualsOnlyEmptyDate) {
  const Date d = Date::fromYmd(2023, 5, 1);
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
  for (const char* bad : {"2023-02-29", "2024-13-01", "2024-1-01", "", "abcd-ef-gh", "2024-02-30"})
    EXPECT_FALSE(Date::fromIso(bad).has_value()) << bad;
  EXPECT_TRUE(Date::fromYmd(2023, 2, 31).isEmpty());
  EXPECT_EQ(Date().iso(), "");
  EXPECT_LT(*Date::fromIso("2023-12-31"), *Date::fromIso("2024-01-01"));
  EXPECT_THROW(Date().days(), Error);
}

TEST(Texts, CharactersAreCountedNotBytes) {
  EXPECT_EQ(characterCount("Źródło"), 6u);
  EXPECT_EQ(characterCount("zażółć gęślą jaźń"), 17u);
  EXPECT_EQ(characterCount(""), 0u);
  EXPECT_EQ(trimBlanks("  \tKowalski \r\n"), "Kowalski");
}

TEST(Colours, RgbComponentsRoundTrip) {
  const Value c = rgb(240, 173, 78);
  EXPECT_EQ(redOf(c), 240);
  EXPECT_EQ(greenOf(c), 173);
  EXPECT_EQ(blueOf(c), 78);
  EXPECT_FALSE(rgb(0, 0, 0) == rgb(0, 0, 1));
}

TEST(Arrays, AreSharedAndCountFromOne) {
  Value a = Value::array(3);
  Value alias = a;
  alias[2] = Value("x");
  EXPECT_EQ(a[2], Value("x"));
  EXPECT_TRUE(a[1].isNil());
  EXPECT_THROW(a[0], Error);
  EXPECT_THROW(a[4], Error);
  EXPECT_EQ(Value::array({1, "a"}).size(), 2u);
}

TEST(Kinds, WrongKindIsAnError) {
  EXPECT_THROW(Value("tekst").asNumber(), Error);
  EXPECT_THROW(Value(1).asText(), Error);
  EXPECT_THROW(Value().asLogical(), Error);
  EXPECT_EQ(Value(274).toText(), "274");
  EXPECT_EQ(Value(Date::fromYmd(2024, 1, 5)).toText(), "05.01.2024");
}

}  // namespace
}  // namespace rodo
