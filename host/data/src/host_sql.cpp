/*
 * Runs the host's SQL, written once with ?1-style parameters, on either PostgreSQL or SQLite. The
 * constructor finds out which engine the database has, and every later branch relies on that
 * answer. Rows reach a callback as text views through each, and run copies them into strings the
 * caller can keep. The SQL-building helpers add the casts PostgreSQL needs and leave the bare
 * parameter or column for SQLite, so instants travel as whole epoch seconds on both. The static
 * converters turn values into parameters and result text back into values.
 */
#include "host_sql.h"

#include <cctype>

#include "order_sql.h"
#include "pg_engine.h"
#include "pg_schema.h"
#include "rodo/data/database.h"
#include "rodo/data/text_check.h"
#include "sqlite_engine.h"
#include "sqlite_schema.h"

namespace rodo::data {
namespace {

// ?1 as PostgreSQL writes it, $1; the host's statements hold no '?' but
// their parameters.
std::string dollarParameters(const std::string& sql) {
  // Only the mark is replaced, so the length and the digits stay: "A = ?1 AND B = ?12" becomes "A
  // = $1 AND B = $12". A '?' not followed by a digit is left alone.
  std::string out = sql;
  for (std::size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i] == '?' && std::isdigit(static_cast<unsigned char>(out[i + 1]))) out[i] = '$';
  return out;
}

// Has no case for Null, so pgParams must sort those out before calling it.
std::string paramText(const SqlParam& p) {
  return p.kind == SqlParam::Kind::Number ? std::to_string(p.number) : p.text;
}

// Numbers are turned into text for PostgreSQL, which is why the helpers below cast a parameter
// where its type matters.
std::vector<PgParam> pgParams(const std::vector<SqlParam>& params) {
  std::vector<PgParam> pg;
  for (const SqlParam& p : params) pg.push_back(p.kind == SqlParam::Kind::Null ? PgParam() : PgParam(paramText(p)));
  return pg;
}

std::vector<PgStatement> pgStatements(const std::vector<SqlStatement>& statements) {
  std::vector<PgStatement> pg;
  for (const auto& [sql, params] : statements) pg.push_back({dollarParameters(sql), pgParams(params)});
  return pg;
}

// One view is reused for all rows and its cells point into r. The callback must copy whatever it
// wants to keep beyond its own call.
void eachRow(const PgRows& r, const std::function<void(const SqlRowView&)>& row) {
  SqlRowView view;
  const int columns = r.size() > 0 ? r.columns() : 0;
  for (int i = 0; i < r.size(); ++i) {
    view.clear();
    for (int c = 0; c < columns; ++c) view.push_back(r.isNull(i, c) ? std::nullopt : std::optional(r.view(i, c)));
    row(view);
  }
}

SqlRow copied(const SqlRowView& view) {
  SqlRow row;
  row.reserve(view.size());
  for (const auto& v : view) row.push_back(v ? std::optional<std::string>(*v) : std::nullopt);
  return row;
}

std::vector<SqlRow> rowsOf(const PgRows& r) {
  std::vector<SqlRow> rows;
  eachRow(r, [&](const SqlRowView& view) { rows.push_back(copied(view)); });
  return rows;
}

}  // namespace

// The other functions use static_cast on the strength of this test: an engine that isn't PgEngine
// is taken to be SqliteEngine.
HostSql::HostSql(Database& db) : engine_(db.engine()), postgres_(dynamic_cast<PgEngine*>(&engine_) != nullptr) {}

// All text parameters are checked before the statement runs, so a faulty one throws with nothing
// executed.
std::vector<SqlRow> HostSql::run(const std::string& sql, const std::vector<SqlParam>& params, long long* changed) {
  // The host's own texts (a breach's handling, the controller's data) are
  // checked as a register field's are when stored.
  for (const SqlParam& p : params)
    if (p.kind == SqlParam::Kind::Text)
      if (const char* fault = textFault(p.text))
        throw Error(std::string("Tekst ") + fault + " – takiego tekstu nie można zapisać.");
  std::vector<SqlRow> rows;
  each(
      sql, params, [&](const SqlRowView& view) { rows.push_back(copied(view)); }, changed);
  return rows;
}

// PostgreSQL gets the whole batch in one call, while SQLite runs the statements one after another.
// There, a statement that throws leaves the earlier ones executed, so a caller needing all or
// nothing must hold a transaction.
std::vector<std::vector<SqlRow>> HostSql::runAll(const std::vector<SqlStatement>& statements) {
  std::vector<std::vector<SqlRow>> out;
  if (!postgres_) {
    for (const auto& [sql, params] : statements) out.push_back(run(sql, params));
    return out;
  }
  for (const PgRows& r : static_cast<PgEngine&>(engine_).hostQueries(pgStatements(statements)))
    out.push_back(rowsOf(r));
  return out;
}

// On SQLite the statement runs at once and its errors surface here. On PostgreSQL it is handed to
// the engine for the commit. Either way the caller gets no rows.
void HostSql::runAtCommit(const std::string& sql, const std::vector<SqlParam>& params) {
  if (postgres_)
    static_cast<PgEngine&>(engine_).hostAtCommit({dollarParameters(sql), pgParams(params)});
  else
    run(sql, params);
}

void HostSql::runAtCommitGuessed(
    const std::vector<SqlStatement>& statements, const std::vector<SqlStatement>& reread,
    std::function<std::vector<SqlStatement>(const std::vector<std::vector<SqlRow>>&)> instead) {
  if (!postgres_) throw Error("Polecenia zatwierdzane na próbę są tylko dla bazy PostgreSQL.");
  // The engine works with PgRows and PgStatement, so the lambda translates both ways: the reread
  // rows are copied into plain SqlRow lists for the callback, and the statements it answers with
  // are converted back.
  static_cast<PgEngine&>(engine_).hostAtCommitGuessed(pgStatements(statements), pgStatements(reread),
                                                      [instead = std::move(instead)](const std::vector<PgRows>& read) {
                                                        std::vector<std::vector<SqlRow>> rows;
                                                        for (const PgRows& r : read) rows.push_back(rowsOf(r));
                                                        return pgStatements(instead(rows));
                                                      });
}

// The view passed to row is valid only during that call. PostgreSQL has its result complete before
// the first call; SQLite steps to the next row between calls.
void HostSql::each(const std::string& sql, const std::vector<SqlParam>& params,
                   const std::function<void(const SqlRowView&)>& row, long long* changed) {
  if (postgres_) {
    PgRows r = static_cast<PgEngine&>(engine_).hostQuery(dollarParameters(sql), pgParams(params));
    eachRow(r, row);
    if (changed) *changed = r.changed();
    return;
  }
  SqlRowView view;
  auto& sqlite = static_cast<SqliteEngine&>(engine_);
  Statement& s = sqlite.hostStatement(sql);
  Query q(s);
  for (std::size_t i = 0; i < params.size(); ++i) {
    // SQLite numbers parameters from 1, so params[0] belongs to ?1.
    const int n = static_cast<int>(i + 1);
    switch (params[i].kind) {
      case SqlParam::Kind::Number:
        q.bind(n, params[i].number);
        break;
      case SqlParam::Kind::Text:
        q.bind(n, std::string_view(params[i].text));
        break;
      case SqlParam::Kind::Null:
        q.bindNull(n);
        break;
    }
  }
  const int columns = sqlite3_column_count(s.get());
  while (q.step()) {
    view.clear();
    for (int c = 0; c < columns; ++c) view.push_back(q.isNull(c) ? std::nullopt : std::optional(q.view(c)));
    row(view);
  }
  // Read after the last step, when the statement has finished. SQLite keeps this count from the
  // latest INSERT, UPDATE or DELETE, so after a SELECT it says nothing about that SELECT.
  if (changed) *changed = sqlite3_changes64(sqlite.handle());
}

// For n = 2 this gives "to_timestamp(CAST(?2 AS bigint))" on PostgreSQL and "?2" on SQLite. The
// '?' is right for both, as dollarParameters rewrites it when the statement runs.
std::string HostSql::instantParam(int n) const {
  const std::string p = "?" + std::to_string(n);
  return postgres_ ? "to_timestamp(CAST(" + p + " AS bigint))" : p;
}

std::string HostSql::dateParam(int n) const {
  const std::string p = "?" + std::to_string(n);
  return postgres_ ? "CAST(" + p + " AS date)" : p;
}

std::string HostSql::flagParam(int n) const {
  const std::string p = "?" + std::to_string(n);
  return postgres_ ? "CAST(" + p + " AS boolean)" : p;
}

std::string HostSql::numberParam(int n) const {
  const std::string p = "?" + std::to_string(n);
  return postgres_ ? "CAST(" + p + " AS bigint)" : p;
}

std::string HostSql::textParam(int n) const {
  const std::string p = "?" + std::to_string(n);
  return postgres_ ? "CAST(" + p + " AS text)" : p;
}

// The counterpart of instantParam for reading. Without it PostgreSQL would return a written-out
// timestamp, and stoll in instant() would take just its leading year as the number of seconds.
std::string HostSql::instantColumn(std::string_view column) const {
  const std::string c(column);
  return postgres_ ? "CAST(extract(epoch FROM " + c + ") AS bigint)" : c;
}

// PostgreSQL writes a boolean as "t" or "f", on which number() would throw; the cast yields 1 or
// 0.
std::string HostSql::flagColumn(std::string_view column) const {
  const std::string c(column);
  return postgres_ ? "CAST(" + c + " AS integer)" : c;
}

// The table must be one that tables::find knows, because the result is dereferenced directly;
// sortOrder has the same condition.
std::string HostSql::sortExpression(std::string_view table, int order) const {
  const tables::Table& t = *tables::find(table);
  return postgres_ ? pgSortExpression(t, order) : data::sortExpression(t, order);
}

std::string HostSql::sortOrder(std::string_view table, int order) const {
  const Dialect dialect = postgres_ ? Dialect::Postgres : Dialect::Sqlite;
  return orderBySql(dialect, orderKey(dialect, *tables::find(table), order), true);
}

SqlParam HostSql::param(const std::optional<Instant>& instant) {
  if (!instant) return {};
  return static_cast<long long>(instant->time_since_epoch().count());
}

SqlParam HostSql::param(const Date& date) {
  if (date.isEmpty()) return {};
  return date.iso();
}

// NULL stays "no instant", whereas number() below reads it as 0. In both, text that doesn't begin
// with a number makes stoll throw.
std::optional<Instant> HostSql::instant(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return Instant{std::chrono::seconds{std::stoll(*text)}};
}

long long HostSql::number(const std::optional<std::string>& text) { return text ? std::stoll(*text) : 0; }

}  // namespace rodo::data
