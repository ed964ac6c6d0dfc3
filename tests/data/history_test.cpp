// The history of changes: each kind of change recorded with its values in
// the change's own transaction, who and when, a consent's wording, restore
// and erasure, and the chain of hashes against plain SQL from other
// programs, writers in several processes at once and a process killed in
// the middle of its saves.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "rodo/data/history.h"
#include "rodo/runtime/clock.h"
#include "rodo/tables/tables.h"
#include "test_support.h"

namespace rodo::data::testing {
namespace {

using history::Kind;
using Fields = std::vector<std::pair<std::string, Value>>;

// "field: before -> after" of an entry, "-" for no value, for comparing.
std::vector<std::string> shown(const history::Entry& e) {
  std::vector<std::string> out;
  // An absent value is a bare dash while an empty one is a quoted empty text, so "DATA: - ->
  // '31.05.2024'" (a new record) cannot be mistaken for "DATA_W: '' -> '02.01.2025'" (an existing
  // record whose field was empty).
  auto text = [](const std::optional<Value>& v) { return v ? "'" + v->toText() + "'" : std::string("-"); };
  for (const auto& c : e.changes) out.push_back(c.field + ": " + text(c.before) + " -> " + text(c.after));
  return out;
}

// The helpers change records through a session, as the program would, while store_ and
// otherProgram() reach the same tables with plain SQL. Each helper opens its own work area and
// closes it again, so the tests can mix them with areas of their own.
class HistoryTest : public DataTest {
 protected:
  void SetUp() override {
    RODO_DATA_SETUP();
    // The clock stands still at 15 June 2025, 15:06:40 UTC, so an entry's time can be compared
    // with now() exactly and the filters by day have a known date to work with.
    setNow(Instant(std::chrono::seconds(1'750'000'000)));
  }
  // The set time is not a member of the fixture and would outlive it, so the real clock is given
  // back here.
  void TearDown() override { setNow(std::nullopt); }

  // A new record with these fields, saved as the edit form does.
  long long add(const char* table, const Fields& fields) {
    WorkArea& a = db().open(table);
    // Appending and filling share one transaction, so the history gets a single New entry carrying
    // the values. Without it each write would be a change of its own with its own entry.
    Database::Transaction t(db());
    const long long r = a.append();
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and so cannot stand
    // in a function that returns the record's number.
    EXPECT_TRUE(db().tryLock(table, r));
    for (const auto& [name, value] : fields) a.setField(name, value);
    db().unlock(table, r);
    t.commit();
    db().close(a.number());
    return r;
  }
  void save(const char* table, long long recno, const Fields& fields) { saveIn(db(), table, recno, fields); }
  // Takes the session as an argument so that a test can save through a second one as well; save()
  // is the same thing for the fixture's own.
  static void saveIn(Database& db, const char* table, long long recno, const Fields& fields) {
    WorkArea& a = db.open(table);
    a.goTo(recno);
    Database::Transaction t(db);
    // A failed ASSERT leaves this helper but not the calling test. The transaction is then
    // destroyed uncommitted, which rolls it back.
    ASSERT_TRUE(a.lock());
    for (const auto& [name, value] : fields) a.setField(name, value);
    db.unlock(table, recno);
    t.commit();
    db.close(a.number());
  }
  void remove(const char* table, long long recno) {
    WorkArea& a = db().open(table);
    a.goTo(recno);
    a.deleteCurrent();
    db().close(a.number());
  }
  // Counts the entries of all tables together, so tests that have made other changes before
  // compare it with an earlier count and not with a fixed number.
  long long entries() { return store_->number("SELECT count(*) FROM rodo_historia"); }
  // Plain SQL on the database from another program: the sqlite3 shell or
  // psql, as a process of its own.
  void otherProgram(const std::string& sql) {
    // The statement is put between double quotes for the system's shell: single quotes for SQL
    // texts pass through, but a double quote, a dollar sign or a backtick in it would be taken by
    // the shell. ON_ERROR_STOP makes psql report a failed statement in its exit status.
    const std::string command =
        store_->file() ? "sqlite3 '" + store_->file()->string() + "' \"" + sql + "\""
                       : "psql -q -v ON_ERROR_STOP=1 '" + *store_->conninfo() + "' -c \"" + sql + "\" >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
};

TEST_F(HistoryTest, NewSaveAndDeleteAreRecordedWithTheirValues) {
  const long long r = add(
      "RZP", {{"NAZWISKO", Value("Kowalska")}, {"IMIE", Value("Anna")}, {"DATA", Value(Date::fromYmd(2024, 5, 31))}});
  // IMIE is written with the value it already has, so the entry must leave it out and list just
  // NAZWISKO and DATA_W.
  save("RZP", r, {{"NAZWISKO", Value("Nowak")}, {"IMIE", Value("Anna")}, {"DATA_W", Value(Date::fromYmd(2025, 1, 2))}});
  save("RZP", r, {{"NAZWISKO", Value("Nowak")}});  // saved as it was: nothing to record
  remove("RZP", r);

  const auto h = history::ofRecord(db(), "RZP", r);
  // Four calls but three entries, since the second save changed nothing. The list runs from the
  // newest to the oldest, so index 2 is the new record.
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[2].kind, Kind::New);
  // The order of the changes is not the order in which the fields were set: DATA was set last and
  // comes first.
  EXPECT_EQ(shown(h[2]),
            (std::vector<std::string>{"DATA: - -> '31.05.2024'", "NAZWISKO: - -> 'Kowalska'", "IMIE: - -> 'Anna'"}));
  EXPECT_EQ(h[1].kind, Kind::Save);
  EXPECT_EQ(shown(h[1]), (std::vector<std::string>{"NAZWISKO: 'Kowalska' -> 'Nowak'", "DATA_W: '' -> '02.01.2025'"}));
  EXPECT_EQ(h[0].kind, Kind::Delete);
  EXPECT_EQ(shown(h[0]).size(), 8u);  // every field's last value
  EXPECT_EQ(shown(h[0])[1], "NAZWISKO: 'Nowak' -> -");
  for (const auto& e : h) {
    EXPECT_EQ(e.table, "RZP");
    EXPECT_EQ(e.recno, r);
    EXPECT_EQ(e.when, now());
    EXPECT_FALSE(e.erased);
  }
  EXPECT_GT(h[0].number, h[1].number);
  EXPECT_GT(h[1].number, h[2].number);
  // A date and a logical come back as their kinds.
  ASSERT_TRUE(h[2].changes[0].after && h[2].changes[0].after->isDate());
  const long long b = add("RNP", {{"OB_NAD", Value(true)}});
  const auto breach = history::ofRecord(db(), "RNP", b);
  ASSERT_EQ(breach.size(), 1u);
  // A new record lists just the fields that got a value, one here, unlike the deletion above,
  // which lists all eight, the empty ones too.
  ASSERT_EQ(breach[0].changes.size(), 1u);
  EXPECT_EQ(breach[0].changes[0].after, std::optional<Value>(Value(true)));
}

TEST_F(HistoryTest, WhoIsTheLoginAndHostOrTheRoleAndAddress) {
  const long long r = add("ZRODLO", {{"ZRODLO", Value("Strona")}});
  const auto h = history::ofRecord(db(), "ZRODLO", r);
  ASSERT_EQ(h.size(), 1u);
  if (pg()) {
    // The test server is reached through its Unix socket: no address.
    EXPECT_EQ(h[0].who, store_->text("SELECT current_user") + "@lokalnie");
  } else {
    // The buffer starts zeroed and its last byte is never offered to gethostname, so the name ends
    // with a zero even if it had to be cut.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // The login is looked up from the effective user id, not from an environment variable that the
    // caller could have set differently.
    EXPECT_EQ(h[0].who, std::string(::getpwuid(::geteuid())->pw_name) + "@" + host);
  }
  EXPECT_EQ(history::users(db(), "ZRODLO"), std::vector<std::string>{h[0].who});
  EXPECT_TRUE(history::users(db(), "RCP").empty());
}

TEST_F(HistoryTest, AChangeRolledBackLeavesNoEntry) {
  const long long r = add("ZRODLO", {{"ZRODLO", Value("Pierwsze")}});
  const long long before = entries();
  {
    WorkArea& a = db().open("ZRODLO");
    Database::Transaction t(db());
    a.goTo(r);
    ASSERT_TRUE(a.lock());
    a.setField("ZRODLO", Value("Wycofane"));
    // The appended record must vanish together with the changed field; otherwise the count below
    // would be higher by its New entry.
    a.append();
  }  // rolled back
  EXPECT_EQ(entries(), before);
  {
    // A part rolled back to its savepoint leaves only the rest.
    WorkArea& a = db().open("ZRODLO");
    Database::Transaction t(db());
    a.goTo(r);
    ASSERT_TRUE(a.lock());
    a.setField("ZRODLO", Value("Zostaje"));
    {
      // A transaction inside another one, left without a commit, undoes just its own part:
      // 'Cofnięte' and the appended record go, 'Zostaje' stays for the outer commit.
      Database::Transaction inner(db());
      a.goTo(r);
      a.setField("ZRODLO", Value("Cofnięte"));
      a.append();
    }
    // The append in the inner part moved the area to the new record, so it is brought back to r
    // before the outer transaction ends.
    a.goTo(r);
    db().unlock("ZRODLO", r);
    t.commit();
  }
  const auto h = history::ofRecord(db(), "ZRODLO", r);
  ASSERT_EQ(h.size(), 2u);
  // One entry for the whole transaction, from the value before it to the value committed. Neither
  // 'Wycofane' nor 'Cofnięte' appears as a step in between.
  EXPECT_EQ(shown(h[0]), std::vector<std::string>{"ZRODLO: 'Pierwsze' -> 'Zostaje'"});
  EXPECT_EQ(entries(), before + 1);
  // A record added and deleted in one transaction never was.
  {
    WorkArea& a = db().open("ZRODLO");
    Database::Transaction t(db());
    const long long added = a.append();
    ASSERT_TRUE(db().tryLock("ZRODLO", added));
    a.setField("ZRODLO", Value("Chwilowe"));
    a.deleteCurrent();
    t.commit();
  }
  EXPECT_EQ(entries(), before + 1);
}

// The history refusing the entry (another program's trigger here): the save
// fails as a whole, nothing of it is stored, and the session goes on.
TEST_F(HistoryTest, AnEntryThatCannotBeWrittenFailsTheWholeChange) {
  const long long r = add("ZRODLO", {{"ZRODLO", Value("Przed")}});
  // The trigger refuses each insert into the history, so the failure comes from inside the
  // database and not from the session's own checks. PostgreSQL needs a function for it, SQLite
  // takes the RAISE in the trigger itself.
  if (pg()) {
    store_->exec(
        "CREATE FUNCTION odmowa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'odmowa'; END $$");
    store_->exec("CREATE TRIGGER odmowa BEFORE INSERT ON rodo_historia FOR EACH ROW EXECUTE FUNCTION odmowa()");
  } else {
    store_->exec("CREATE TRIGGER odmowa BEFORE INSERT ON rodo_historia BEGIN SELECT RAISE(ABORT, 'odmowa'); END");
  }
  const long long before = entries();
  WorkArea& a = db().open("ZRODLO");
  a.goTo(r);
  // The test does not say which statement throws: the entry may be written at any point up to the
  // commit. What counts is that the error gets out and the transaction is rolled back on the way.
  EXPECT_THROW(
      {
        Database::Transaction t(db());
        ASSERT_TRUE(a.lock());
        a.setField("ZRODLO", Value("Po"));
        a.append();
        t.commit();
      },
      Error);
  EXPECT_EQ(store_->text("SELECT ZRODLO FROM ZRODLO WHERE RECNO = " + std::to_string(r)), "Przed");
  // Still one record, so the appended one went too, not just the changed field.
  EXPECT_EQ(store_->number("SELECT count(*) FROM ZRODLO"), 1);
  EXPECT_EQ(entries(), before);
  auto other = openAgain();
  EXPECT_TRUE(other->tryLock("ZRODLO", r));  // the lock went with the failed save
  // The second session has just taken the lock on r. It has to end here, or the save below could
  // not lock the record.
  other.reset();
  store_->exec("DROP TRIGGER odmowa" + std::string(pg() ? " ON rodo_historia" : ""));
  save("ZRODLO", r, {{"ZRODLO", Value("Po")}});
  EXPECT_EQ(history::ofRecord(db(), "ZRODLO", r)[0].changes.size(), 1u);
}

TEST_F(HistoryTest, ImportCloneAndWritesOutsideATransactionAreRecorded) {
  std::vector<long long> recnos;
  {
    Database::Transaction t(db());
    // Each inner list is one record, its values given by position and not by name. The new record
    // numbers come back through the last argument.
    db().appendRecords("ZRODLO", {{Value("Import 1")}, {Value("Import 2")}}, &recnos);
    t.commit();
  }
  ASSERT_EQ(recnos.size(), 2u);
  for (long long r : recnos) {
    const auto h = history::ofRecord(db(), "ZRODLO", r);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].kind, Kind::Import);
  }
  EXPECT_EQ(shown(history::ofRecord(db(), "ZRODLO", recnos[1])[0]),
            std::vector<std::string>{"ZRODLO: - -> 'Import 2'"});

  // A clone: the form appends and marks it in the save's transaction.
  WorkArea& a = db().open("ZRODLO");
  long long copy = 0;
  {
    Database::Transaction t(db());
    copy = a.append();
    // The mark goes between the append and the commit, in the same transaction, so that the one
    // entry made for the new record is a Clone naming its source and not a New.
    history::markClone(db(), "ZRODLO", copy, recnos[0]);
    ASSERT_TRUE(db().tryLock("ZRODLO", copy));
    a.setField("ZRODLO", Value("Import 1 (kopia)"));
    db().unlock("ZRODLO", copy);
    t.commit();
  }
  const auto c = history::ofRecord(db(), "ZRODLO", copy);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].kind, Kind::Clone);
  EXPECT_EQ(c[0].source, recnos[0]);

  // Each write outside a transaction is a change of its own, with its entry.
  a.goTo(copy);
  ASSERT_TRUE(db().tryLock("ZRODLO", copy));
  a.setField("ZRODLO", Value("Bez transakcji"));
  db().unlock("ZRODLO", copy);
  const auto s = history::ofRecord(db(), "ZRODLO", copy);
  // Two entries, the clone and the write just made. No transaction was opened around setField, and
  // yet its entry is there with the value before and after.
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(shown(s[0]), std::vector<std::string>{"ZRODLO: 'Import 1 (kopia)' -> 'Bez transakcji'"});
  EXPECT_TRUE(history::verify(db()).whole);
}

// A rename rewrites the consents naming the entry in the dictionary's save:
// each of them recorded as rewritten by the rename, and a consent changed
// otherwise in the same transaction as an ordinary save.
TEST_F(HistoryTest, ARenameRecordsEachConsentItRewroteWithTheWordingAgreedTo) {
  const long long kind = add("ZGODA", {{"ZGODA", Value("Marketing")}, {"TRESC", Value("Zgadzam się na e-maile.")}});
  const long long first = add("RZP", {{"NAZWISKO", Value("Kowalska")}, {"ZGODA", Value("Marketing")}});
  const long long second = add("RZP", {{"NAZWISKO", Value("Nowak")}, {"ZGODA", Value("Marketing")}});
  const long long other = add("RZP", {{"NAZWISKO", Value("Lis")}, {"ZGODA", Value("Inna")}});
  {
    WorkArea& d = db().open("ZGODA");
    WorkArea& c = db().open("RZP");
    // The dictionary entry and the consents that name it change in one transaction. That is what
    // lets the history tell a rename from two consents that merely had their ZGODA edited.
    Database::Transaction t(db());
    d.goTo(kind);
    ASSERT_TRUE(d.lock());
    d.setField("ZGODA", Value("Reklama"));
    for (long long r : {first, second}) {
      c.goTo(r);
      ASSERT_TRUE(c.lock());
      c.setField("ZGODA", Value("Reklama"));
      // One more field changed in the second consent is enough to make its entry an ordinary Save,
      // although its ZGODA was rewritten just like the first one's.
      if (r == second) c.setField("IMIE", Value("Jan"));
      db().unlock("RZP", r);
    }
    db().unlock("ZGODA", kind);
    t.commit();
  }
  const auto a = history::ofRecord(db(), "RZP", first);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].kind, Kind::Rename);
  EXPECT_EQ(shown(a[0]), std::vector<std::string>{"ZGODA: 'Marketing' -> 'Reklama'"});
  // The rename changed the name of the kind but not its TRESC, so the entries before and after it
  // carry the same wording.
  EXPECT_EQ(a[0].wording, "Zgadzam się na e-maile.");
  EXPECT_EQ(a[1].wording, "Zgadzam się na e-maile.");
  EXPECT_EQ(history::ofRecord(db(), "RZP", second)[0].kind, Kind::Save);
  EXPECT_EQ(history::ofRecord(db(), "ZGODA", kind)[0].kind, Kind::Save);
  EXPECT_EQ(history::ofRecord(db(), "RZP", other)[0].wording, "");  // no such kind

  // The kind's text edited later: what was agreed to stays in the entries,
  // and the next change of the consent keeps the new text.
  save("ZGODA", kind, {{"TRESC", Value("Zgadzam się na SMS-y.")}});
  // Only IMIE changes here, yet the entry still records a wording: the one the consent's kind has
  // at the time of this save.
  save("RZP", first, {{"IMIE", Value("Anna")}});
  const auto b = history::ofRecord(db(), "RZP", first);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].wording, "Zgadzam się na SMS-y.");
  EXPECT_EQ(b[1].wording, "Zgadzam się na e-maile.");
  EXPECT_EQ(b[2].wording, "Zgadzam się na e-maile.");
}

TEST_F(HistoryTest, TheRegisterHistoryFiltersByDayAndUserAndListsTheDeleted) {
  const long long a = add("ZRODLO", {{"ZRODLO", Value("A")}});
  // From here on entries fall on 20 June at noon, while the record a was added on the 15th under
  // the fixture's time. The cases below rely on the days between.
  setNow(*instantOf(Date::fromYmd(2025, 6, 20), 12, 0));
  const long long b = add("ZRODLO", {{"ZRODLO", Value("B")}});
  remove("ZRODLO", b);
  const std::string who = history::ofRecord(db(), "ZRODLO", a)[0].who;
  struct Case {
    std::optional<Date> from, to;
    std::string who;
    std::vector<long long> records;  // newest first
  };
  // Record b has two entries, added and deleted, hence {b, b, a} without a filter. Both ends of
  // the range count: from 20 to 20 June finds both entries of b, up to the 19th leaves a, and from
  // the 21st there is nothing. The user has to match too.
  const Case cases[] = {
      {{}, {}, {}, {b, b, a}},
      {Date::fromYmd(2025, 6, 20), Date::fromYmd(2025, 6, 20), {}, {b, b}},
      {{}, Date::fromYmd(2025, 6, 19), {}, {a}},
      {Date::fromYmd(2025, 6, 21), {}, {}, {}},
      {{}, {}, who, {b, b, a}},
      {{}, {}, "ktos@inny", {}},
  };
  for (const Case& c : cases) {
    std::vector<long long> got;
    for (const auto& e : history::ofTable(db(), "ZRODLO", {c.from, c.to, c.who})) got.push_back(e.recno);
    EXPECT_EQ(got, c.records) << (c.from ? c.from->iso() : "-") << ".." << (c.to ? c.to->iso() : "-") << " " << c.who;
  }
  // Read a page at a time, newest first.
  history::Filter page;
  page.limit = 2;
  const auto first = history::ofTable(db(), "ZRODLO", page);
  ASSERT_EQ(first.size(), 2u);
  // The limit is exclusive. The first page holds entries 3 and 2, so asking for those before
  // number 2 gives entry 1, the record a, with nothing repeated or skipped.
  page.before = first.back().number;
  const auto next = history::ofTable(db(), "ZRODLO", page);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].recno, a);
  const auto gone = history::deleted(db(), "ZRODLO");
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].recno, b);
  EXPECT_TRUE(gone[0].restorable);
}

TEST_F(HistoryTest, ADeletedRecordIsRestoredOnceWithItsLastValues) {
  const long long r =
      add("RCP",
          {{"NAZWA", Value("Kadry")}, {"CEL", Value("Wynagrodzenia")}, {"PRZE_OD", Value(Date::fromYmd(2024, 1, 1))}});
  remove("RCP", r);
  long long back = 0;
  // An empty message means success. NAZWA is the key field that must not be taken by another
  // record, and the last argument receives the restored record's number.
  ASSERT_EQ(history::restore(db(), "RCP", r, "NAZWA", &back), "");
  // The record comes back under a new, higher number; the old one is not used again.
  ASSERT_GT(back, r);
  EXPECT_EQ(store_->text("SELECT CEL FROM RCP WHERE RECNO = " + std::to_string(back)), "Wynagrodzenia");
  const auto h = history::ofRecord(db(), "RCP", back);
  // The history follows the source of the restore back to the old number: restored under back,
  // then deleted and new under r.
  ASSERT_EQ(h.size(), 3u);  // restored, and before it the deleted record's
  EXPECT_EQ(h[0].kind, Kind::Restore);
  EXPECT_EQ(h[0].source, r);
  EXPECT_EQ(h[1].kind, Kind::Delete);
  EXPECT_EQ(h[1].recno, r);
  EXPECT_FALSE(history::deleted(db(), "RCP")[0].restorable);

  struct Refusal {
    const char* what;
    long long recno;
    const char* says;
  };
  // The restored record is deleted again and its name given to a new one, so that back is a
  // deleted record whose key is taken, while r stays one that was already restored.
  remove("RCP", back);
  const long long taken = add("RCP", {{"NAZWA", Value("Kadry")}});
  const Refusal refusals[] = {
      {"restored already", r, "już przywrócony"},
      {"its key taken again", back, "inny rekord ma już NAZWA „Kadry”"},
      {"not deleted", taken, "nie jest usunięty"},
      {"never there", 999, "nie ma historii"},
  };
  for (const Refusal& c : refusals) {
    // A refusal must also leave the table alone, so the records are counted around each attempt.
    const long long count = store_->number("SELECT count(*) FROM RCP");
    const std::string message = history::restore(db(), "RCP", c.recno, "NAZWA");
    EXPECT_NE(message.find(c.says), std::string::npos) << c.what << ": " << message;
    EXPECT_EQ(store_->number("SELECT count(*) FROM RCP"), count) << c.what;
  }
  EXPECT_TRUE(history::verify(db()).whole);
}

TEST_F(HistoryTest, AnErasedRecordLeavesNoValuesAndTheChainStillVerifies) {
  const long long keep = add("RZP", {{"NAZWISKO", Value("Zostaje")}});
  const long long r = add("RZP", {{"NAZWISKO", Value("Wymazywana")}, {"ZGODA", Value("Marketing")}});
  save("RZP", r, {{"IMIE", Value("Ewa")}});
  remove("RZP", r);
  long long back = 0;
  ASSERT_EQ(history::restore(db(), "RZP", r, "", &back), "");
  save("RZP", back, {{"POWOD_W", Value("Prośba osoby")}});
  const long long after = add("RZP", {{"NAZWISKO", Value("Po")}});

  // Erasing the restored record has to reach the entries of the deleted one it came from, since
  // those hold the same person's values under the number r.
  ASSERT_EQ(history::erase(db(), "RZP", back), "");
  EXPECT_EQ(store_->number("SELECT count(*) FROM RZP WHERE RECNO = " + std::to_string(back)), 0);
  const auto h = history::ofRecord(db(), "RZP", back);
  ASSERT_EQ(h.size(), 6u);  // erased, saved, restored; deleted, saved, new
  EXPECT_EQ(h[0].kind, Kind::Erase);
  // Starts at 1 because entry 0 is the erasure itself. The older entries keep their place in the
  // history but have lost their values, and their note names who erased them.
  for (std::size_t i = 1; i < h.size(); ++i) {
    EXPECT_TRUE(h[i].erased) << i;
    EXPECT_TRUE(h[i].changes.empty()) << i;
    EXPECT_NE(h[i].erasedNote.find("usunięte trwale"), std::string::npos) << h[i].erasedNote;
    EXPECT_NE(h[i].erasedNote.find(h[0].who), std::string::npos) << h[i].erasedNote;
  }
  // Looks into the stored table directly, because ofRecord() might merely hide values that are
  // still there. The three texts come from the new record, a save before the deletion and a save
  // after the restore.
  EXPECT_EQ(store_->number("SELECT count(*) FROM rodo_historia_tresc WHERE ZMIANY LIKE '%Wymazywana%' OR ZMIANY "
                           "LIKE '%Ewa%' OR ZMIANY LIKE '%Prośba%'"),
            0);
  EXPECT_EQ(history::ofRecord(db(), "RZP", keep).size(), 1u);
  EXPECT_EQ(history::ofRecord(db(), "RZP", after)[0].changes.size(), 1u);
  // The values are kept in rodo_historia_tresc, the hashes in rodo_historia. Taking the values out
  // in an erasure therefore leaves the links between the entries to be checked.
  const auto v = history::verify(db());
  EXPECT_TRUE(v.whole) << v.message;
  // Both numbers are refused, the erased record's and that of the deleted record it was restored
  // from.
  EXPECT_NE(history::restore(db(), "RZP", back, "").find("usunięty trwale"), std::string::npos);
  EXPECT_NE(history::restore(db(), "RZP", r, "").find("usunięty trwale"), std::string::npos);
  EXPECT_NE(history::erase(db(), "RZP", back).find("już usunięty trwale"), std::string::npos);
  // Another user editing the record: not erased.
  auto other = openAgain();
  // The other session holds the record's lock, so the erasure has to give up with a message and
  // leave the record in its table.
  ASSERT_TRUE(other->tryLock("RZP", keep));
  EXPECT_NE(history::erase(db(), "RZP", keep).find("innego użytkownika"), std::string::npos);
  EXPECT_EQ(store_->number("SELECT count(*) FROM RZP WHERE RECNO = " + std::to_string(keep)), 1);
}

// What another program does to the history with plain SQL, and where the
// check of the chain finds it: on a history without erasures, and beside
// the erasure of another record made before or after it.
struct Tampering {
  const char* what;
  // On a history of A's new record and saves (1, 4..8, and 10 after an
  // earlier erasure) and B's (2, 3), erased as 9 when it is earlier.
  const char* sql;
  long long at;  // 0: the entry after the last one there was
  const char* says;
};
// The erasure of the other record: none, made earlier than the tampering
// or later.
enum class Erasure { None, Earlier, Later };

void PrintTo(const Tampering& t, std::ostream* os) { *os << t.what; }

class HistoryTamperTest : public HistoryTest, public ::testing::WithParamInterface<std::tuple<Tampering, Erasure>> {
 protected:
  // B erased for good, and A saved once more after it.
  void eraseAndSave(long long erased, long long saved) {
    ASSERT_EQ(history::erase(db(), "RZP", erased), "");
    save("RZP", saved, {{"NAZWISKO", Value("Ryś")}});
  }
};

TEST_P(HistoryTamperTest, IsFoundAtTheFirstEntryItTouched) {
  const auto& [tampering, erasure] = GetParam();
  const long long a = add("RZP", {{"NAZWISKO", Value("Kowalska")}});
  const long long b = add("RZP", {{"NAZWISKO", Value("Wymazywana")}});
  save("RZP", b, {{"IMIE", Value("Ewa")}});
  for (const char* name : {"Nowak", "Lis", "Wilk", "Sowa", "Kot"}) save("RZP", a, {{"NAZWISKO", Value(name)}});
  if (erasure == Erasure::Earlier) eraseAndSave(b, a);
  const auto before = history::verify(db());
  EXPECT_TRUE(before.whole) << before.message;
  EXPECT_EQ(before.entries, entries());

  const long long at = tampering.at ? tampering.at : entries() + 1;
  otherProgram(tampering.sql);
  if (erasure == Erasure::Later) eraseAndSave(b, a);
  const auto v = history::verify(db());
  EXPECT_FALSE(v.whole);
  EXPECT_EQ(v.at, at) << v.message;
  EXPECT_NE(v.message.find(tampering.says), std::string::npos) << v.message;
  EXPECT_NE(v.message.find("nr " + std::to_string(at) + " "), std::string::npos) << v.message;
}

const Tampering kTamperings[] = {
    {"a value edited", "UPDATE rodo_historia_tresc SET ZMIANY = replace(ZMIANY, 'Wilk', 'Wolf') WHERE NR = 6", 6,
     "Zmieniono treść wpisu"},
    {"who edited", "UPDATE rodo_historia SET KTO = 'ktos@inny' WHERE NR = 6", 6, "został zmieniony"},
    {"when edited", "UPDATE rodo_historia SET KIEDY = KIEDY - 3600 WHERE NR = 6", 6, "został zmieniony"},
    {"an entry deleted", "DELETE FROM rodo_historia WHERE NR = 6", 6, "Brakuje wpisu"},
    {"its hashes made again by hand",
     "UPDATE rodo_historia SET SKROT_TRESCI = SKROT, SKROT = SKROT_TRESCI WHERE NR = 6", 6, "Zmieniono treść wpisu"},
    {"an entry inserted at the end",
     "INSERT INTO rodo_historia SELECT NR + 1, KIEDY, KTO, TABELA, REKORD, RODZAJ, ZRODLO, SKROT_TRESCI, SKROT "
     "FROM rodo_historia WHERE NR = (SELECT max(NR) FROM rodo_historia)",
     0, "został zmieniony albo dopisany"},
    {"entries moved up over a deleted one",
     "DELETE FROM rodo_historia WHERE NR = 6; DELETE FROM rodo_historia_tresc WHERE NR = 6; "
     "UPDATE rodo_historia SET NR = NR - 1 WHERE NR = 7; UPDATE rodo_historia SET NR = NR - 1 WHERE NR = 8; "
     "UPDATE rodo_historia_tresc SET NR = NR - 1 WHERE NR = 7; UPDATE rodo_historia_tresc SET NR = NR - 1 WHERE NR = 8",
     6, "został zmieniony albo dopisany"},
    {"values taken out without an erasure", "DELETE FROM rodo_historia_tresc WHERE NR = 6", 6,
     "Usunięto poza programem treść wpisu"},
};

// The erasure's own entry touched: found there, and the values it erased
// never told as taken out.
const Tampering kErasureTamperings[] = {
    {"its list edited", "UPDATE rodo_historia_tresc SET ZMIANY = '2' WHERE NR = 9", 9, "Zmieniono treść wpisu"},
    {"its values taken out", "DELETE FROM rodo_historia_tresc WHERE NR = 9", 9, "Usunięto poza programem treść wpisu"},
    {"who erased edited", "UPDATE rodo_historia SET KTO = 'ktos@inny' WHERE NR = 9", 9, "został zmieniony"},
    {"it deleted", "DELETE FROM rodo_historia WHERE NR = 9", 9, "Brakuje wpisu"},
};

// A test's name: what was done, and when the erasure was made.
std::string tamperingName(const ::testing::TestParamInfo<HistoryTamperTest::ParamType>& param) {
  constexpr const char* kErasures[] = {"", "_after_an_erasure", "_before_an_erasure"};
  std::string name;
  for (const char c : std::string(std::get<0>(param.param).what))
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name + kErasures[static_cast<int>(std::get<1>(param.param))];
}

INSTANTIATE_TEST_SUITE_P(Cases, HistoryTamperTest,
                         ::testing::Combine(::testing::ValuesIn(kTamperings),
                                            ::testing::Values(Erasure::None, Erasure::Earlier, Erasure::Later)),
                         tamperingName);
INSTANTIATE_TEST_SUITE_P(OfAnErasure, HistoryTamperTest,
                         ::testing::Combine(::testing::ValuesIn(kErasureTamperings),
                                            ::testing::Values(Erasure::Earlier)),
                         tamperingName);

// Writers in several processes at once: one chain, every entry in it.
TEST_F(HistoryTest, WritersInSeveralProcessesMakeOneChain) {
  constexpr int kWriters = 3, kSaves = 25;
  std::vector<long long> records;
  // Each writer gets a record of its own, made before the processes start. They never wait for
  // each other's record locks, so what they compete for is the end of the chain.
  for (int w = 0; w < kWriters; ++w) records.push_back(add("RUP", {{"NAZWISKO", Value("Start")}}));
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      int code = 0;
      try {
        // The child opens its own session: a connection inherited through fork must not be used on
        // both sides. It also leaves by _exit, so that the parent's fixture is not torn down a
        // second time in the child.
        auto mine = store_->open();
        WorkArea& a = mine->open("RUP");
        for (int i = 1; i <= kSaves; ++i) {
          a.goTo(records[static_cast<std::size_t>(w)]);
          Database::Transaction t(*mine);
          if (!a.lock(std::chrono::seconds(5))) code = 2;
          a.setField("NAZWISKO", Value("Zapis " + std::to_string(i)));
          mine->unlock("RUP", a.recno());
          t.commit();
        }
      } catch (...) {
        code = 1;
      }
      ::_exit(code);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const auto v = history::verify(db());
  EXPECT_TRUE(v.whole) << v.message;
  // Each record has its New entry and 25 saves, which makes 3 * 26 = 78 entries in one chain.
  EXPECT_EQ(v.entries, kWriters * (kSaves + 1));
  for (long long r : records) EXPECT_EQ(history::ofRecord(db(), "RUP", r).size(), kSaves + 1u);
}

// Two workstations restoring the same deleted record at once: it comes back
// once, and the other is told it was restored already.
TEST_F(HistoryTest, TwoProcessesRestoringOneRecordAtOnceRestoreItOnce) {
  const long long r = add("ZRODLO", {{"ZRODLO", Value("Telefon")}});
  remove("ZRODLO", r);
  constexpr int kProcesses = 3;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      // One letter for each outcome: R restored, A told that it was restored already, X another
      // message, E an exception, which is the value left standing if nothing replaces it.
      char answer = 'E';
      try {
        auto mine = store_->open();
        const std::string message = history::restore(*mine, "ZRODLO", r, "ZRODLO");
        answer = message.empty() ? 'R' : message.find("już przywrócony") != std::string::npos ? 'A' : 'X';
      } catch (...) {
      }
      [[maybe_unused]] auto n = ::write(fds[1], &answer, 1);
      ::_exit(0);
    }
    children.push_back(pid);
  }
  ::close(fds[1]);
  std::string answers;
  // Reading ends when no process holds the writing end any more. The parent's copy has to be
  // closed before this loop, or it would wait forever after the last answer.
  for (char c; ::read(fds[0], &c, 1) == 1;) answers += c;
  ::close(fds[0]);
  for (pid_t pid : children) ::waitpid(pid, nullptr, 0);
  // The processes finish in no fixed order, so the letters are sorted before they are compared.
  std::sort(answers.begin(), answers.end());
  EXPECT_EQ(answers, "AAR");  // one restored, the others told
  EXPECT_EQ(store_->number("SELECT count(*) FROM ZRODLO"), 1);
  EXPECT_TRUE(history::verify(db()).whole);
}

// A writer killed at any moment of its saves: each committed save has its
// entry, and no entry is there without its save.
TEST_F(HistoryTest, AWriterKilledInTheMiddleOfItsSavesLeavesEachSaveWithItsEntry) {
  // UWAGI serves as a counter of committed saves. It lives in the record itself, so it is rolled
  // back along with a save that was cut off.
  const long long r = add("RUP", {{"UWAGI", Value("0")}});
  for (int round = 0; round < 4; ++round) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      try {
        auto mine = store_->open();
        WorkArea& a = mine->open("RUP");
        for (int i = 1;; ++i) {
          a.goTo(r);
          Database::Transaction t(*mine);
          if (!a.lock(std::chrono::seconds(5))) ::_exit(2);
          // Read under the lock and inside the transaction, then written one higher, so the stored
          // number goes up by exactly one with each commit, over all four rounds.
          const long long n = std::stoll(a.field("UWAGI").asText());
          a.setField("UWAGI", Value(std::to_string(n + 1)));
          a.setField("NAZWISKO", Value("Zapis " + std::to_string(i)));
          mine->unlock("RUP", r);
          t.commit();
        }
      } catch (...) {
      }
      ::_exit(1);
    }
    // The pauses grow from 150 to 360 milliseconds, so that the kill hits a different moment of
    // the endless loop in each round.
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + 70 * round));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  reopen();
  const long long saves = std::stoll(store_->text("SELECT UWAGI FROM RUP WHERE RECNO = " + std::to_string(r)));
  EXPECT_GT(saves, 0);
  const auto h = history::ofRecord(db(), "RUP", r);
  // With a counter of n there must be n + 1 entries. Fewer would be a save without its entry, more
  // an entry whose save was lost.
  ASSERT_EQ(static_cast<long long>(h.size()), saves + 1);  // the new record and every save
  ASSERT_EQ(h[0].changes.size(), 2u);
  EXPECT_EQ(h[0].changes[1].field, "UWAGI");
  // The newest entry has to carry the very number stored in the record, which ties the last save
  // that survived to the last entry and not just their counts.
  EXPECT_EQ(h[0].changes[1].after->toText(), std::to_string(saves));
  const auto v = history::verify(db());
  EXPECT_TRUE(v.whole) << v.message;
}

// A session links its entries on from the last one it wrote while nobody
// else writes (PostgreSQL: without reading it first). When another session
// wrote meanwhile, or this session's own entries were refused or never
// committed, each change still keeps its entry and the chain stays whole.
TEST_F(HistoryTest, EntriesLinkOnFromTheLastOneWhateverHappenedSinceThisSessionsOwn) {
  // Where the refusal strikes: at the insert of the entry, or at the commit when the entries are
  // already in.
  enum class Refusal { None, TheEntry, TheCommit };
  struct Case {
    const char* what;
    Refusal refusal;
    bool otherSaves;
  };
  const Case cases[] = {
      {"another session saved since", Refusal::None, true},
      {"the history refused this session's entry", Refusal::TheEntry, false},
      {"this session's commit failed behind its entries, and another session took their numbers", Refusal::TheCommit,
       true},
  };
  if (pg())
    store_->exec(
        "CREATE FUNCTION odmowa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'odmowa'; END $$");
  // Stays open through all the cases, so it too has entries of its own to link on from that are no
  // longer the last ones when its turn comes again.
  auto other = openAgain();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const long long r = add("ZRODLO", {{"ZRODLO", Value("Start")}});
    save("ZRODLO", r, {{"ZRODLO", Value("Pierwszy")}});
    // Two saves in a row give this session a last entry of its own to go on from before something
    // comes in between.
    save("ZRODLO", r, {{"ZRODLO", Value("Drugi")}});
    const long long before = entries();
    if (c.refusal != Refusal::None) {
      // SQLite uses the same trigger for both kinds of refusal, so there the insert is what fails.
      // Only PostgreSQL tells a refused entry from a failed commit.
      if (!pg())
        store_->exec("CREATE TRIGGER odmowa BEFORE INSERT ON rodo_historia BEGIN SELECT RAISE(ABORT, 'odmowa'); END");
      else if (c.refusal == Refusal::TheEntry)
        store_->exec("CREATE TRIGGER odmowa BEFORE INSERT ON rodo_historia FOR EACH ROW EXECUTE FUNCTION odmowa()");
      else  // the entries are in, the COMMIT fails
        store_->exec(
            "CREATE CONSTRAINT TRIGGER odmowa AFTER INSERT ON rodo_historia DEFERRABLE INITIALLY DEFERRED FOR EACH "
            "ROW EXECUTE FUNCTION odmowa()");
      EXPECT_THROW(save("ZRODLO", r, {{"ZRODLO", Value("Odrzucony")}}), Error);
      // Has to go before the saves below, which must succeed in both sessions.
      store_->exec("DROP TRIGGER odmowa" + std::string(pg() ? " ON rodo_historia" : ""));
      EXPECT_EQ(entries(), before);
      EXPECT_EQ(store_->text("SELECT ZRODLO FROM ZRODLO WHERE RECNO = " + std::to_string(r)), "Drugi");
    }
    std::string last = "Drugi";
    if (c.otherSaves) {
      saveIn(*other, "ZRODLO", r, {{"ZRODLO", Value("Innej sesji")}});
      last = "Innej sesji";
    }
    save("ZRODLO", r, {{"ZRODLO", Value("Po")}});
    EXPECT_EQ(entries(), before + (c.otherSaves ? 2 : 1));
    const auto h = history::ofRecord(db(), "ZRODLO", r);
    ASSERT_FALSE(h.empty());
    // The value before must be the other session's where that one saved last, so a save compares
    // with what is stored now and not with what this session wrote earlier.
    EXPECT_EQ(shown(h[0]), std::vector<std::string>{"ZRODLO: '" + last + "' -> 'Po'"});
    const auto v = history::verify(db());
    EXPECT_TRUE(v.whole) << v.message;
    EXPECT_EQ(v.entries, entries());
  }
}

// The program's role may only add to the history on an office's server:
// every kind of change still works.
class PgHistoryRoleTest : public HistoryTest {};

TEST_F(PgHistoryRoleTest, ARoleThatCannotUpdateOrDeleteTheHistoryStillRecordsEveryChange) {
  store_->exec("REVOKE UPDATE, DELETE, TRUNCATE ON rodo_historia FROM CURRENT_USER");
  // DELETE is left to the role on this table, because an erasure takes the values out of it. The
  // entries themselves, in rodo_historia, can neither be changed nor deleted.
  store_->exec("REVOKE UPDATE, TRUNCATE ON rodo_historia_tresc FROM CURRENT_USER");
  reopen();
  // Makes sure that the rights are really gone; otherwise the rest would pass without testing
  // anything.
  EXPECT_THROW(store_->exec("UPDATE rodo_historia SET KTO = 'x'"), std::runtime_error);
  const long long r = add("RCP", {{"NAZWA", Value("Kadry")}});
  save("RCP", r, {{"NAZWA", Value("Płace")}});
  remove("RCP", r);
  ASSERT_EQ(history::restore(db(), "RCP", r, "NAZWA"), "");
  {
    Database::Transaction t(db());
    // One record with as many empty values as the table has fields. An import in which nothing is
    // filled in still counts as a change and gets its entry.
    db().appendRecords("RCP", {std::vector<Value>(tables::find("RCP")->fields.size(), Value())});
    t.commit();
  }
  const long long gone = add("RCP", {{"NAZWA", Value("Do wymazania")}});
  ASSERT_EQ(history::erase(db(), "RCP", gone), "");
  const auto v = history::verify(db());
  EXPECT_TRUE(v.whole) << v.message;
  // New, save, delete, restore, import, the second new record and its erasure make 7.
  EXPECT_EQ(v.entries, 7);
}

}  // namespace
}  // namespace rodo::data::testing
