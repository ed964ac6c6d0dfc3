/*
 * Thin wrappers run SQL directly through sqlite3 and libpq and turn a refused statement into an
 * exception. PgTestDatabase keeps no connection: creating and dropping each go through a
 * short-lived RawPg on the server's own description. Statements of RawPg pass through runRaw,
 * whose result the caller must clear.
 */
#include "raw_sql.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

namespace rodo::test {

std::optional<std::string> testServer() {
  const char* c = std::getenv("RODO_TEST_PG");
  // A variable that is set but empty counts as no server.
  if (!c || !*c) return std::nullopt;
  return std::string(c);
}

PgTestDatabase::PgTestDatabase(std::string server, const std::string& prefix) : server_(std::move(server)) {
  static std::atomic<int> made{0};
  // The process id separates test programs sharing a server, the counter the cases within one:
  // "rodo_ui" in process 4711 gives rodo_ui_4711_1, then rodo_ui_4711_2. The name goes unquoted
  // into the SQL, where PostgreSQL folds capitals, but not into dbname, so the prefix must be a
  // lower-case identifier.
  name_ = prefix + "_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
  RawPg(server_).exec("CREATE DATABASE " + name_);
  // Needs `server` in keyword=value form; a later dbname overrides an earlier one.
  conninfo_ = server_ + " dbname=" + name_;
}

PgTestDatabase::~PgTestDatabase() {
  // An exception leaving a destructor would end the whole test process.
  try {
    RawPg(server_).exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  } catch (const std::exception& e) {
    ADD_FAILURE() << "could not drop " << name_ << ": " << e.what();
  }
}

RawDb::RawDb(const std::filesystem::path& file, bool create) {
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) throw std::runtime_error("open failed");
}

RawDb::~RawDb() { sqlite3_close(db); }

long long RawDb::number(const std::string& sql) const {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  const long long n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
  sqlite3_finalize(s);
  return n;
}

std::string RawDb::text(const std::string& sql) const {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  std::string out;
  // A null column gives a null pointer, which std::string must not be built from.
  if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
    out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  sqlite3_finalize(s);
  return out;
}

void RawDb::exec(const std::string& sql) const {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string m = err ? err : "?";
    sqlite3_free(err);
    throw std::runtime_error(m);
  }
}

namespace {

PGresult* runRaw(PGconn* conn, const std::string& sql) {
  PGresult* r = PQexec(conn, sql.c_str());
  const ExecStatusType s = PQresultStatus(r);
  if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) {
    std::string m = PQerrorMessage(conn);
    PQclear(r);
    throw std::runtime_error(sql.substr(0, 80) + ": " + m);
  }
  return r;
}

}  // namespace

RawPg::RawPg(const std::string& conninfo) : conn(PQconnectdb(conninfo.c_str())) {
  if (PQstatus(conn) != CONNECTION_OK) {
    std::string m = PQerrorMessage(conn);
    PQfinish(conn);
    conn = nullptr;
    throw std::runtime_error("connect: " + m);
  }
  PQsetClientEncoding(conn, "UTF8");
  // Dates then read as 2024-05-17 whatever the server's default.
  PQclear(runRaw(conn, "SET DateStyle = 'ISO, YMD'"));
}

RawPg::~RawPg() {
  if (conn) PQfinish(conn);
}

long long RawPg::number(const std::string& sql) const {
  PGresult* r = runRaw(conn, sql);
  // libpq gives a null as empty text, which strtoll would turn into 0.
  const long long n = PQntuples(r) > 0 && !PQgetisnull(r, 0, 0) ? std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10) : -1;
  PQclear(r);
  return n;
}

std::string RawPg::text(const std::string& sql) const {
  PGresult* r = runRaw(conn, sql);
  // Copied here because PQclear frees the value.
  std::string out = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
  PQclear(r);
  return out;
}

void RawPg::exec(const std::string& sql) const { PQclear(runRaw(conn, sql)); }

}  // namespace rodo::test
