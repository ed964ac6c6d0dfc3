// Shared pieces of the data layer's tests. One suite runs over both engines:
// ctest runs the binary once with RODO_TEST_ENGINE=sqlite (a fresh database
// file in a temporary folder per test) and once with RODO_TEST_ENGINE=pg (a
// fresh database per test on the server named by RODO_TEST_PG). Suites named
// Sqlite... or Pg... look at one engine's storage and run only with it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "raw_sql.h"
#include "rodo/data/database.h"

namespace rodo::data::testing {

enum class EngineKind { Sqlite, Postgres };

// The engine this run of the suite tests.
EngineKind engineUnderTest();

// A folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Where one test's registers live, and plain SQL on the same place to look
// at what was stored.
class Store {
 public:
  // A fresh, empty store of the engine under test (the schema is made by the
  // first open()).
  static std::unique_ptr<Store> make();
  virtual ~Store() = default;

  virtual std::unique_ptr<Database> open(OpenOptions options = {}) const = 0;
  // The database file (SQLite only).
  virtual std::optional<std::filesystem::path> file() const { return std::nullopt; }
  // The connection description (PostgreSQL only).
  virtual std::optional<std::string> conninfo() const { return std::nullopt; }

  // Plain SQL: the first column of the first row (-1 / "" when none), or
  // statements that answer nothing. Failures throw std::runtime_error.
  virtual long long number(const std::string& sql) const = 0;
  virtual std::string text(const std::string& sql) const = 0;
  virtual void exec(const std::string& sql) const = 0;
};

// A test with its own fresh store and a session on it. With the PostgreSQL
// engine and no test server, every case is skipped and says why.
class DataTest : public ::testing::Test {
 protected:
  void SetUp() override;
  bool pg() const { return engineUnderTest() == EngineKind::Postgres; }
  Database& db() { return *db_; }
  // Another session on the same store, as another workstation would have.
  std::unique_ptr<Database> openAgain(OpenOptions options = {}) const { return store_->open(options); }
  void reopen();

  std::unique_ptr<Store> store_;
  std::unique_ptr<Database> db_;
};

// In a fixture's SetUp after DataTest::SetUp(): stops when it skipped.
#define RODO_DATA_SETUP()                         \
  do {                                            \
    DataTest::SetUp();                            \
    if (IsSkipped() || HasFatalFailure()) return; \
  } while (false)

// Appends a record to the current area, locks it, writes the given text
// field, unlocks; answers its record number.
long long appendText(Database& db, WorkArea& area, const std::string& field, const std::string& value);

// What a browser does for a screen: the count, then every row made current
// and its field read; the texts one per line, in the area's order.
std::string screenTexts(WorkArea& area, const std::string& field);

// The texts of `field` of the records the area's search finds for these
// words, in the area's order (the view's order 1).
std::vector<std::string> foundTexts(WorkArea& area, const std::string& words, const std::string& field);

// The rows another program added to the new registers (a request of Żaneta
// Kęsik, a category "Księgowość"): counted, and found by their search.
void expectNewRegistersFindTheirRows(Database& db);

// Fills ZRODLO with n records named "Źródło 00001", ... in reverse order of
// appending (so that order 1 differs from order 0), in one transaction.
void fillSources(Database& db, long long n);

// The sqlite3 shell (another program, a process of its own) running SQL on
// the file; answers what it printed, fails the test when it failed.
std::string sqliteShell(const std::filesystem::path& file, const std::string& sql);

// Runs `attempt` as a user who may not read or write what the test made: in
// a child process as "nobody" when the tests run as root (root may do
// anything), else here; answers what it answered.
std::string asAnotherUser(const std::function<std::string()>& attempt);

// The names in a folder, sorted; none when it cannot be read.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

// A text for a test's name: control bytes as '?', cut after 40 bytes.
std::string printable(const std::string& s);

// SQLite's plan of a statement (EXPLAIN QUERY PLAN), its lines joined by
// "; ", or the error preparing it.
std::string sqlitePlan(const rodo::test::RawDb& raw, const std::string& sql);

using rodo::test::RawDb;
using rodo::test::RawPg;
using rodo::test::testServer;

}  // namespace rodo::data::testing
