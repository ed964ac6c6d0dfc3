/*
 * Checks the page settings object got by evaluating ParametryWydruku(): how its class is found,
 * its defaults, its chained messages and what is refused. The fixture installs the class before
 * each test and uninstalls it afterwards, so the name can be evaluated only in between. Tests
 * change an object through send and read the outcome back with settingsFrom.
 */
#include <gtest/gtest.h>

#include "rodo/print/parameters.h"
#include "rodo/print/print.h"
#include "rodo/runtime/functions.h"

namespace rodo::print {
namespace {

class ParametersTest : public testing::Test {
 protected:
  void SetUp() override { install(); }
  void TearDown() override { uninstall(); }
  static Value fresh() { return evaluate("ParametryWydruku()").send("new"); }
};

TEST_F(ParametersTest, FoundByEvaluatingItsNameAndGoneAfterUninstall) {
  const Value cls = evaluate("ParametryWydruku()");
  ASSERT_TRUE(cls.isClass());
  EXPECT_EQ(cls.asClass()->name(), "ParametryWydruku");
  EXPECT_EQ(cls.asClass()->parent(), rootClass());
  EXPECT_EQ(evaluate("parametrywydruku()"), cls);  // the same class every time
  // TearDown uninstalls once more after this, so uninstall() has to bear being called twice.
  uninstall();
  EXPECT_THROW(evaluate("ParametryWydruku()"), Error);
}

TEST_F(ParametersTest, DefaultsArePortraitOneLineAndAReadableFont) {
  const PageSettings s = settingsFrom(fresh());
  EXPECT_FALSE(s.landscape);
  EXPECT_FALSE(s.wrap);
  EXPECT_EQ(s.fontHeight, kDefaultFontHeight);
  // An empty Value gives the defaults instead of an error, unlike the values of other kinds
  // refused below.
  const PageSettings none = settingsFrom(Value());
  EXPECT_FALSE(none.landscape);
  EXPECT_EQ(none.fontHeight, kDefaultFontHeight);
}

TEST_F(ParametersTest, EachMessageAnswersTheSameObjectSoThatTheyChain) {
  const Value p = fresh();
  const Value a = p.send("OrientacjaPozioma");
  const Value b = a.send("WysokoscCzcionki", 35);
  const Value c = b.send("WartosciWWieluLiniach");
  EXPECT_EQ(a, p);
  EXPECT_EQ(b, p);
  EXPECT_EQ(c, p);
  const PageSettings s = settingsFrom(c);
  EXPECT_TRUE(s.landscape);
  EXPECT_TRUE(s.wrap);
  EXPECT_EQ(s.fontHeight, 35);
  // Another object keeps its own defaults.
  EXPECT_FALSE(settingsFrom(fresh()).landscape);
}

TEST_F(ParametersTest, FontHeightOutsideItsRangeIsRefused) {
  const Value p = fresh();
  // The text "35" fails for its type although the number 35 is accepted; the last two values lie
  // one step outside the range.
  for (const Value& bad : {Value("35"), Value(), Value(0), Value(kMinFontHeight - 1), Value(kMaxFontHeight + 1)})
    EXPECT_THROW(p.send("WysokoscCzcionki", bad), Error) << bad.toText();
  EXPECT_EQ(settingsFrom(p).fontHeight, kDefaultFontHeight);  // unchanged by the refusals
}

TEST_F(ParametersTest, OtherValuesAreNoParameters) {
  // Inna has the same parent as ParametryWydruku, so descending from the root class is not enough.
  const ClassPtr other = Class::create("Inna", rootClass());
  other->close();
  for (const Value& bad : {Value(5), Value("tekst"), Value(other).send("new")})
    EXPECT_THROW(settingsFrom(bad), Error) << bad.kindName();
}

}  // namespace
}  // namespace rodo::print
