// Plain connections to the tests' databases, for looking at what was stored
// without going through the data layer, and a database of its own on the
// test server for each PostgreSQL case.
#pragma once

#include <libpq-fe.h>
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>

namespace rodo::test {

// The test server's connection description (RODO_TEST_PG, set by
// scripts/test.sh), or nothing when none was given.
std::optional<std::string> testServer();

// A database of its own on the test server: made fresh under a name of
// `prefix`_<process>_<n>, dropped with any session a test left on it when
// this goes (a failure to drop fails the test). Throws std::runtime_error
// with the server's message when it cannot be made.
class PgTestDatabase {
 public:
  PgTestDatabase(std::string server, const std::string& prefix);
  ~PgTestDatabase();
  PgTestDatabase(const PgTestDatabase&) = delete;
  PgTestDatabase& operator=(const PgTestDatabase&) = delete;
  // The server's description with this database.
  const std::string& conninfo() const { return conninfo_; }

 private:
  std::string server_, name_, conninfo_;
};

// Each of number() and text() answers the first column of the first row
// (-1 and "" for no row or a null); every call throws std::runtime_error
// with the engine's message when the SQL is refused.
// A plain SQLite connection to a file, for looking at what was stored.
struct RawDb {
  explicit RawDb(const std::filesystem::path& file, bool create = false);
  ~RawDb();
  long long number(const std::string& sql) const;
  std::string text(const std::string& sql) const;
  void exec(const std::string& sql) const;
  sqlite3* db = nullptr;
};

// A plain libpq connection, for looking at what was stored on the server.
struct RawPg {
  explicit RawPg(const std::string& conninfo);
  ~RawPg();
  RawPg(const RawPg&) = delete;
  RawPg& operator=(const RawPg&) = delete;
  long long number(const std::string& sql) const;
  std::string text(const std::string& sql) const;
  void exec(const std::string& sql) const;
  PGconn* conn = nullptr;
};

}  // namespace rodo::test
