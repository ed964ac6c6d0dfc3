/*
 * Checks the table of functions called by name, the evaluation of a text as a call, the settable
 * date and the lock around classes. Announced functions stay in the table after a test ends, so
 * the tests withdraw what they announce.
 */
#include <gtest/gtest.h>

#include <thread>

#include "rodo/runtime/functions.h"
#include "rodo/runtime/object.h"

namespace rodo {
namespace {

TEST(Functions, AnnounceCallWithdrawWithoutRegardToCase) {
  announce("Dodaj", [](Args a) { return Value(a[0].asNumber() + a[1].asNumber()); });
  EXPECT_TRUE(isAnnounced("DODAJ"));
  EXPECT_EQ(call("dodaj", 2, 3), Value(5));
  withdraw("DoDaJ");
  EXPECT_FALSE(isAnnounced("Dodaj"));
  try {
    call("Dodaj", 1, 1);
    FAIL();
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("Dodaj"), std::string::npos);
  }
  // Withdrawing a name that was not announced must pass without an error.
  withdraw("nigdy-nie-było");
}

TEST(Functions, EvaluateCallsOnlyNameParentheses) {
  announce("ParametryWydruku", [](Args) { return Value("parametry"); });
  EXPECT_EQ(evaluate("ParametryWydruku()"), Value("parametry"));
  EXPECT_EQ(evaluate("  parametrywydruku() "), Value("parametry"));
  // An argument, a missing name, a blank inside the name, a second call or a leading digit each
  // make the text invalid.
  for (const char* bad : {"ParametryWydruku", "ParametryWydruku(1)", "()", "Parametry Wydruku()",
                          "ParametryWydruku();system()", "1abc()"})
    EXPECT_THROW(evaluate(bad), Error) << bad;
  EXPECT_THROW(evaluate("BrakFunkcji()"), Error);
  withdraw("ParametryWydruku");
}

TEST(Functions, TodayIsSettable) {
  setToday(Date::fromYmd(2020, 2, 29));
  EXPECT_EQ(today(), Date::fromYmd(2020, 2, 29));
  EXPECT_EQ(call("Date"), Value(Date::fromYmd(2020, 2, 29)));
  setToday(std::nullopt);
  EXPECT_FALSE(today().isEmpty());
  // The date fixed above lies in 2020, so a later year shows that it is no longer in force.
  EXPECT_GT(today().year(), 2020);
}

TEST(Functions, RgbMakesAColourFromItsComponents) {
  EXPECT_EQ(call("RGB", 240, 173, 78), rgb(240, 173, 78));
  // A component above the range is cut to 255; wrapping in 8 bits would give 300 - 256 = 44.
  EXPECT_EQ(blueOf(call("rgb", 0, 0, 300)), 255);
  EXPECT_THROW(call("RGB", 1, 2), Error);
}

TEST(ClassLock, IsRecursiveAndExcludesOtherThreads) {
  std::unique_lock outer(classLock());
  std::unique_lock inner(classLock());  // creating a class calls its parent's class function
  bool taken = true;
  // A second thread is needed, because the owner of a recursive lock can take it again.
  std::thread other([&] {
    taken = classLock().try_lock();
    // Only the thread that took the lock may release it.
    if (taken) classLock().unlock();
  });
  other.join();
  EXPECT_FALSE(taken);
}

}  // namespace
}  // namespace rodo
