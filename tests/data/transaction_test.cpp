// What a save's transaction does with the writes and locks taken inside it:
// a failure anywhere leaves nothing of it, a part rolled back takes only its
// own writes, and the locks come free for other workstations by the time the
// transaction ends, whichever way it ends.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace rodo::data::testing {
namespace {

class TransactionTest : public DataTest {
 protected:
  void SetUp() override {
    RODO_DATA_SETUP();
    area_ = &db().open("ZRODLO");
    for (const char* name : {"Pierwsze", "Drugie", "Trzecie"}) appendText(db(), *area_, "ZRODLO", name);
  }
  void write(long long record, const char* name, bool unlock = true) {
    area_->goTo(record);
    ASSERT_TRUE(db().tryLock("ZRODLO", record));
    area_->setField("ZRODLO", Value(name));
    if (unlock) db().unlock("ZRODLO", record);
  }
  std::string stored(long long record) const {
    return store_->text("SELECT ZRODLO FROM ZRODLO WHERE RECNO=" + std::to_string(record));
  }
  long long count() const { return store_->number("SELECT count(*) FROM ZRODLO"); }
  WorkArea* area_ = nullptr;
};

// A record another workstation deleted before this save wrote it: the save
// fails (at the write, or at the latest at its commit) and nothing of it is
// left, not even the writes and the append that came before.
TEST_F(TransactionTest, AWriteToARecordAnotherSessionDeletedFailsTheWholeSave) {
  WorkArea& form = db().open("ZRODLO");  // a form opened on record 3
  form.goTo(3);
  {
    auto other = openAgain();
    WorkArea& theirs = other->open("ZRODLO");
    theirs.goTo(3);
    theirs.deleteCurrent();
  }
  try {
    Database::Transaction t(db());
    write(1, "Zmienione");
    const long long added = area_->append();
    ASSERT_TRUE(db().tryLock("ZRODLO", added));
    area_->setField("ZRODLO", Value("Dopisane"));
    ASSERT_TRUE(db().tryLock("ZRODLO", 3));
    form.setField("ZRODLO", Value("Usunięte przez innego"));
    db().unlock("ZRODLO", 3);
    t.commit();
    ADD_FAILURE() << "the save was reported as done";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("już nie istnieje"), std::string::npos) << e.what();
  }
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(stored(1), "Pierwsze");
  for (long long r : {1, 3, 4}) EXPECT_FALSE(db().holdsLock("ZRODLO", r)) << r;
  {
    auto other = openAgain();
    for (long long r : {1, 3, 4}) EXPECT_TRUE(other->tryLock("ZRODLO", r)) << r;
  }
  // The session goes on: the next save works.
  {
    Database::Transaction t(db());
    write(2, "Poprawione");
    t.commit();
  }
  EXPECT_EQ(stored(2), "Poprawione");
}

// Locks taken and let go inside a transaction, with or without a write, and
// locks still held when it ends: another workstation gets every one of them
// once the transaction is over, committed or rolled back; a lock this session
// held before the transaction stays its own.
TEST_F(TransactionTest, LocksTakenInsideAreFreeForOthersOnceItEnds) {
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    ASSERT_TRUE(db().tryLock("ZRODLO", 3));  // held from before
    {
      Database::Transaction t(db());
      write(1, commit ? "Zapisane" : "Wycofane");         // written and unlocked
      write(2, commit ? "Trzymane" : "Wycofane", false);  // written, still locked
      if (commit) t.commit();
    }
    EXPECT_FALSE(db().holdsLock("ZRODLO", 1));
    EXPECT_EQ(db().holdsLock("ZRODLO", 2), commit);  // a commit keeps what the session did not unlock
    if (commit) db().unlock("ZRODLO", 2);
    auto other = openAgain();
    EXPECT_TRUE(other->tryLock("ZRODLO", 1));
    EXPECT_TRUE(other->tryLock("ZRODLO", 2));
    EXPECT_FALSE(other->tryLock("ZRODLO", 3));
    db().unlock("ZRODLO", 3);
    // The first round's commit stays; the second's rollback leaves it.
    EXPECT_EQ(stored(1), "Zapisane");
    EXPECT_EQ(stored(2), "Trzymane");
  }
}

// A part of the save rolled back takes its own writes only: what the save
// wrote before the part began, and after it, is committed.
TEST_F(TransactionTest, APartRolledBackTakesOnlyItsOwnWrites) {
  {
    Database::Transaction t(db());
    write(1, "Przed częścią");
    {
      Database::Transaction part(db());
      write(2, "W części wycofanej");
      write(1, "Też w części wycofanej");
    }
    write(3, "Po części");
    t.commit();
  }
  EXPECT_EQ(stored(1), "Przed częścią");
  EXPECT_EQ(stored(2), "Drugie");
  EXPECT_EQ(stored(3), "Po części");
  area_->goTo(1);
  EXPECT_EQ(area_->field("ZRODLO").asText(), "Przed częścią");  // and this session reads the same
}

// PostgreSQL's sessions see only what was committed (READ COMMITTED), and a
// record lock is what a second workstation's rename or save waits for before
// it reads the record: a lock let go inside a transaction comes free only
// with its commit (or rollback), whatever statements the transaction runs
// before it, and whoever takes it then reads what was committed.
class PgTransactionTest : public TransactionTest {};

TEST_F(PgTransactionTest, ALockLetGoInsideATransactionComesFreeOnlyWithItsEnd) {
  auto other = openAgain();
  WorkArea& theirs = other->open("ZRODLO");
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    {
      Database::Transaction t(db());
      write(1, commit ? "Nowa nazwa" : "Wycofana nazwa");           // written and let go
      write(2, "Drugie");                                           // written its own value, let go
      EXPECT_TRUE(db().exists("ZRODLO", "ZRODLO = 'Trzecie'", 0));  // statements after the unlocks
      EXPECT_FALSE(other->tryLock("ZRODLO", 1));
      EXPECT_FALSE(other->tryLock("ZRODLO", 2));
      if (commit) t.commit();
    }
    ASSERT_TRUE(other->tryLock("ZRODLO", 1));
    theirs.goTo(1);
    EXPECT_EQ(theirs.field("ZRODLO").asText(), "Nowa nazwa");  // read under the lock: what was committed
    other->unlock("ZRODLO", 1);
    EXPECT_TRUE(other->tryLock("ZRODLO", 2));
    other->unlock("ZRODLO", 2);
  }
}

}  // namespace
}  // namespace rodo::data::testing
