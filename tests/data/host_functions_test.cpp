// The host data functions as the module calls them: by name, through the
// run-time environment, on the current work area.
#include <gtest/gtest.h>

#include "rodo/runtime/functions.h"
#include "rodo/runtime/host.h"
#include "rodo/runtime/object.h"
#include "test_support.h"

namespace rodo::data::testing {
namespace {

// Leaves RNP open in area 1 with two records, the first empty and the second filled, and stands on
// the first. The functions are announced for db(), so host:: calls in the tests act on its current
// area.
class HostFunctionsTest : public DataTest {
 protected:
  void SetUp() override {
    RODO_DATA_SETUP();
    db().announceFunctions([this](const std::string& text) { told_.push_back(text); });
    WorkArea& rnp = db().open("RNP");
    first_ = rnp.append();
    second_ = rnp.append();
    ASSERT_TRUE(db().tryLock("RNP", second_));
    rnp.setField("RODZAJ", Value("Zgubiony pendrive"));
    rnp.setField("DATA", Value(Date::fromYmd(2024, 6, 1)));
    rnp.setField("OB_NAD", Value(true));
    db().unlock("RNP", second_);
    rnp.goTop();
  }
  std::vector<std::string> told_;
  long long first_ = 0, second_ = 0;
};

TEST_F(HostFunctionsTest, WorkOnTheCurrentArea) {
  EXPECT_EQ(host::currentArea(), 1);
  EXPECT_FALSE(host::atEnd());
  EXPECT_EQ(host::recordNumber(), first_);
  host::goTo(second_);
  // The name is given in small letters on purpose: fields are found regardless of case.
  EXPECT_EQ(host::field("rodzaj"), Value("Zgubiony pendrive"));
  EXPECT_EQ(host::field("OB_NAD"), Value(true));
  db().open("ZGODA");
  EXPECT_EQ(host::currentArea(), 2);
  EXPECT_TRUE(host::atEnd());
  // An empty table stands at its end, where reading a field gives the empty value of its kind and
  // no error.
  EXPECT_EQ(host::field("ZGODA"), Value(""));
  host::selectArea(1);
  // Area 1 kept its place while area 2 was current.
  EXPECT_EQ(host::recordNumber(), second_);
  EXPECT_TRUE(host::recLock());
  host::setField("RODZAJ", Value("Włamanie"));
  host::recUnlock();
  EXPECT_THROW(host::setField("RODZAJ", Value("bez blokady")), Error);
  EXPECT_EQ(host::field("RODZAJ"), Value("Włamanie"));
  host::goTo(999);
  EXPECT_TRUE(host::atEnd());
  EXPECT_FALSE(host::recLock());
  EXPECT_THROW(host::selectArea(7), Error);
}

TEST_F(HostFunctionsTest, WrongOrMissingArgumentsAreErrors) {
  // Called by name, since the typed host:: functions would not let a missing or wrong argument
  // through.
  EXPECT_THROW(rodo::call("FIELDGET"), Error);
  EXPECT_THROW(rodo::call("FIELDGET", 3), Error);
  EXPECT_THROW(rodo::call("SELECTAREA"), Error);
  EXPECT_THROW(rodo::call("GOTORECORD", "pierwszy"), Error);
  EXPECT_THROW(rodo::call("XQL"), Error);
  EXPECT_THROW(rodo::call("BLOKPOLA", "RODZAJ"), Error);
  EXPECT_THROW(rodo::call("BLOKPOLA", "RODZAJ", "X"), Error);
  EXPECT_THROW(rodo::call("BLOKPOLA", "NIEMA", "C"), Error);
  db().close(1);
  EXPECT_THROW(host::atEnd(), Error);  // no area is current
  EXPECT_EQ(host::currentArea(), 0);
}

TEST_F(HostFunctionsTest, FieldAccessorReadsTheCurrentRecordWhenCalled) {
  const Value kind = host::fieldAccessor("RODZAJ", "C");
  const Value date = host::fieldAccessor("DATA", "D");
  const Value duty = host::fieldAccessor("OB_NAD", "L");
  // The letter decides the kind of the result, not the field: the same date read as "C" comes back
  // as the text 01.06.2024.
  const Value dateAsText = host::fieldAccessor("DATA", "C");
  ASSERT_TRUE(kind.isBlock());
  EXPECT_EQ(kind.call(), Value(""));
  // The blocks were made on the first record and now give the second one's values, so they hold
  // the field and not a value.
  host::goTo(second_);
  EXPECT_EQ(kind.call(), Value("Zgubiony pendrive"));
  EXPECT_EQ(date.call(), Value(Date::fromYmd(2024, 6, 1)));
  EXPECT_EQ(duty.call(), Value(true));
  EXPECT_EQ(dateAsText.call(), Value("01.06.2024"));
  db().current().skip(1);
  EXPECT_EQ(kind.call(), Value(""));  // at the end: the empty value
  EXPECT_EQ(date.call(), Value(Date()));
  db_.reset();
  // A block can outlive its database, and calling it then has to end in an error.
  EXPECT_THROW(kind.call(), Error);  // the database is gone
}

TEST_F(HostFunctionsTest, WithdrawnOnlyByTheDatabaseThatAnnouncedThem) {
  EXPECT_TRUE(rodo::isAnnounced("UsunRekord"));
  {
    auto other = openAgain();
    // The later announcement replaces the earlier one under the same names, so from here on host::
    // calls go to the other database.
    other->announceFunctions({});
    db().withdrawFunctions();  // no longer the announcer: nothing happens
    EXPECT_TRUE(rodo::isAnnounced("XQL"));
    // RNP is still open in db(), so 0 can only come from the other database, which has no area
    // open.
    EXPECT_EQ(host::currentArea(), 0);  // the other database's functions
  }
  // The other database was destroyed at the end of the block above and took its functions with it.
  // Those of db() do not come back.
  for (const char* name :
       {"WORKAREA", "SELECTAREA", "ATEND", "RECORDNUMBER", "GOTORECORD", "FIELDGET", "FIELDPUT", "RECLOCK",
        "FORCERECLOCK", "RECUNLOCK", "XQLPARSE", "XQL", "XQLCLOSE", "USUNREKORD", "BLOKPOLA"})
    EXPECT_FALSE(rodo::isAnnounced(name)) << name;
}

}  // namespace
}  // namespace rodo::data::testing
