// Database::appendRecords: whole records in a few statements, as stored by
// field writes; their numbers in the order given; a record that breaks a
// field's rules refused before anything is sent.
#include <gtest/gtest.h>

#include <string>

#include "rodo/tables/tables.h"
#include "test_support.h"

namespace rodo::data::testing {
namespace {

class AppendRecordsTest : public DataTest {};

std::vector<Value> activity(const std::string& name) {
  std::vector<Value> r(tables::find("RCP")->fields.size(), Value(std::string()));
  r[0] = Value(name);
  r[1] = Value("Cel: 100% a_b c\\d 'q' \"w\"");
  r[2] = Value(Date::fromYmd(2024, 2, 29));
  r[3] = Value(Date());
  return r;
}

// More records than one statement takes, read back through the work area and
// by plain SQL, every number where its record was given.
TEST_F(AppendRecordsTest, StoresWholeRecordsAndAnswersTheirNumbersInOrder) {
  std::vector<std::vector<Value>> records;
  for (int i = 0; i < 1234; ++i) records.push_back(activity("Czynność " + std::to_string(i)));
  std::vector<long long> recnos;
  Database::Transaction t(db());
  EXPECT_EQ(db().appendRecords("rcp", records, &recnos), 1234);
  t.commit();
  ASSERT_EQ(recnos.size(), 1234u);
  WorkArea& area = db().open("RCP");
  EXPECT_EQ(area.count(), 1234);
  for (const std::size_t i : {0u, 571u, 1233u}) {
    area.goTo(recnos[i]);
    EXPECT_EQ(area.field("NAZWA"), Value("Czynność " + std::to_string(i)));
    EXPECT_EQ(area.field("CEL"), records[i][1]);
    EXPECT_EQ(area.field("PRZE_OD"), Value(Date::fromYmd(2024, 2, 29)));
    EXPECT_TRUE(area.field("PRZE_DO").asDate().isEmpty());
  }
  EXPECT_EQ(store_->number("SELECT count(*) FROM RCP WHERE PRZE_DO IS NULL"), 1234);
  EXPECT_EQ(db().appendRecords("RCP", {activity("bez numerów")}), 1);
}

TEST_F(AppendRecordsTest, ARecordBreakingAFieldsRulesWritesNothing) {
  struct Case {
    const char* name;
    std::vector<Value> bad;
    std::string message;
  };
  std::vector<Value> tooLong = activity(std::string(101, 'x'));
  std::vector<Value> wrongKind = activity("ok");
  wrongKind[2] = Value("jutro");
  const Case cases[] = {
      {"over the input limit", tooLong, "najwyżej 100 znaków"},
      {"not a date", wrongKind, "nie jest datą"},
      {"too few fields", {Value("x")}, "ma 1 pól zamiast " + std::to_string(tables::find("RCP")->fields.size())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    try {
      db().appendRecords("RCP", {activity("pierwsza"), c.bad});
    } catch (const Error& e) {
      error = e.what();
    }
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(store_->number("SELECT count(*) FROM RCP"), 0);
  }
}

// Rolled back with the transaction: nothing of them stays, counts included.
TEST_F(AppendRecordsTest, GoWithTheTransactionsRollback) {
  {
    Database::Transaction t(db());
    db().appendRecords("RCP", {activity("a"), activity("b")});
  }
  EXPECT_EQ(store_->number("SELECT count(*) FROM RCP"), 0);
  EXPECT_EQ(db().open("RCP").count(), 0);
}

}  // namespace
}  // namespace rodo::data::testing
