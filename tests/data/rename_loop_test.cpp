// The rename loop of a dictionary inside the save's one transaction: XQL
// finds the next record holding the old name, it is locked, rewritten and
// unlocked, and XQL is asked again until nothing matches. Whatever happens
// in between (this session's own writes, a part of the save rolled back,
// another workstation's commit), every record holding the old name when the
// loop asks must be found, and no other.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "rodo/runtime/host.h"
#include "test_support.h"

namespace rodo::data::testing {
namespace {

constexpr const char* kQuery = "FROM RZP WHERE ZGODA={1}";

class RenameLoop : public DataTest {
 protected:
  void SetUp() override {
    RODO_DATA_SETUP();
    db().announceFunctions({});
    WorkArea& rzp = db().open("RZP");
    for (const char* kind : {"Profilowanie", "Marketing", "Profilowanie", "Marketing", "Profilowanie", "Marketing"})
      appendText(db(), rzp, "ZGODA", kind);
    db().close(rzp.number());
    db().open("ZGODA");
  }
  // One pass of the loop: answers the record it rewrote, or 0 when XQL
  // found none.
  long long renameNext() {
    if (!host::xql(kQuery, Value("Marketing"))) return 0;
    const long long record = host::recordNumber();
    EXPECT_EQ(host::forceRecLock(), Value(true));
    host::setField("ZGODA", Value("Reklama"));
    host::recUnlock();
    host::xqlClose();
    return record;
  }
  std::set<long long> renameRest() {
    std::set<long long> renamed;
    while (const long long r = renameNext()) {
      EXPECT_TRUE(renamed.insert(r).second) << "found twice: " << r;
      if (renamed.size() > 6) break;
    }
    return renamed;
  }
  // Sets one consent's kind on a work area of its own in this session.
  void setKind(long long record, const char* kind) {
    const int previous = db().currentNumber();
    WorkArea& a = db().open("RZP");
    a.goTo(record);
    ASSERT_TRUE(db().tryLock("RZP", record));
    a.setField("ZGODA", Value(kind));
    db().unlock("RZP", record);
    db().close(a.number());
    db().select(previous);
  }
  long long left(const char* kind) {
    return store_->number(std::string("SELECT count(*) FROM RZP WHERE ZGODA='") + kind + "'");
  }
};

TEST_F(RenameLoop, FindsAMatchThisSessionMadeBelowTheLastOneFound) {
  std::set<long long> renamed;
  {
    Database::Transaction t(db());
    renamed.insert(renameNext());
    // A record already passed over gets the old name, in the same save.
    setKind(1, "Marketing");
    for (long long r : renameRest()) renamed.insert(r);
    t.commit();
  }
  EXPECT_EQ(renamed, (std::set<long long>{1, 2, 4, 6}));
  EXPECT_EQ(left("Marketing"), 0);
  EXPECT_EQ(left("Profilowanie"), 2);
}

TEST_F(RenameLoop, APartRolledBackGivesItsRecordsBackToTheLoop) {
  std::set<long long> renamed;
  {
    Database::Transaction t(db());
    {
      Database::Transaction part(db());
      EXPECT_EQ(renameNext(), 2);
      EXPECT_EQ(renameNext(), 4);
    }  // rolled back: 2 and 4 hold the old name again
    renamed = renameRest();
    t.commit();
  }
  EXPECT_EQ(renamed, (std::set<long long>{2, 4, 6}));
  EXPECT_EQ(left("Marketing"), 0);
}

TEST_F(RenameLoop, ASecondLoopInTheSameSaveStartsFromTheTop) {
  Database::Transaction t(db());
  EXPECT_EQ(renameRest(), (std::set<long long>{2, 4, 6}));
  setKind(2, "Marketing");
  setKind(6, "Marketing");
  EXPECT_EQ(renameRest(), (std::set<long long>{2, 6}));
  t.commit();
  EXPECT_EQ(left("Marketing"), 0);
}

// Another workstation may commit while this one's save goes on (on SQLite
// the file's write lock keeps it waiting until this save ends).
class PgRenameLoop : public RenameLoop {};

TEST_F(PgRenameLoop, FindsAMatchAnotherSessionCommittedMeanwhile) {
  auto other = openAgain();
  WorkArea& theirs = other->open("RZP");
  std::set<long long> renamed;
  {
    Database::Transaction t(db());
    EXPECT_EQ(renameNext(), 2);
    EXPECT_EQ(renameNext(), 4);
    // Committed at once: below and above where the loop stands.
    for (long long r : {1, 5}) {
      theirs.goTo(r);
      ASSERT_TRUE(other->tryLock("RZP", r));
      theirs.setField("ZGODA", Value("Marketing"));
      other->unlock("RZP", r);
    }
    renamed = renameRest();
    t.commit();
  }
  EXPECT_EQ(renamed, (std::set<long long>{1, 5, 6}));
  EXPECT_EQ(left("Marketing"), 0);
}

}  // namespace
}  // namespace rodo::data::testing
