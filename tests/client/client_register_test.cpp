/*
 * Checks addClient, clientNames and removeClient directly on a fresh SQLite file, with no window
 * involved. Names are read back through clientNames, while rows() counts the table's records
 * itself, so a record left by a refused name would show. The removal test opens the same file a
 * second time to play another user.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "rodo/client/client.h"
#include "rodo/data/database.h"

namespace rodo::client {
namespace {

class ClientRegisterTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = data::Database::openSqlite(file());
  }
  std::string file() const { return dir_.filePath("rodo.sqlite").toStdString(); }
  long long rows() {
    data::WorkArea& a = db_->open(kTable);
    // Taken before the close, as a refers to the area being closed.
    const long long n = a.count();
    db_->close(a.number());
    return n;
  }

  QTemporaryDir dir_;
  std::unique_ptr<data::Database> db_;
};

TEST_F(ClientRegisterTest, NamesComeBackInPolishOrderWithoutTrailingBlanks) {
  for (const char* name : {"Żabka sp. z o.o.", "Zenit S.A.", "Ąkacja", "Akme", "Łuna", "Lux  \t"})
    EXPECT_TRUE(addClient(*db_, name)) << name;
  // Byte order would put Ąkacja, Łuna and Żabka after Zenit; here each Polish letter follows its
  // plain one. "Lux  \t" comes back as "Lux".
  EXPECT_EQ(clientNames(*db_),
            (std::vector<std::string>{"Akme", "Ąkacja", "Lux", "Łuna", "Zenit S.A.", "Żabka sp. z o.o."}));
}

TEST_F(ClientRegisterTest, BlankAndRepeatedNamesAreNotAdded) {
  ASSERT_TRUE(addClient(*db_, "Akme"));
  // Only trailing blanks are ignored: "Akme   " repeats "Akme", but " Akme" and "akme" are names
  // of their own.
  const struct {
    const char* name;
    bool added;
  } cases[] = {{"", false}, {"  \t\r\n", false}, {"Akme", false}, {"Akme   ", false}, {"akme", true}, {" Akme", true}};
  for (const auto& c : cases) EXPECT_EQ(addClient(*db_, c.name), c.added) << "'" << c.name << "'";
  // The first Akme and the two cases that were added.
  EXPECT_EQ(rows(), 3);
}

TEST_F(ClientRegisterTest, ANameOverTheLimitIsAnErrorAndLeavesNoRecord) {
  std::string name;
  for (int i = 0; i < 101; ++i) name += "ż";
  EXPECT_THROW(addClient(*db_, name), Error);
  EXPECT_EQ(rows(), 0);
  // The limit counts letters, not bytes: 101 are refused, 100 pass. Cutting at an even byte keeps
  // the last "ż" whole.
  EXPECT_TRUE(addClient(*db_, name.substr(0, 200)));  // 100 letters of two bytes each fit
}

TEST_F(ClientRegisterTest, TheCurrentWorkAreaStaysCurrent) {
  // A function below that left its own work area current would change the number compared at the
  // end.
  data::WorkArea& rcp = db_->open("RCP");
  addClient(*db_, "Akme");
  clientNames(*db_);
  removeClient(*db_, "Akme");
  EXPECT_EQ(db_->currentNumber(), rcp.number());
}

TEST_F(ClientRegisterTest, RemovingDeletesForGoodUnlessAnotherUserHoldsTheRecord) {
  addClient(*db_, "Akme");
  addClient(*db_, "Beta");
  EXPECT_FALSE(removeClient(*db_, "Nieznany"));

  // Another user editing "Beta" holds its record lock.
  auto other = data::Database::openSqlite(file());
  data::WorkArea& theirs = other->open(kTable);
  // Beta was added last, so the bottom record is the one to lock.
  theirs.goBottom();
  ASSERT_TRUE(other->tryLock(kTable, theirs.recno()));
  // A held record gives false, just as an unknown name does, and not an exception.
  EXPECT_FALSE(removeClient(*db_, "Beta"));
  other->unlock(kTable, theirs.recno());

  // The trailing blank is ignored here too, so this finds "Beta".
  EXPECT_TRUE(removeClient(*db_, "Beta "));
  EXPECT_EQ(clientNames(*db_), std::vector<std::string>{"Akme"});
}

}  // namespace
}  // namespace rodo::client
