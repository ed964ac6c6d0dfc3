// Shared pieces of the data layer's tests: a fresh temporary folder per test,
// a database in it, and a few helpers to fill tables and look at the file.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "rodo/data/database.h"

namespace rodo::data::testing {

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

// A test with its own folder and database file "rejestry.db" in it.
class DataTest : public ::testing::Test {
 protected:
  DataTest();
  Database& db() { return *db_; }
  std::unique_ptr<Database> openAgain(OpenOptions options = {}) const;
  void reopen();

  TempDir dir_;
  std::filesystem::path file_;
  std::unique_ptr<Database> db_;
};

// Appends a record to the current area, locks it, writes the given text
// field, unlocks; answers its record number.
long long appendText(Database& db, WorkArea& area, const std::string& field, const std::string& value);

// Fills ZRODLO with n records named "Źródło 00001", ... in reverse order of
// appending (so that order 1 differs from order 0), in one transaction.
void fillSources(Database& db, long long n);

// A text for a test's name: control bytes as '?', cut after 40 bytes.
std::string printable(const std::string& s);

// A plain SQLite connection to the file, for looking at what was stored.
struct RawDb {
  explicit RawDb(const std::filesystem::path& file, bool create = false);
  ~RawDb();
  long long number(const std::string& sql) const;
  std::string text(const std::string& sql) const;
  void exec(const std::string& sql) const;
  sqlite3* db = nullptr;
};

}  // namespace rodo::data::testing
