// Plain statements on the host's own tables (the handling of breaches, the
// controller's data), on whichever engine a database has: one text of SQL
// with parameters ?1, ?2, ... and the few expressions in which the engines
// differ. Runs inside the session's transaction, if one is open; the values
// come back as texts (NULL as nothing).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rodo/runtime/clock.h"
#include "rodo/runtime/value.h"

namespace rodo::data {

class Database;
class Engine;

// A parameter: NULL, a whole number or a text.
struct SqlParam {
  enum class Kind { Null, Number, Text };
  SqlParam() = default;
  SqlParam(long long n) : kind(Kind::Number), number(n) {}
  SqlParam(std::string t) : kind(Kind::Text), text(std::move(t)) {}
  Kind kind = Kind::Null;
  long long number = 0;
  std::string text;
};
using SqlRow = std::vector<std::optional<std::string>>;
// A statement with its parameters.
using SqlStatement = std::pair<std::string, std::vector<SqlParam>>;
// A row as the engine holds it: good only while the call that gave it runs.
using SqlRowView = std::vector<std::optional<std::string_view>>;

class HostSql {
 public:
  explicit HostSql(Database& db);

  bool postgres() const { return postgres_; }

  // Runs one statement; answers its rows. `changed` gets the rows an
  // INSERT, UPDATE or DELETE changed.
  std::vector<SqlRow> run(const std::string& sql, const std::vector<SqlParam>& params = {},
                          long long* changed = nullptr);
  // The same, each row handed to `row` as it is read, without a copy: for
  // walking many rows.
  void each(const std::string& sql, const std::vector<SqlParam>& params,
            const std::function<void(const SqlRowView&)>& row, long long* changed = nullptr);
  // Statements run one after another, each seeing what the ones before did
  // (PostgreSQL: in one round trip); the rows of each.
  std::vector<std::vector<SqlRow>> runAll(const std::vector<SqlStatement>& statements);
  // A statement answering nothing, for the session's open transaction: on
  // PostgreSQL sent with its COMMIT (in that round trip, a failure failing
  // the commit), on SQLite run now.
  void runAtCommit(const std::string& sql, const std::vector<SqlParam>& params);
  // PostgreSQL only: statements resting on a guess that one of them checks,
  // sent with the COMMIT behind runAtCommit's; when one fails, `reread` runs
  // and the transaction commits with what `instead` makes of its rows
  // (PgEngine::hostAtCommitGuessed).
  void runAtCommitGuessed(const std::vector<SqlStatement>& statements, const std::vector<SqlStatement>& reread,
                          std::function<std::vector<SqlStatement>(const std::vector<std::vector<SqlRow>>&)> instead);

  // Parameter n as a moment (bound as seconds since 1970 UTC), as a date
  // (bound as its ISO text) and as a logical (bound as 0 or 1).
  std::string instantParam(int n) const;
  std::string dateParam(int n) const;
  std::string flagParam(int n) const;
  // Parameter n as a whole number and as a text, typed where the server
  // cannot tell (in a SELECT list).
  std::string numberParam(int n) const;
  std::string textParam(int n) const;
  // A column of moments read as seconds, of logicals read as 0 or 1.
  std::string instantColumn(std::string_view column) const;
  std::string flagColumn(std::string_view column) const;
  // The expression of a register table's sort order `order` (its index).
  std::string sortExpression(std::string_view table, int order) const;
  // Its ORDER BY, ascending, with the record number: as its index holds it.
  std::string sortOrder(std::string_view table, int order) const;

  static SqlParam param(const std::optional<Instant>& instant);
  static SqlParam param(const Date& date);
  static SqlParam param(bool flag) { return static_cast<long long>(flag ? 1 : 0); }
  static std::optional<Instant> instant(const std::optional<std::string>& text);
  static long long number(const std::optional<std::string>& text);

 private:
  Engine& engine_;
  bool postgres_;
};

}  // namespace rodo::data
