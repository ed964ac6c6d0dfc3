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

#include "catalog.h"
#include "sqlite_schema.h"
#include "test_support.h"

namespace rodo::data::testing {
namespace {

std::string plan(const RawDb& raw, const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(raw.db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &s, nullptr) != SQLITE_OK)
    return "BŁĄD: " + std::string(sqlite3_errmsg(raw.db));
  while (sqlite3_step(s) == SQLITE_ROW)
    out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 3))) + "; ";
  sqlite3_finalize(s);
  return out;
}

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
