/*
 * Turns SQLite calls into exceptions and scoped use of prepared statements. A Statement owns the
 * compiled SQL; a Query borrows it, binds parameters, steps through rows and reads columns, then
 * leaves it reset for the next Query. Failures from preparing, binding and stepping go through
 * throwSqlite. Two Queries must not use one Statement at once, since they would share its cursor
 * and bindings.
 */
#include "sqlite_statement.h"

#include "rodo/runtime/value.h"
#include "sqlite_wait.h"

namespace rodo::data {

void throwSqlite(sqlite3* db, int rc) {
  const std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  // The low byte is the primary code, so extended codes share its message: SQLITE_BUSY_SNAPSHOT
  // (517) & 0xFF gives 5, SQLITE_BUSY.
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      throw Error("Baza danych jest zajęta przez innego użytkownika. Spróbuj ponownie za chwilę.");
    case SQLITE_NOTADB:
      throw Error("Plik nie jest bazą danych.");
    case SQLITE_CORRUPT:
      throw Error("Plik bazy danych jest uszkodzony.");
    case SQLITE_READONLY:
      throw Error("Baza danych jest tylko do odczytu.");
    case SQLITE_FULL:
      throw Error("Brak miejsca na dysku: nie można zapisać bazy danych.");
    case SQLITE_IOERR:
      throw Error("Błąd odczytu lub zapisu pliku bazy danych.");
    case SQLITE_CANTOPEN:
      throw Error("Nie można otworzyć pliku bazy danych.");
    case SQLITE_PERM:
    case SQLITE_AUTH:
      throw Error("Brak dostępu do pliku bazy danych.");
    default:
      throw Error("Błąd bazy danych: " + detail + ".");
  }
}

Statement::Statement(sqlite3* db, const std::string& sql, BusyWait* wait) : db_(db), wait_(wait) {
  const int rc =
      sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  if (rc != SQLITE_OK) throwSqlite(db, rc);
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Query::~Query() {
  // The reset's result is ignored: it only repeats a failure that step() has already thrown.
  // Bindings survive a reset, so they are cleared separately, or the next use would inherit them.
  sqlite3_reset(s_.get());
  sqlite3_clear_bindings(s_.get());
}

void Query::check(int rc) {
  if (rc != SQLITE_OK) throwSqlite(s_.db(), rc);
}

Query& Query::bind(int index, long long value) {
  check(sqlite3_bind_int64(s_.get(), index, value));
  return *this;
}

Query& Query::bind(int index, std::string_view text) {
  // Bound with its length: a NUL byte inside a text stays part of it.
  check(sqlite3_bind_text64(s_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Query& Query::bindNull(int index) {
  check(sqlite3_bind_null(s_.get(), index));
  return *this;
}

Query& Query::bind(int index, const sqlite3_value* value) {
  check(sqlite3_bind_value(s_.get(), index, value));
  return *this;
}

bool Query::step() {
  const int rc = sqlite3_step(s_.get());
  // Told before the result is examined, so the wait also ends when the step fails.
  if (BusyWait* w = s_.wait()) w->over();
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throwSqlite(s_.db(), rc);
}

void Query::run() {
  while (step()) {
  }
}

long long Query::integer(int column) const { return sqlite3_column_int64(s_.get(), column); }

bool Query::isNull(int column) const { return sqlite3_column_type(s_.get(), column) == SQLITE_NULL; }

std::string Query::text(int column) const {
  // The text is fetched before its length: the fetch may convert the value to UTF-8, and the byte
  // count must be that of the converted form. NULL reads as an empty string.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_.get(), column));
  const int n = sqlite3_column_bytes(s_.get(), column);
  return p ? std::string(p, static_cast<std::size_t>(n)) : std::string();
}

// Points into the statement's own memory, so it also ends with this Query, whose destructor resets
// the statement.
std::string_view Query::view(int column) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_.get(), column));
  const int n = sqlite3_column_bytes(s_.get(), column);
  return p ? std::string_view(p, static_cast<std::size_t>(n)) : std::string_view();
}

// The column's value belongs to the current row; the duplicate outlives it and can be bound to
// another statement.
SqlValue Query::value(int column) const { return SqlValue(sqlite3_value_dup(sqlite3_column_value(s_.get(), column))); }

}  // namespace rodo::data
