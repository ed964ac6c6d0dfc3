// The SQL of views, for both engines: Polish sort keys, the folded text the
// search looks in, and the condition that narrows a table to a view's
// records (its words and date ranges), always with bound parameters.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rodo/data/view.h"
#include "rodo/tables/tables.h"

namespace rodo::data {

enum class Dialect { Sqlite, Postgres };

// foldForFind of a text expression, in SQL of built-in functions only (an
// index, a trigger or a view holding it stays readable by any SQLite or
// PostgreSQL client).
std::string foldedSql(Dialect dialect, const std::string& expr);

// SQLite: a key of a text expression whose byte order is the Polish
// alphabetical order (small letters, each Polish letter right after its
// base letter). Built-in functions only, so that the plain sqlite3 shell
// can still write a table indexed by it.
std::string sqlitePolishKey(const std::string& expr);

// The folded text a table's search looks in: its findFields (of the row
// `row`, e.g. "NEW.", or of the table itself for "") joined by a newline,
// so that a word never matches across two fields.
std::string findTextSql(Dialect dialect, const tables::Table& table, std::string_view row = "");
// The same of the fields named: a schema step makes a table's search of the
// fields its table had then.
std::string findTextSql(Dialect dialect, std::span<const std::string_view> fields, std::string_view row = "");

// SQLite: the full-text table of a table's search (trigram tokenizer).
std::string findTableName(const tables::Table& table);

// The words of a find, folded (foldForFind), each once; blanks separate
// them.
std::vector<std::string> findWords(std::string_view find);

// A Polish rodo::Error when the view filters by a field that is not a date
// of the table.
void checkFilter(const tables::Table& table, const View& view);

// True when the view leaves records out (words or date ranges).
bool narrowed(const View& view);

struct Condition {
  std::string sql;                  // empty, or " AND (...)"
  std::vector<std::string> params;  // numbered from the `first` given
};

// The condition a record of the view satisfies, with its parameters
// numbered from `first` (?N for SQLite, $N for PostgreSQL). Dates are
// counted from today (the run-time environment's date) now. A filter on a
// field that is not a date of the table is a Polish rodo::Error.
Condition viewCondition(Dialect dialect, const tables::Table& table, const View& view, int first);

}  // namespace rodo::data
