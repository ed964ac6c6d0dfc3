// Read snapshots (a browser's paint, a printout): what is read while one
// lives is one committed state; another program's commits in the meantime
// are neither blocked nor lost (the next snapshot shows them); a write of
// this session inside one is committed at once and never refused; the
// snapshot leaves nothing behind that would keep the log from its checkpoint.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "test_support.h"

namespace rodo::data::testing {
namespace {

constexpr long long kSnapshotRows = 40;

std::string paint(WorkArea& a) { return screenTexts(a, "ZRODLO"); }

class SqliteReadSnapshotTest : public DataTest {
 protected:
  void SetUp() override {
    RODO_DATA_SETUP();
    fillSources(db(), kSnapshotRows);
  }
  std::filesystem::path file() const { return *store_->file(); }
  // The rows as the other program reads them. The shell waits for no lock
  // (its busy timeout is 0): whatever of ours would block it fails it.
  std::string stored() { return sqliteShell(file(), "SELECT ZRODLO FROM ZRODLO ORDER BY RECNO;"); }
  // A checkpoint of the whole log by the other program: "0|0|0" only when no
  // read transaction of ours still holds a part of it.
  std::string checkpoint() { return sqliteShell(file(), "PRAGMA wal_checkpoint(TRUNCATE);"); }
};

TEST_F(SqliteReadSnapshotTest, ReadsInsideShowOneMomentAndTheNextSnapshotShowsTheShellsCommit) {
  const struct {
    const char* what;
    const char* sql;
  } rounds[] = {
      {"a field changed", "UPDATE ZRODLO SET ZRODLO = 'Zmienione w powłoce' WHERE RECNO = 5;"},
      {"a record added", "INSERT INTO ZRODLO (ZRODLO) VALUES ('Dopisane w powłoce');"},
      {"a record removed", "DELETE FROM ZRODLO WHERE RECNO = 7;"},
      {"a checkpoint tried, then a change",
       "PRAGMA wal_checkpoint(TRUNCATE); UPDATE ZRODLO SET ZRODLO = 'Po punkcie kontrolnym' WHERE RECNO = 3;"},
  };
  WorkArea& a = db().open("ZRODLO");
  for (const auto& round : rounds) {
    SCOPED_TRACE(round.what);
    std::string first;
    {
      const Database::ReadSnapshot snapshot(db());
      first = paint(a);
      ASSERT_EQ(first, stored());
      sqliteShell(file(), round.sql);
      // Read again from the database, not from what the area kept, also
      // inside a nested snapshot and after its end.
      a.refresh();
      {
        const Database::ReadSnapshot inner(db());
        EXPECT_EQ(paint(a), first);
      }
      a.refresh();
      EXPECT_EQ(paint(a), first);
    }
    EXPECT_NE(stored(), first);
    EXPECT_EQ(paint(a), stored());
    EXPECT_TRUE(checkpoint().starts_with("0|0|0"));
  }
}

// The shell commits after the snapshot began, so that the snapshot's moment
// is older than what is committed (a state SQLite refuses to write from);
// then this session writes: in a transaction of its own when it records the
// history, else each statement on its own. The write succeeds, the other
// program sees it at once, and what is read after it shows both.
TEST_F(SqliteReadSnapshotTest, WritesOfThisSessionInsideASnapshotAreCommittedAtOnce) {
  int round = 0;
  for (const bool history : {true, false}) {
    SCOPED_TRACE(history ? "recording the history" : "without the history");
    OpenOptions options;
    options.recordHistory = history;
    const std::unique_ptr<Database> session = openAgain(options);
    Database& d = *session;
    WorkArea& a = d.open("ZRODLO");
    const long long first = a.recnoAt(0), second = a.recnoAt(1), third = a.recnoAt(2);
    const struct {
      const char* what;
      std::function<void()> write;
    } writes[] = {
        {"a save in a transaction",
         [&] {
           Database::Transaction t(d);
           a.goTo(first);
           ASSERT_TRUE(a.lock());
           a.setField("ZRODLO", Value("Zapisane w transakcji " + std::to_string(round)));
           t.commit();
           d.unlock("ZRODLO", first);
         }},
        {"a field written on its own",
         [&] {
           a.goTo(second);
           ASSERT_TRUE(a.lock());
           a.setField("ZRODLO", Value("Zapisane bez transakcji " + std::to_string(round)));
           d.unlock("ZRODLO", second);
         }},
        {"a record appended", [&] { appendText(d, a, "ZRODLO", "Dopisane w sesji"); }},
        {"a record deleted",
         [&] {
           a.goTo(third);
           a.deleteCurrent();
         }},
    };
    for (const auto& w : writes) {
      SCOPED_TRACE(w.what);
      const std::string before = stored();
      {
        const Database::ReadSnapshot snapshot(d);
        EXPECT_EQ(paint(a), before);
        const std::string mark = "Powłoka " + std::to_string(++round);
        sqliteShell(file(), "UPDATE ZRODLO SET ZRODLO = '" + mark + "' WHERE RECNO = " + std::to_string(kSnapshotRows) + ";");
        ASSERT_NO_THROW(w.write());
        const std::string after = stored();
        EXPECT_NE(after, before);
        EXPECT_NE(after.find(mark), std::string::npos);
        EXPECT_EQ(paint(a), after);
      }
      EXPECT_TRUE(checkpoint().starts_with("0|0|0"));
    }
  }
}

// A record's lock is taken on what is committed now: the read under it shows
// another program's change made after the snapshot began.
TEST_F(SqliteReadSnapshotTest, ALockInsideASnapshotReadsTheRecordAsCommittedNow) {
  WorkArea& a = db().open("ZRODLO");
  const Database::ReadSnapshot snapshot(db());
  paint(a);
  sqliteShell(file(), "UPDATE ZRODLO SET ZRODLO = 'Zmienione przed blokadą' WHERE RECNO = 8;");
  a.goTo(8);
  ASSERT_TRUE(a.lock());
  EXPECT_EQ(a.field("ZRODLO").asText(), "Zmienione przed blokadą");
  db().unlock("ZRODLO", 8);
}

class ReadSnapshotTest : public DataTest {
 protected:
  void SetUp() override {
    RODO_DATA_SETUP();
    fillSources(db(), kSnapshotRows);
  }
};

// Another session (another workstation) saves while this one holds a
// snapshot: it neither waits nor fails, and the screen after the snapshot
// shows the save.
TEST_F(ReadSnapshotTest, AnotherSessionSavesWhileASnapshotIsHeld) {
  WorkArea& a = db().open("ZRODLO");
  auto other = openAgain();
  WorkArea& b = other->open("ZRODLO");
  {
    const Database::ReadSnapshot snapshot(db());
    ASSERT_EQ(a.count(), kSnapshotRows);
    paint(a);
    const auto started = std::chrono::steady_clock::now();
    {
      Database::Transaction t(*other);
      appendText(*other, b, "ZRODLO", "Zapis drugiej sesji");
      b.goTo(2);
      ASSERT_TRUE(b.lock());
      b.setField("ZRODLO", Value("Zmienione w drugiej sesji"));
      t.commit();
      other->unlock("ZRODLO", 2);
    }
    // Well below the bound of a wait for the database (seconds).
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  }
  // A PostgreSQL session learns of another's commit from its change notice.
  for (int i = 0; pg() && i < 200 && a.count() != kSnapshotRows + 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string shown = paint(a);
  EXPECT_EQ(a.count(), kSnapshotRows + 1);
  EXPECT_NE(shown.find("Zapis drugiej sesji"), std::string::npos);
  EXPECT_NE(shown.find("Zmienione w drugiej sesji"), std::string::npos);
}

}  // namespace
}  // namespace rodo::data::testing
