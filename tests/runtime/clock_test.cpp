/*
 * Checks the conversion between instants and Warsaw local time, the displayed form of a moment,
 * and the settable current time. Expected instants are built in UTC by utc(), so the tables state
 * the offset themselves and do not lean on the functions under test. The fixture holds a
 * WarsawTime during each test and clears the set time afterwards, because a set time outlives the
 * call that set it.
 */
#include <gtest/gtest.h>

#include "rodo/runtime/clock.h"
#include "rodo/runtime/functions.h"
#include "warsaw_time.h"

namespace rodo {
namespace {

using namespace std::chrono;

// sys_days gives whole days since the epoch; hours and minutes are added as plain durations, with
// no time zone and no range check.
Instant utc(int y, int mo, int d, int h, int mi) {
  return Instant{sys_days{year{y} / mo / d}.time_since_epoch() + hours{h} + minutes{mi}};
}

class Clock : public ::testing::Test {
 protected:
  // Without this a time fixed by one test would still be in force in the next; nullopt returns to
  // the system clock.
  void TearDown() override { setNow(std::nullopt); }
  test::WarsawTime warsaw;
};

TEST_F(Clock, LocalTimesOfBothSeasonsAndTheChangesOfTheClocks) {
  struct Case {
    const char* what;
    int y, mo, d, h, mi;
    // No value where the clocks never show that local time.
    std::optional<Instant> expected;
  };
  // 14:00 is 13:00 UTC in January but 12:00 UTC in July. On 27 October 02:30 happens at 00:30 UTC
  // and again at 01:30 UTC; the earlier instant is expected.
  const Case cases[] = {
      {"winter, UTC+1", 2024, 1, 15, 14, 0, utc(2024, 1, 15, 13, 0)},
      {"summer, UTC+2", 2024, 7, 15, 14, 0, utc(2024, 7, 15, 12, 0)},
      {"just before the clocks go forward", 2024, 3, 31, 1, 59, utc(2024, 3, 31, 0, 59)},
      {"an hour the clocks skip", 2024, 3, 31, 2, 30, std::nullopt},
      {"just after they went forward", 2024, 3, 31, 3, 0, utc(2024, 3, 31, 1, 0)},
      {"an hour passed twice: the first time", 2024, 10, 27, 2, 30, utc(2024, 10, 27, 0, 30)},
      {"after they went back", 2024, 10, 27, 3, 0, utc(2024, 10, 27, 2, 0)},
      {"hour 24", 2024, 1, 15, 24, 0, std::nullopt},
      {"minute 60", 2024, 1, 15, 10, 60, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<Instant> got = instantOf(Date::fromYmd(c.y, c.mo, c.d), c.h, c.mi);
    EXPECT_EQ(got, c.expected) << c.what;
    // The way back is checked only for times that exist. The repeated 02:30 also returns
    // unchanged.
    if (got) {
      const LocalDateTime back = localOf(*got);
      EXPECT_EQ(back.date, Date::fromYmd(c.y, c.mo, c.d)) << c.what;
      EXPECT_EQ(back.hour, c.h) << c.what;
      EXPECT_EQ(back.minute, c.mi) << c.what;
    }
  }
  // An empty date gives no instant even with a valid hour.
  EXPECT_EQ(instantOf(Date(), 10, 0), std::nullopt);
}

TEST_F(Clock, SeventyTwoHoursAreElapsedHoursAcrossAChangeOfTheClocks) {
  // Found on Friday 14:00 winter time; 72 hours later the clocks show 15:00.
  const Instant found = *instantOf(Date::fromYmd(2024, 3, 29), 14, 0);
  EXPECT_EQ(displayLocal(found + hours{72}), "01.04.2024 15:00");
  // 14:00 summer time is 12:00 UTC; 72 hours later it is again 12:00 UTC, which winter time shows
  // as 13:00.
  const Instant autumn = *instantOf(Date::fromYmd(2024, 10, 25), 14, 0);
  EXPECT_EQ(displayLocal(autumn + hours{72}), "28.10.2024 13:00");
}

TEST_F(Clock, ReadsAndWritesTheDisplayedForm) {
  EXPECT_EQ(displayLocal(utc(2024, 1, 5, 8, 7)), "05.01.2024 09:07");
  struct Case {
    const char* text;
    std::optional<Instant> expected;
  };
  // Day, month and hour may lack a leading zero and extra blanks are accepted, but minutes need
  // exactly two digits. 31.03.2024 02:15 is well formed yet refused, since the clocks skip it.
  const Case cases[] = {
      {"05.01.2024 09:07", utc(2024, 1, 5, 8, 7)},
      {" 5.1.2024  9:07 ", utc(2024, 1, 5, 8, 7)},
      {"05.01.2024", std::nullopt},
      {"05.01.2024 9", std::nullopt},
      {"05.01.2024 09:7", std::nullopt},
      {"05.01.2024 09:077", std::nullopt},
      {"05.01.2024 25:00", std::nullopt},
      {"31.03.2024 02:15", std::nullopt},
      {"30.02.2024 10:00", std::nullopt},
      {"05.01.2024 0a:00", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(fromDisplayLocal(c.text), c.expected) << c.text;
}

TEST_F(Clock, TodayFollowsTheSettableNow) {
  // 23:30 UTC on 31 March is already 1 April in Warsaw.
  setNow(utc(2024, 3, 31, 23, 30));
  EXPECT_EQ(now(), utc(2024, 3, 31, 23, 30));
  EXPECT_EQ(today(), Date::fromYmd(2024, 4, 1));
  EXPECT_EQ(call("DATE"), Value(Date::fromYmd(2024, 4, 1)));
  // Replaces the instant set above: now() moves to 12 o'clock local time on the given day.
  setToday(Date::fromYmd(2024, 10, 27));
  EXPECT_EQ(today(), Date::fromYmd(2024, 10, 27));
  EXPECT_EQ(localOf(now()).hour, 12);
  setNow(std::nullopt);
  const auto system = floor<seconds>(system_clock::now());
  // The two clock readings happen one after the other, so a few seconds between them are allowed.
  EXPECT_LE(abs(now() - system), seconds{5});
}

}  // namespace
}  // namespace rodo
