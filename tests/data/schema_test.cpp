// The SQLite database file: the schema created once and upgraded in numbered
// steps, private file modes, WAL, and clear messages for files that cannot be
// used. (pg_schema_test.cpp holds the same for a PostgreSQL server.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "catalog.h"
#include "order_sql.h"
#include "registers_schema.h"
#include "rodo/data/breach_handling.h"
#include "rodo/data/polish_text.h"
#include "sqlite_schema.h"
#include "test_support.h"
#include "view_sql.h"

namespace rodo::data::testing {
namespace {

std::string plan(const RawDb& raw, const std::string& sql) { return sqlitePlan(raw, sql); }

class SqliteSchemaTest : public DataTest {
 protected:
  std::filesystem::path file() const { return *store_->file(); }
};

TEST_F(SqliteSchemaTest, EveryFieldIsAColumnOfItsKind) {
  db_.reset();
  RawDb raw(file());
  EXPECT_EQ(raw.number("PRAGMA user_version"), latestSchemaVersion());
  EXPECT_EQ(raw.number("PRAGMA application_id"), kApplicationId);
  for (const tables::Table* t : catalog()) {
    const std::string table(t->name);
    EXPECT_EQ(raw.text("SELECT name FROM pragma_table_info('" + table + "') WHERE pk = 1"), "RECNO") << table;
    for (const tables::Field& f : t->fields) {
      const std::string where = "FROM pragma_table_info('" + table + "') WHERE name = '" + std::string(f.name) + "'";
      const bool logical = f.kind == tables::Kind::Logical;
      EXPECT_EQ(raw.text("SELECT type " + where), logical ? "INTEGER" : "TEXT") << table << "." << f.name;
      EXPECT_EQ(raw.number("SELECT \"notnull\" " + where), f.kind == tables::Kind::Date ? 0 : 1)
          << table << "." << f.name;
    }
  }
}

TEST_F(SqliteSchemaTest, OrdersAndSearchesUseTheirIndexes) {
  db_.reset();
  RawDb raw(file());
  for (const tables::Table* t : catalog()) {
    const std::string table(t->name);
    for (int order = 1; order <= static_cast<int>(t->sortFields.size()); ++order) {
      const std::string e = sortExpression(*t, order);
      const std::string p = plan(raw, "SELECT RECNO FROM " + table + " ORDER BY " + e + ", RECNO LIMIT 1");
      EXPECT_EQ(p.find("TEMP B-TREE"), std::string::npos) << table << " order " << order << ": " << p;
      const std::string seek =
          plan(raw, "SELECT RECNO FROM " + table + " WHERE " + e + " = ?1 AND RECNO > ?2 ORDER BY RECNO LIMIT 1");
      EXPECT_NE(seek.find("USING"), std::string::npos) << table << " order " << order << ": " << seek;
    }
    for (std::string_view name : t->searchFields) {
      const std::string p =
          plan(raw, "SELECT RECNO FROM " + table + " WHERE " + searchExpression(*tables::findField(*t, name)) +
                        " = ?1 AND RECNO <> ?2 ORDER BY RECNO LIMIT 1");
      EXPECT_NE(p.find("USING INDEX"), std::string::npos) << table << "." << name << ": " << p;
    }
  }
}

// "Do zrobienia" reads the requests not answered by due date from their
// partial index, without sorting.
TEST_F(SqliteSchemaTest, OpenRequestsAreReadFromTheirIndex) {
  db_.reset();
  const std::string p =
      plan(RawDb(file()),
           "SELECT RECNO, OSOBA, RODZAJ, TERMIN FROM RZO WHERE " + std::string(kSqliteOpenRequests) + " ORDER BY " +
               orderBySql(Dialect::Sqlite, orderKey(Dialect::Sqlite, *findTable("RZO"), 1), true) + " LIMIT 5");
  EXPECT_NE(p.find("RZO_OPEN"), std::string::npos) << p;
  EXPECT_EQ(p.find("TEMP B-TREE"), std::string::npos) << p;
}

// The statements a work area runs for a find: the trigram index answers
// the words of three characters or more, the order index the order.
TEST_F(SqliteSchemaTest, FindUsesItsTrigramIndexAndKeepsTheOrderIndex) {
  db_.reset();
  RawDb raw(file());
  for (const tables::Table* t : catalog()) {
    const std::string table(t->name);
    const Condition c = viewCondition(Dialect::Sqlite, *t, View{1, false, "abcd xy", {}}, 10);
    const std::string e = sortExpression(*t, 1);
    const std::string p =
        plan(raw, "SELECT RECNO FROM " + table + " WHERE 1" + c.sql + " ORDER BY " + e + ", RECNO LIMIT 30");
    EXPECT_NE(p.find("SCAN " + findTableName(*t) + " VIRTUAL TABLE INDEX"), std::string::npos) << table << ": " << p;
    const std::string counted = plan(raw, "SELECT count(*) FROM " + table + " WHERE 1" + c.sql);
    EXPECT_NE(counted.find(findTableName(*t) + " VIRTUAL TABLE INDEX"), std::string::npos) << table << ": " << counted;
  }
}

TEST_F(SqliteSchemaTest, IsCreatedOnceAndKeptOnReopening) {
  WorkArea& a = db().open("ZGODA");
  appendText(db(), a, "ZGODA", "Newsletter");
  db_.reset();
  const long long objects = RawDb(file()).number("SELECT count(*) FROM sqlite_schema");
  reopen();
  reopen();
  EXPECT_EQ(db().open("ZGODA").field("ZGODA"), Value("Newsletter"));
  db_.reset();
  RawDb raw(file());
  EXPECT_EQ(raw.number("SELECT count(*) FROM sqlite_schema"), objects);
  EXPECT_EQ(raw.number("SELECT count(*) FROM ZGODA"), 1);
}

TEST(SqliteSchemaUpgrade, OlderFileIsUpgradedAndKeepsItsRecords) {
  TempDir dir;
  const auto file = dir.file("stara.db");
  {
    RawDb raw(file, true);
    raw.exec("BEGIN");
    applySchemaStep(raw.db, 1);
    raw.exec("PRAGMA application_id = " + std::to_string(kApplicationId) + "; PRAGMA user_version = 1");
    raw.exec("INSERT INTO ZGODA (ZGODA, TRESC) VALUES ('Marketing  ', 'Treść'), ('Profilowanie', '')");
    raw.exec("INSERT INTO RZP (NAZWISKO, ZGODA, DATA) VALUES ('Kowalska', 'Marketing', '2023-05-04')");
    raw.exec("COMMIT");
  }
  {
    auto db = Database::openSqlite(file);
    WorkArea& zgoda = db->open("ZGODA");
    EXPECT_EQ(zgoda.count(), 2);  // counts start from the records already there
    EXPECT_EQ(zgoda.field("TRESC"), Value("Treść"));
    EXPECT_TRUE(db->exists("ZGODA", "ZGODA = 'Marketing'", 0));
    WorkArea& rzp = db->open("RZP");
    EXPECT_EQ(rzp.field("DATA"), Value(Date::fromYmd(2023, 5, 4)));
    appendText(*db, rzp, "NAZWISKO", "Nowak");
    EXPECT_EQ(rzp.count(), 2);
  }
  RawDb raw(file);
  EXPECT_EQ(raw.number("PRAGMA user_version"), latestSchemaVersion());
  EXPECT_EQ(raw.number("SELECT count(*) FROM sqlite_schema WHERE name = 'ZGODA_KEY_ZGODA'"), 1);
  EXPECT_EQ(raw.number("SELECT n FROM rodo_row_counts WHERE tbl = 'RZP'"), 2);
}

// The records a find shows, by surname, in the order shown.
std::vector<std::string> found(WorkArea& a, const std::string& words) { return foundTexts(a, words, "NAZWISKO"); }

void expectIntact(const std::filesystem::path& file) {
  RawDb raw(file);
  EXPECT_EQ(raw.text("PRAGMA integrity_check"), "ok");
  for (const tables::Table* t : catalog()) {
    const std::string fts = findTableName(*t);
    // Rank 1: the index compared with the rows of the register themselves.
    EXPECT_NO_THROW(raw.exec("INSERT INTO " + fts + " (" + fts + ", rank) VALUES ('integrity-check', 1)")) << fts;
  }
}

// Another program writing the registers with plain SQL, while this session
// is open: the triggers keep the search right, the Polish order index is
// written by the shell's built-in functions, and both checks pass.
TEST_F(SqliteSchemaTest, TheSqliteShellsWritesKeepTheSearchRight) {
  WorkArea& a = db().open("RZP");
  for (const char* name : {"Łódź", "Kowalska", "Nowak", "Żak"}) appendText(db(), a, "NAZWISKO", name);
  EXPECT_EQ(found(a, "lodz"), std::vector<std::string>{"Łódź"});
  EXPECT_EQ(sqliteShell(file(),
                        "SELECT NAZWISKO FROM RZP WHERE RECNO IN (SELECT rowid FROM RZP_FIND WHERE RZP_FIND MATCH "
                        "'\"alsk\"') ORDER BY NAZWISKO;"),
            "Kowalska\n");
  sqliteShell(file(),
              "INSERT INTO RZP (NAZWISKO, IMIE) VALUES ('Źdźbło', 'Gżegżółka'), ('Ćma', 'Ala');"
              "UPDATE RZP SET NAZWISKO = 'Wróbel' WHERE NAZWISKO = 'Łódź';"
              "UPDATE RZP SET IMIE = 'Łucja' WHERE NAZWISKO = 'Nowak';"
              "UPDATE RZP SET RECNO = 100 WHERE NAZWISKO = 'Żak';"
              "DELETE FROM RZP WHERE NAZWISKO = 'Kowalska';");
  a.refresh();
  EXPECT_EQ(found(a, "lodz"), std::vector<std::string>{});
  EXPECT_EQ(found(a, "WROBEL"), std::vector<std::string>{"Wróbel"});
  EXPECT_EQ(found(a, "kowalska"), std::vector<std::string>{});
  EXPECT_EQ(found(a, "zdzblo gzegzolka"), std::vector<std::string>{"Źdźbło"});
  EXPECT_EQ(found(a, "nowak lucja"), std::vector<std::string>{"Nowak"});
  EXPECT_EQ(found(a, "ak"), (std::vector<std::string>{"Nowak", "Żak"}));
  EXPECT_EQ(found(a, "zak"), std::vector<std::string>{"Żak"});
  EXPECT_EQ(found(a, ""), (std::vector<std::string>{"Ćma", "Nowak", "Wróbel", "Źdźbło", "Żak"}));
  db_.reset();
  expectIntact(file());
}

// A file of version 2 (byte order, no search) keeps every record and then
// finds and sorts them as a new one does.
TEST(SqliteSchemaUpgrade, VersionTwoFileGainsPolishOrderAndTheSearch) {
  TempDir dir;
  const auto file = dir.file("wersja2.db");
  {
    RawDb raw(file, true);
    raw.exec("BEGIN");
    applySchemaStep(raw.db, 1);
    applySchemaStep(raw.db, 2);
    raw.exec("PRAGMA application_id = " + std::to_string(kApplicationId) + "; PRAGMA user_version = 2");
    raw.exec(
        "INSERT INTO RZP (NAZWISKO, IMIE, ZRODLO) VALUES ('Zieliński', 'Jan', 'Sklep'), ('Łęcka', 'Ewa', 'Łódź'), "
        "('Dąbek', 'Ola', 'Sklep'), ('Dziedzic', 'Piotr', 'Poczta'), ('Ćwik', 'Anna', 'Łódź')");
    raw.exec("INSERT INTO ZRODLO (ZRODLO) VALUES ('Żuraw'), ('Łąka'), ('Zamek'), ('Ala')");
    raw.exec("COMMIT");
  }
  {
    auto db = Database::openSqlite(file);
    WorkArea& rzp = db->open("RZP");
    EXPECT_EQ(rzp.count(), 5);
    EXPECT_EQ(found(rzp, ""), (std::vector<std::string>{"Ćwik", "Dąbek", "Dziedzic", "Łęcka", "Zieliński"}));
    EXPECT_EQ(found(rzp, "LODZ"), (std::vector<std::string>{"Ćwik", "Łęcka"}));
    rzp.setView(View{1, true, "sklep", {}});
    EXPECT_EQ(rzp.count(), 2);
    rzp.goTop();
    EXPECT_EQ(rzp.field("NAZWISKO"), Value("Zieliński"));
    WorkArea& zrodlo = db->open("ZRODLO");
    zrodlo.setOrder(1);
    std::vector<std::string> names;
    for (zrodlo.goTop(); !zrodlo.atEnd(); zrodlo.skip(1)) names.push_back(zrodlo.field("ZRODLO").asText());
    EXPECT_EQ(names, (std::vector<std::string>{"Ala", "Łąka", "Zamek", "Żuraw"}));
  }
  EXPECT_EQ(RawDb(file).number("PRAGMA user_version"), latestSchemaVersion());
  expectIntact(file);
}

// A file of version 3 (the search, no host tables) keeps its breaches and
// gains the handling of breaches and the controller's data: a handling is
// stored for a breach already there and goes when the sqlite3 shell deletes
// that breach, and the search still agrees with the rows.
TEST(SqliteSchemaUpgrade, VersionThreeFileGainsTheHandlingOfBreaches) {
  TempDir dir;
  const auto file = dir.file("wersja3.db");
  {
    RawDb raw(file, true);
    raw.exec("BEGIN");
    for (int step = 1; step <= 3; ++step) applySchemaStep(raw.db, step);
    raw.exec("PRAGMA application_id = " + std::to_string(kApplicationId) + "; PRAGMA user_version = 3");
    raw.exec(
        "INSERT INTO RNP (DATA, RODZAJ, OB_NAD, OB_OS) VALUES ('2024-03-01', 'Utrata laptopa', 1, 0), "
        "('2024-03-02', 'Błędna wysyłka', 0, 1)");
    raw.exec("INSERT INTO RZP (NAZWISKO, IMIE) VALUES ('Łęcka', 'Ewa')");
    raw.exec("COMMIT");
  }
  {
    auto db = Database::openSqlite(file);
    WorkArea& rnp = db->open("RNP");
    EXPECT_EQ(rnp.count(), 2);
    rnp.setView(View{1, false, "wysylka", {}});
    ASSERT_EQ(rnp.count(), 1);
    rnp.goTo(rnp.recnoAt(0));
    EXPECT_EQ(rnp.field("RODZAJ"), Value("Błędna wysyłka"));
    EXPECT_EQ(found(db->open("RZP"), "lecka"), std::vector<std::string>{"Łęcka"});
    BreachHandling h = readHandling(*db, 1);
    EXPECT_EQ(h.version, 0);
    h.handler = "Anna Nowak";
    ASSERT_EQ(saveHandling(*db, h), HandlingSave::Saved);
    EXPECT_EQ(readHandling(*db, 1).handler, "Anna Nowak");
  }
  EXPECT_EQ(RawDb(file).number("PRAGMA user_version"), latestSchemaVersion());
  EXPECT_EQ(RawDb(file).number("SELECT count(*) FROM rodo_obsluga_naruszen"), 1);
  sqliteShell(file, "DELETE FROM RNP WHERE RECNO = 1;");
  EXPECT_EQ(RawDb(file).number("SELECT count(*) FROM rodo_obsluga_naruszen"), 0);
  EXPECT_EQ(RawDb(file).number("SELECT count(*) FROM RNP"), 1);
  expectIntact(file);
}

// The names of the activities the search of RCP finds for these words.
std::vector<std::string> activitiesFound(WorkArea& a, const std::string& words) {
  return foundTexts(a, words, "NAZWA");
}

// A file of the version before the processor's and the requests' registers:
// its activities keep every value and show the legal basis and the transfer
// empty; the search of RCP, made again, finds by the old fields and the new
// ones, also after the sqlite3 shell writes them; the new tables count and
// search what the shell adds to them.
TEST(SqliteSchemaUpgrade, FileBeforeTheNewRegistersGainsThemAndTheActivitysLegalBasis) {
  TempDir dir;
  const auto file = dir.file("przed.db");
  const int before = kSqliteRegistersStep - 1;
  {
    RawDb raw(file, true);
    raw.exec("BEGIN");
    for (int step = 1; step <= before; ++step) applySchemaStep(raw.db, step);
    raw.exec("PRAGMA application_id = " + std::to_string(kApplicationId) +
             "; PRAGMA user_version = " + std::to_string(before));
    raw.exec(
        "INSERT INTO RCP (NAZWA, CEL, PRZE_OD) VALUES ('Kadry', 'Wynagrodzenia', '2024-01-31'), ('Łąki', "
        "'Dzierżawa', NULL)");
    raw.exec("COMMIT");
  }
  {
    auto db = Database::openSqlite(file);
    WorkArea& rcp = db->open("RCP");
    EXPECT_EQ(rcp.count(), 2);
    rcp.goTo(1);
    EXPECT_EQ(rcp.field("CEL"), Value("Wynagrodzenia"));
    EXPECT_EQ(rcp.field("PRZE_OD"), Value(Date::fromYmd(2024, 1, 31)));
    for (const char* f : {"PODSTAWA", "PODST_UW", "PRZEKAZ", "PRZ_ZABEZ"}) EXPECT_EQ(rcp.field(f), Value("")) << f;
    EXPECT_EQ(activitiesFound(rcp, "dzierzawa"), std::vector<std::string>{"Łąki"});
    ASSERT_TRUE(db->tryLock("RCP", 1));
    rcp.goTo(1);
    rcp.setField("PODSTAWA", Value("art. 6 ust. 1 lit. c"));
    rcp.setField("PRZEKAZ", Value("Chmura Sp., Kanada"));
    db->unlock("RCP", 1);
    EXPECT_EQ(activitiesFound(rcp, "kanada"), std::vector<std::string>{"Kadry"});
    EXPECT_EQ(activitiesFound(rcp, "lit. c"), std::vector<std::string>{"Kadry"});
    EXPECT_EQ(db->open("RKP").count(), 0);
    EXPECT_EQ(db->open("RZO").count(), 0);
  }
  EXPECT_EQ(RawDb(file).number("PRAGMA user_version"), latestSchemaVersion());
  sqliteShell(file,
              "UPDATE RCP SET PRZ_ZABEZ = 'Wiążące reguły korporacyjne' WHERE RECNO = 2;"
              "INSERT INTO RZO (DATA, OSOBA, RODZAJ) VALUES ('2025-01-31', 'Żaneta Kęsik', 'dostęp');"
              "INSERT INTO RKP (ADMIN, KATEGORIE) VALUES ('Żuraw sp. z o.o.', 'Księgowość');");
  {
    auto db = Database::openSqlite(file);
    EXPECT_EQ(activitiesFound(db->open("RCP"), "wiazace"), std::vector<std::string>{"Łąki"});
    expectNewRegistersFindTheirRows(*db);
  }
  expectIntact(file);
}

void expectRefused(const std::filesystem::path& file, const std::string& fragment) {
  try {
    Database::openSqlite(file);
    ADD_FAILURE() << "opened " << file;
  } catch (const Error& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(fragment), std::string::npos) << message;
  }
}

TEST(SqliteSchemaUpgrade, NewerFileIsRefusedAndLeftAlone) {
  TempDir dir;
  const auto file = dir.file("nowsza.db");
  { Database::openSqlite(file); }
  RawDb(file).exec("PRAGMA user_version = " + std::to_string(latestSchemaVersion() + 1));
  expectRefused(file, "nowszej wersji programu");
  EXPECT_EQ(RawDb(file).number("PRAGMA user_version"), latestSchemaVersion() + 1);
}

TEST(SqliteSchemaUpgrade, DatabaseOfAnotherProgramIsRefusedAndLeftAlone) {
  TempDir dir;
  const auto file = dir.file("obca.db");
  RawDb(file, true).exec("CREATE TABLE faktury (nr INTEGER)");
  expectRefused(file, "innego programu");
  EXPECT_EQ(RawDb(file).number("SELECT count(*) FROM sqlite_schema"), 1);
}

TEST(SqliteDatabaseFile, IsPrivateToItsOwnerAndInWalMode) {
  TempDir dir;
  const auto file = dir.file("prywatna.db");
  const mode_t old = ::umask(0);  // what the program does must not depend on the umask
  auto db = Database::openSqlite(file);
  ::umask(old);
  WorkArea& a = db->open("ZRODLO");
  appendText(*db, a, "ZRODLO", "x");
  for (const std::string suffix : {"", "-wal", "-shm", ".locks"}) {
    struct stat st {};
    ASSERT_EQ(::stat((file.string() + suffix).c_str(), &st), 0) << suffix;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
  }
  EXPECT_EQ(RawDb(file).text("PRAGMA journal_mode"), "wal");
}

// Processes that start together on a file that does not exist yet: each
// one makes or finds the same database, none refuses it half made.
TEST(SqliteDatabaseFile, IsMadeOnceByProcessesStartingTogether) {
  TempDir dir;
  const auto file = dir.file("nowa.db");
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < 8; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(go[1]);
      char c;
      [[maybe_unused]] auto n = ::read(go[0], &c, 1);  // until the parent lets all go at once
      try {
        auto db = Database::openSqlite(file);
        WorkArea& a = db->open("ZRODLO");
        appendText(*db, a, "ZRODLO", "Proces " + std::to_string(i));
      } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);
  for (const pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  RawDb raw(file);
  EXPECT_EQ(raw.number("PRAGMA user_version"), latestSchemaVersion());
  EXPECT_EQ(raw.number("SELECT count(*) FROM ZRODLO"), 8);
}

struct BadFile {
  const char* name;
  const char* contents;  // written to the file when not null
  const char* fragment;  // expected in the message
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class SqliteBadFileTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(SqliteBadFileTest, IsRefusedWithAPolishMessage) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  const auto file = dir.path() / GetParam().name;
  if (GetParam().contents) std::ofstream(file) << GetParam().contents;
  expectRefused(file, GetParam().fragment);
  expectRefused(file, dir.path().string());  // the message names the place
}

INSTANTIATE_TEST_SUITE_P(
    Files, SqliteBadFileTest,
    ::testing::Values(BadFile{"notatki.txt",
                              "To jest zwykły plik tekstowy, a nie baza danych: ma w sobie zdecydowanie więcej niż "
                              "sto bajtów, żeby nagłówek na pewno nie pasował do niczego.",
                              "nie jest bazą danych"},
                      BadFile{"brak/rejestry.db", nullptr, "nie istnieje"},
                      BadFile{"notatki.txt/rejestry.db", "plik zamiast folderu", "nie istnieje"},
                      BadFile{"folder", nullptr, "jest folderem"}));

// Opens the file as a user who may not read or write what the test made.
std::string openAsAnotherUser(const std::filesystem::path& file) {
  return asAnotherUser([&]() -> std::string {
    try {
      Database::openSqlite(file);
      return "otwarto";
    } catch (const Error& e) {
      return e.what();
    }
  });
}

struct Denied {
  const char* name;
  // Modes of the folder "f" and of the file in it: for another user when the
  // tests run as root (root may do anything), for the owner otherwise.
  mode_t folderForOthers, fileForOthers;
  mode_t folderForOwner, fileForOwner;
  const char* fragment;
};

void PrintTo(const Denied& c, std::ostream* os) { *os << c.name; }

class SqliteDeniedTest : public ::testing::TestWithParam<Denied> {};

TEST_P(SqliteDeniedTest, IsRefusedWithAPolishMessage) {
  const Denied& c = GetParam();
  TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  const auto folder = dir.file("f");
  std::filesystem::create_directory(folder);
  const auto file = folder / "rejestry.db";
  { Database::openSqlite(file); }
  const bool root = ::geteuid() == 0;
  ::chmod(file.c_str(), root ? c.fileForOthers : c.fileForOwner);
  ::chmod(folder.c_str(), root ? c.folderForOthers : c.folderForOwner);
  const std::string message = openAsAnotherUser(file);
  ::chmod(folder.c_str(), 0755);
  EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Modes, SqliteDeniedTest,
                         ::testing::Values(Denied{"unreadable_file", 0777, 0600, 0700, 0200, "Brak prawa odczytu"},
                                           Denied{"read_only_file", 0777, 0444, 0700, 0400, "tylko do odczytu"},
                                           Denied{"closed_folder", 0600, 0666, 0600, 0600, "Brak dostępu do folderu"},
                                           Denied{"read_only_folder", 0555, 0666, 0500, 0600,
                                                  "Brak prawa zapisu w folderze"}));

}  // namespace
}  // namespace rodo::data::testing
