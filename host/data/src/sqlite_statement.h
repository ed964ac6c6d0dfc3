// Small RAII helpers over the SQLite C interface: a prepared statement that
// lives as long as its connection's cache, and one use of it that binds,
// steps and always resets, so that no read transaction is left open.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>

namespace rodo::data {

class BusyWait;

// Throws the Polish rodo::Error for an SQLite failure code.
[[noreturn]] void throwSqlite(sqlite3* db, int rc);

class Statement {
 public:
  // `wait` is the connection's busy handler, told when a step ends.
  Statement(sqlite3* db, const std::string& sql, BusyWait* wait = nullptr);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  sqlite3* db() const { return db_; }
  BusyWait* wait() const { return wait_; }

 private:
  sqlite3* db_;
  BusyWait* wait_;
  sqlite3_stmt* stmt_ = nullptr;
};

// An SQLite value copied out of a row, to be bound again later.
struct ValueFree {
  void operator()(sqlite3_value* v) const { sqlite3_value_free(v); }
};
using SqlValue = std::unique_ptr<sqlite3_value, ValueFree>;

class Query {
 public:
  explicit Query(Statement& s) : s_(s) {}
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // Parameters count from 1, as in SQLite.
  Query& bind(int index, long long value);
  Query& bind(int index, std::string_view text);
  Query& bindNull(int index);
  Query& bind(int index, const sqlite3_value* value);

  // True while there is a row to read.
  bool step();
  // Runs a statement that answers no rows.
  void run();

  long long integer(int column) const;
  bool isNull(int column) const;
  std::string text(int column) const;
  // The same, good until the next step.
  std::string_view view(int column) const;
  SqlValue value(int column) const;

 private:
  void check(int rc);
  Statement& s_;
};

}  // namespace rodo::data
