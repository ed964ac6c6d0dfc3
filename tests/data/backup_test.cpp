// Backups of a database in use: the copy holds what was committed when it
// was made (another process writing meanwhile), is its owner's only, checked
// and named only when complete; a restore writes a copy into the live file,
// so that every session (another process's too) goes on with the restored
// contents, the contents before kept aside; what is no copy of the registers
// is refused untouched; automatic copies before an upgrade and once a day,
// the newest seven kept. PostgreSQL is backed up with pg_dump: refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "rodo/data/backup.h"
#include "sqlite_schema.h"
#include "test_support.h"

namespace rodo::data::testing {
namespace {

namespace fs = std::filesystem;

unsigned modeOf(const fs::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 0777 : ~0u;
}

std::vector<std::string> activities(const fs::path& file) {
  RawDb raw(file);
  std::vector<std::string> names;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(raw.db, "SELECT NAZWA FROM RCP ORDER BY RECNO", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  return names;
}

// A database file of schema version 1 holding one activity of that name.
void makeVersionOne(const fs::path& file, const std::string& activity) {
  RawDb raw(file, true);
  raw.exec("BEGIN");
  applySchemaStep(raw.db, 1);
  raw.exec("PRAGMA application_id = " + std::to_string(kApplicationId) + "; PRAGMA user_version = 1");
  raw.exec("INSERT INTO RCP (NAZWA) VALUES ('" + activity + "')");
  raw.exec("COMMIT");
}

// Another process on the file with a plain SQLite connection: it takes the
// write lock with an insert not yet committed, says so, commits after
// `holdMs`, and then, when told, reads the activities it sees and adds one
// more, as a second program would go on working.
class OtherProcess {
 public:
  OtherProcess(const fs::path& file, int holdMs) {
    if (::pipe(ready_) != 0 || ::pipe(go_) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready_[0]);
      ::close(go_[1]);
      int code = 0;
      try {
        RawDb raw(file);
        raw.exec("BEGIN IMMEDIATE; INSERT INTO RCP (NAZWA) VALUES ('Niezatwierdzona')");
        say("held");
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        raw.exec("COMMIT");
        char c;
        if (::read(go_[0], &c, 1) == 1) {
          say(std::to_string(raw.number("SELECT count(*) FROM RCP WHERE NAZWA <> ''")));
          raw.exec("INSERT INTO RCP (NAZWA) VALUES ('Po przywróceniu')");
          say("added");
        }
      } catch (const std::exception& e) {
        say(std::string("error ") + e.what());
        code = 1;
      }
      ::_exit(code);
    }
    ::close(ready_[1]);
    ::close(go_[0]);
    EXPECT_EQ(next(), "held");
  }
  ~OtherProcess() {
    ::close(go_[1]);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(ready_[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Lets it read and write once more; answers what it saw.
  std::string goOn() {
    EXPECT_EQ(::write(go_[1], "g", 1), 1);
    const std::string seen = next();
    EXPECT_EQ(next(), "added");
    return seen;
  }

 private:
  void say(const std::string& line) {
    const std::string out = line + "\n";
    [[maybe_unused]] const ssize_t n = ::write(ready_[1], out.data(), out.size());
  }
  std::string next() {
    std::string line;
    char c;
    while (::read(ready_[0], &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  int ready_[2] = {-1, -1};
  int go_[2] = {-1, -1};
  pid_t pid_ = -1;
};

class SqliteBackupTest : public DataTest {
 protected:
  void SetUp() override {
    RODO_DATA_SETUP();
    WorkArea& rcp = db().open("RCP");
    for (const char* name : {"Kadry", "Płace", "Monitoring"}) appendText(db(), rcp, "NAZWA", name);
  }
  fs::path file() const { return *store_->file(); }
  fs::path folder() const { return file().parent_path(); }
  void remove(long long recno) {
    WorkArea& rcp = db().open("RCP");
    rcp.goTo(recno);
    ASSERT_TRUE(db().tryLock("RCP", recno));
    rcp.deleteCurrent();
    db().unlock("RCP", recno);
  }
};

TEST_F(SqliteBackupTest, ACopyMadeWhileAnotherProcessWritesHoldsWhatWasCommitted) {
  const fs::path copy = folder() / "kopia.sqlite";
  const mode_t umask = ::umask(022);
  {
    OtherProcess other(file(), 1500);
    std::vector<long long> steps;
    backupDatabase(db(), copy, [&](long long done, long long total) {
      steps.push_back(done);
      EXPECT_LE(done, total);
      return true;
    });
    EXPECT_FALSE(steps.empty());
    EXPECT_EQ(activities(copy), (std::vector<std::string>{"Kadry", "Płace", "Monitoring"}));
    other.goOn();
  }
  ::umask(umask);
  EXPECT_EQ(modeOf(copy), 0600u);
  RawDb raw(copy);
  EXPECT_EQ(raw.text("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(raw.text("PRAGMA journal_mode"), "delete");  // one file, no journal needed beside it
  EXPECT_EQ(raw.number("PRAGMA user_version"), latestSchemaVersion());
  // Nothing but the copy was added beside it (no hidden file left behind).
  for (const std::string& name : namesIn(folder())) EXPECT_NE(name[0], '.') << name;
  // The copy is a database the program opens as it is.
  auto opened = Database::openSqlite(copy);
  EXPECT_EQ(opened->open("RCP").count(), 3);
}

TEST_F(SqliteBackupTest, AStoppedOrRefusedBackupLeavesTheTargetAsItWas) {
  const fs::path target = folder() / "stara.sqlite";
  std::ofstream(target) << "poprzednia kopia";
  const std::vector<std::string> before = namesIn(folder());
  const struct {
    const char* name;
    fs::path target;
    BackupProgress progress;
    const char* message;
  } cases[] = {
      {"stopped", target, [](long long, long long) { return false; }, "przerwano"},
      {"missing folder", folder() / "brak" / "k.sqlite", {}, "folder nie istnieje"},
      {"a folder", folder(), {}, "to jest folder"},
      {"the database itself", file(), {}, "plik bazy w użyciu"},
      {"its journal", fs::path(file().string() + "-wal"), {}, "plik bazy w użyciu"},
  };
  for (const auto& c : cases) {
    try {
      backupDatabase(db(), c.target, c.progress);
      ADD_FAILURE() << c.name << ": written";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
    EXPECT_EQ(namesIn(folder()), before) << c.name;
  }
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "poprzednia kopia");
  EXPECT_EQ(db().open("RCP").count(), 3);
}

// The user's road: a copy, a record deleted and another added, the copy
// restored. This session, another session and another process that held
// the write lock when the restore began all go on with the restored
// contents, in the same file; what was there before is kept aside.
TEST_F(SqliteBackupTest, ARestoreGivesEverySessionTheCopysContentsAndKeepsTheOldAside) {
  const fs::path copy = folder() / "kopia.sqlite";
  backupDatabase(db(), copy);
  remove(1);
  appendText(db(), db().open("RCP"), "NAZWA", "Dodana później");
  auto otherSession = openAgain();
  WorkArea& theirs = otherSession->open("RCP");
  EXPECT_EQ(theirs.count(), 3);
  const ino_t inode = [&] {
    struct stat st {};
    ::stat(file().c_str(), &st);
    return st.st_ino;
  }();

  fs::path aside;
  {
    OtherProcess other(file(), 800);  // the restore waits for its write lock
    aside = restoreDatabase(db(), copy);
    EXPECT_EQ(other.goOn(), "3");  // it reads the restored contents on its connection
  }
  EXPECT_EQ(activities(file()), (std::vector<std::string>{"Kadry", "Płace", "Monitoring", "Po przywróceniu"}));
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, inode);  // the same file: nobody writes into one replaced under them
  EXPECT_EQ(modeOf(file()), 0600u);
  EXPECT_EQ(RawDb(file()).text("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(RawDb(file()).text("PRAGMA integrity_check"), "ok");

  WorkArea& ours = db().open("RCP");
  EXPECT_EQ(ours.count(), 4);
  ours.goTo(1);
  EXPECT_EQ(ours.field("NAZWA"), Value("Kadry"));
  EXPECT_EQ(theirs.count(), 4);
  appendText(*otherSession, theirs, "NAZWA", "Drugie stanowisko");
  EXPECT_EQ(activities(file()).back(), "Drugie stanowisko");

  // Kept aside: what was there just before, in the backup folder, private.
  EXPECT_EQ(aside.parent_path(), backupFolder(file()));
  EXPECT_NE(aside.filename().string().find("przed-przywroceniem"), std::string::npos);
  EXPECT_EQ(modeOf(aside), 0600u);
  // The other process's insert, committed while the restore waited for the
  // lock, is in it: nothing fell between the copy kept and the restore.
  EXPECT_EQ(activities(aside), (std::vector<std::string>{"Płace", "Monitoring", "Dodana później", "Niezatwierdzona"}));
}

TEST_F(SqliteBackupTest, WhatIsNoCopyOfTheRegistersIsRefusedAndNothingChanges) {
  const fs::path good = folder() / "dobra.sqlite";
  backupDatabase(db(), good);
  auto make = [&](const char* name, const std::function<void(const fs::path&)>& how) {
    const fs::path f = folder() / name;
    how(f);
    return f;
  };
  const fs::path text = make("notatki.sqlite", [](const fs::path& f) { std::ofstream(f) << std::string(5000, 'x'); });
  const fs::path empty = make("pusta.sqlite", [](const fs::path& f) { std::ofstream{f}; });
  const fs::path foreign =
      make("obca.sqlite", [](const fs::path& f) { RawDb(f, true).exec("CREATE TABLE faktury (nr INTEGER)"); });
  const fs::path newer = make("nowsza.sqlite", [&](const fs::path& f) {
    fs::copy_file(good, f);
    RawDb(f).exec("PRAGMA user_version = " + std::to_string(latestSchemaVersion() + 1));
  });
  const fs::path damaged = make("uszkodzona.sqlite", [&](const fs::path& f) {
    fs::copy_file(good, f);
    RawDb(f).exec(
        "CREATE TABLE duza (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
        "INSERT INTO duza SELECT randomblob(900) FROM n");
    fs::resize_file(f, fs::file_size(f) / 2);
  });
  const struct {
    const char* name;
    fs::path copy;
    const char* message;
  } cases[] = {
      {"text file", text, "nie jest bazą danych"},
      {"empty file", empty, "nie zawiera rejestrów"},
      {"another program's", foreign, "innego programu"},
      {"newer version", newer, "nowszej wersji"},
      {"damaged", damaged, "uszkodz"},
      {"the live file", file(), "baza w użyciu"},
      {"missing", folder() / "brak.sqlite", "kopii"},
  };
  remove(2);
  for (const auto& c : cases) {
    try {
      restoreDatabase(db(), c.copy);
      ADD_FAILURE() << c.name << ": restored";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
    EXPECT_EQ(activities(file()), (std::vector<std::string>{"Kadry", "Monitoring"})) << c.name;
  }
  // Nothing was kept aside either: nothing was replaced.
  for (const std::string& name : namesIn(backupFolder(file())))
    EXPECT_EQ(name.find("przed-przywroceniem"), std::string::npos) << name;
}

// A restore stopped half-way ("Anuluj") writes nothing: the pages copied so
// far are rolled back. Stopped after its last step it is done, and says so.
TEST_F(SqliteBackupTest, AStoppedRestoreLeavesTheDatabaseAsItWas) {
  const fs::path big = folder() / "duza.sqlite";
  RawDb(file()).exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
      "INSERT INTO RCP (NAZWA, CEL) SELECT 'Masowa ' || i, hex(randomblob(600)) FROM n");
  backupDatabase(db(), big);
  RawDb(file()).exec("DELETE FROM RCP WHERE NAZWA LIKE 'Masowa %'");
  const fs::path small = folder() / "mala.sqlite";
  backupDatabase(db(), small);
  remove(1);
  int steps = 0;
  EXPECT_THROW(restoreDatabase(db(), big, [&](long long, long long) { return ++steps < 2; }), Error);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(activities(file()), (std::vector<std::string>{"Płace", "Monitoring"}));
  EXPECT_EQ(RawDb(file()).text("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(db().open("RCP").count(), 2);

  steps = 0;
  restoreDatabase(db(), small, [&](long long done, long long total) { return ++steps, done < total; });
  EXPECT_GE(steps, 1);
  EXPECT_EQ(activities(file()), (std::vector<std::string>{"Kadry", "Płace", "Monitoring"}));
}

// A copy from before an upgrade is brought up to this version when restored.
TEST_F(SqliteBackupTest, AnOlderCopyIsBroughtUpToDate) {
  const fs::path old = folder() / "wersja1.sqlite";
  makeVersionOne(old, "Z wersji 1");
  restoreDatabase(db(), old);
  EXPECT_EQ(RawDb(file()).number("PRAGMA user_version"), latestSchemaVersion());
  EXPECT_EQ(activities(file()), std::vector<std::string>{"Z wersji 1"});
  WorkArea& rcp = db().open("RCP");
  EXPECT_EQ(rcp.count(), 1);
  appendText(db(), rcp, "NAZWA", "Nowa");
  EXPECT_EQ(rcp.count(), 2);
}

TEST(SqliteAutomaticCopies, BeforeAnUpgradeTheFileIsKeptAsItWas) {
  TempDir dir;
  const fs::path file = dir.file("stara.sqlite");
  makeVersionOne(file, "Sprzed aktualizacji");
  Database::openSqlite(file);
  const fs::path folder = backupFolder(file);
  EXPECT_EQ(modeOf(folder), 0700u);
  const std::vector<std::string> names = namesIn(folder);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_NE(names[0].find("przed-aktualizacja"), std::string::npos) << names[0];
  EXPECT_EQ(RawDb(folder / names[0]).number("PRAGMA user_version"), 1);
  EXPECT_EQ(activities(folder / names[0]), std::vector<std::string>{"Sprzed aktualizacji"});
  EXPECT_EQ(modeOf(folder / names[0]), 0600u);
  // A file already of this version makes none.
  Database::openSqlite(file);
  EXPECT_EQ(namesIn(folder).size(), 1u);
  // A new file neither.
  Database::openSqlite(dir.file("nowa.sqlite"));
  EXPECT_FALSE(fs::exists(dir.file("nowa.sqlite.kopie")));
}

TEST_F(SqliteBackupTest, ACopyOnceADayTheNewestSevenKept) {
  const fs::path copies = backupFolder(file());
  // Copies of earlier days, and one of another kind that is not counted.
  for (int day = 1; day <= 9; ++day)
    std::ofstream(copies / ("2020-01-0" + std::to_string(day) + "_08-00-00-dzienna.sqlite")) << day;
  std::ofstream(copies / "2019-12-31_08-00-00-przed-przywroceniem.sqlite") << "x";
  const std::optional<fs::path> made = dailyBackup(db());
  ASSERT_TRUE(made);
  EXPECT_EQ(activities(*made), (std::vector<std::string>{"Kadry", "Płace", "Monitoring"}));
  EXPECT_FALSE(dailyBackup(db()));  // one a day
  std::vector<std::string> names = namesIn(copies);
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kKeptCopies) + 1);
  EXPECT_EQ(names.front(), "2019-12-31_08-00-00-przed-przywroceniem.sqlite");
  EXPECT_EQ(names[1], "2020-01-04_08-00-00-dzienna.sqlite");  // the three oldest days gone
  EXPECT_EQ(names.back(), made->filename().string());
}

TEST(PgBackup, IsRefusedPointingToPgDump) {
  if (!testServer()) GTEST_SKIP() << "PostgreSQL: brak serwera testów (RODO_TEST_PG) - przypadek pominięty.";
  auto store = Store::make();
  auto db = store->open();
  EXPECT_NE(backupUnavailable(*db).find("pg_dump"), std::string::npos);
  TempDir dir;
  EXPECT_THROW(backupDatabase(*db, dir.file("k.sqlite")), Error);
  EXPECT_THROW(restoreDatabase(*db, dir.file("k.sqlite")), Error);
  EXPECT_THROW(dailyBackup(*db), Error);
  EXPECT_TRUE(namesIn(dir.path()).empty());
}

}  // namespace
}  // namespace rodo::data::testing
