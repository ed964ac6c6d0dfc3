// Plain SQL on a bench database, beside the host's own session: the fills
// of the big tables and the plain-SQL figures the host is measured against.
// One interface over both engines; statements take text parameters $1, $2,
// ... (nothing for NULL) on either.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rodo::bench {

using Param = std::optional<std::string>;

class PlainSql {
 public:
  virtual ~PlainSql() = default;
  // Runs statements without parameters (several at once are allowed).
  virtual void exec(const std::string& sql) = 0;
  // Runs one statement; answers the rows it changed (or returned).
  virtual long long run(const std::string& sql, const std::vector<Param>& params = {}) = 0;
  // Runs a query and answers the first column of its first row as a number.
  virtual long long number(const std::string& sql, const std::vector<Param>& params = {}) = 0;
  // Runs a query and answers its rows, each value as text ("" for NULL), as a
  // program of its own would fetch what it shows.
  virtual std::vector<std::vector<std::string>> rows(const std::string& sql, const std::vector<Param>& params = {}) = 0;

  // "INSERT INTO t (...) SELECT <select> FROM <the numbers 1..n as i>", in
  // this engine's words: one statement filling a table on the server side.
  virtual std::string seriesInsert(const std::string& into, const std::string& select, long long n) const = 0;
  // A date literal of this engine ('YYYY-MM-DD').
  virtual std::string date(const std::string& iso) const = 0;
  // The host's search expression of a text field (without trailing blanks),
  // the one its search indexes are made on.
  virtual std::string trimmed(const std::string& field) const = 0;
};

// A connection of its own to an SQLite file, set up as the host sets up its
// own (WAL, synchronous FULL, secure delete, the same cache and mapping).
std::unique_ptr<PlainSql> plainSqlite(const std::filesystem::path& file);
// A libpq connection (conninfo as libpq takes it).
std::unique_ptr<PlainSql> plainPostgres(const std::string& conninfo);

}  // namespace rodo::bench
