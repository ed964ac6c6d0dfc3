// The rename loop of a dictionary inside the save's one transaction: XQL
// finds the next record holding the old name, it is locked, rewritten and
// unlocked, and XQL is asked again until nothing matches. Whatever happens
// in between (this session's own writes, a part of the save rolled back,
// another workstation's commit), every record holding the old name when the
// loop asks must be found, and no other.
#include <gtest/gtest.h>

#include <functional>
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
  // Changes one consent on a work area of its own in this session: `change`
  // runs on it, placed on the record and holding its lock.
  void change(long long record, const std::function<void(WorkArea&)>& what) {
    const int previous = db().currentNumber();
    WorkArea& a = db().open("RZP");
    a.goTo(record);
    ASSERT_TRUE(db().tryLock("RZP", record));
    what(a);
    db().unlock("RZP", record);
    db().close(a.number());
    db().select(previous);
  }
  // One pass as the rename makes it: the record found is locked and
  // rewritten only when it holds the old name as read under the lock.
  // Answers the record found, or 0.
  long long renameNextStillNamed() {
    if (!host::xql(kQuery, Value("Marketing"))) return 0;
    const long long record = host::recordNumber();
    EXPECT_EQ(host::forceRecLock(), Value(true));
    if (trimBlanks(host::field("ZGODA").asText()) == "Marketing") host::setField("ZGODA", Value("Reklama"));
    host::recUnlock();
    host::xqlClose();
    return record;
  }
  std::string kind(long long record) {
    return store_->text("SELECT ZGODA FROM RZP WHERE RECNO = " + std::to_string(record));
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

// The record in hand (found and locked) and what this session does before
// it asks again: the next find answers what the table holds then, whether
// the engine asks the server or already knows the answer.
TEST_F(RenameLoop, TheFindAfterTheRecordInHandSeesWhatThisSessionDidMeanwhile) {
  struct Case {
    const char* name;
    std::function<void()> meanwhile;  // with record 2 in hand, locked
    long long next;
  };
  const auto rewritten = [] { host::setField("ZGODA", Value("Reklama")); };
  const Case cases[] = {
      {"rewritten", rewritten, 4},
      {"left as it was", [] {}, 2},
      {"another field written", [] { host::setField("NAZWISKO", Value("Nowak")); }, 2},
      {"rewritten, then given the old name again",
       [&] {
         rewritten();
         host::setField("ZGODA", Value("Marketing  "));
       },
       2},
      {"rewritten, and the next match given another kind",
       [&] {
         rewritten();
         setKind(4, "Profilowanie");
       },
       6},
      {"rewritten, and the next match deleted",
       [&] {
         rewritten();
         change(4, [](WorkArea& a) { a.deleteCurrent(); });
       },
       6},
      {"rewritten, and a record between given the old name",
       [&] {
         rewritten();
         setKind(3, "Marketing");
       },
       3},
      {"rewritten, and a record below given the old name",
       [&] {
         rewritten();
         setKind(1, "Marketing");
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Database::Transaction t(db());
    ASSERT_TRUE(host::xql(kQuery, Value("Marketing")));
    ASSERT_EQ(host::recordNumber(), 2);
    ASSERT_EQ(host::forceRecLock(), Value(true));
    c.meanwhile();
    host::recUnlock();
    host::xqlClose();
    ASSERT_TRUE(host::xql(kQuery, Value("Marketing")));
    EXPECT_EQ(host::recordNumber(), c.next);
    host::xqlClose();
  }  // rolled back: each case starts from the same records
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

// Committed by another session between the loop's find of a record and its
// lock, or between the lock and the next find: a record given the old name
// is renamed with the rest, one given another kind keeps it.
TEST_F(PgRenameLoop, WhatAnotherSessionCommitsAroundTheRecordInHandIsSeen) {
  struct Case {
    const char* name;
    bool beforeTheLock;  // else after it, before the next find
    long long record;
    const char* kind;
    // What the find after record 2 answers (0: either of two records, the
    // one it looked ahead to at the lock or the one it finds now).
    long long next;
    std::vector<std::string> kinds;  // of records 1 to 6 at the end
  };
  const std::string p = "Profilowanie", r = "Reklama";
  const Case cases[] = {
      {"below, before the lock", true, 1, "Marketing", 1, {r, r, p, r, p, r}},
      {"below, after the lock", false, 1, "Marketing", 0, {r, r, p, r, p, r}},
      {"between, before the lock", true, 3, "Marketing", 3, {p, r, r, r, p, r}},
      {"between, after the lock", false, 3, "Marketing", 0, {p, r, r, r, p, r}},
      {"the next match, before the lock", true, 4, "Profilowanie", 6, {p, r, p, p, p, r}},
      {"the next match, after the lock", false, 4, "Profilowanie", 0, {p, r, p, p, p, r}},
  };
  auto other = openAgain();
  WorkArea& theirs = other->open("RZP");
  const auto commitTheirs = [&](long long record, const std::string& kind) {
    theirs.goTo(record);
    ASSERT_TRUE(other->tryLock("RZP", record));
    theirs.setField("ZGODA", Value(kind));
    other->unlock("RZP", record);
  };
  const std::vector<std::string> before = {p, "Marketing", p, "Marketing", p, "Marketing"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (long long n = 1; n <= 6; ++n) commitTheirs(n, before[static_cast<std::size_t>(n - 1)]);
    {
      Database::Transaction t(db());
      ASSERT_TRUE(host::xql(kQuery, Value("Marketing")));
      ASSERT_EQ(host::recordNumber(), 2);
      if (c.beforeTheLock) commitTheirs(c.record, c.kind);
      ASSERT_EQ(host::forceRecLock(), Value(true));
      host::setField("ZGODA", Value("Reklama"));
      host::recUnlock();
      host::xqlClose();
      if (!c.beforeTheLock) commitTheirs(c.record, c.kind);
      std::set<long long> found{2};
      while (const long long n = renameNextStillNamed()) {
        if (found.size() == 1 && c.next != 0) {
          EXPECT_EQ(n, c.next);
        }
        EXPECT_TRUE(found.insert(n).second) << "found twice: " << n;
        if (found.size() > 6) break;
      }
      t.commit();
    }
    for (long long n = 1; n <= 6; ++n) EXPECT_EQ(kind(n), c.kinds[static_cast<std::size_t>(n - 1)]) << n;
  }
}

}  // namespace
}  // namespace rodo::data::testing
