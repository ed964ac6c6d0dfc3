/*
 * Gives the benchmarks one small SQL interface over two client libraries, SQLite's and libpq.
 * Callers write parameters as $1, $2 and so on, and each class prepares a statement the first time
 * it sees its text, then reuses it from a map for as long as the connection lives. exec bypasses
 * that map and takes plain text without parameters. Failures to connect, prepare or exec become
 * std::runtime_error, and seriesInsert, date and trimmed return SQL fragments in the engine's own
 * dialect.
 */
#include "plain_sql.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <map>
#include <stdexcept>

namespace rodo::bench {
namespace {

class SqlitePlain final : public PlainSql {
 public:
  explicit SqlitePlain(const std::filesystem::path& file) {
    // Without the CREATE flag a missing file is an error instead of a new empty database. SQLite
    // usually hands back a handle even when opening fails, so it is closed before the throw.
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      sqlite3_close(db_);
      throw std::runtime_error("cannot open " + file.string());
    }
    sqlite3_busy_timeout(db_, 5000);
    // These settings belong to the connection and must be set on each one. A negative cache_size
    // counts KiB, so -32768 is 32 MiB; the mmap_size is 256 MiB.
    exec(
        "PRAGMA synchronous = FULL; PRAGMA secure_delete = ON; PRAGMA cache_size = -32768; PRAGMA mmap_size = "
        "268435456");
  }
  ~SqlitePlain() override {
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    for (auto& [sql, stmt] : prepared_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }
  void exec(const std::string& sql) override {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      // The message is copied before sqlite3_free releases it.
      const std::string m = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(m + " in " + sql.substr(0, 120));
    }
  }
  long long run(const std::string& sql, const std::vector<Param>& params) override {
    sqlite3_stmt* s = bound(sql, params);
    long long rows = 0;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) ++rows;
    // Reset comes before the error check, so that a failed statement too is left ready for reuse
    // and holds no lock.
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql.substr(0, 120));
    // A statement with result columns reports the rows it returned, another one the rows it
    // changed.
    return sqlite3_column_count(s) > 0 ? rows : sqlite3_changes64(db_);
  }
  long long number(const std::string& sql, const std::vector<Param>& params) override {
    sqlite3_stmt* s = bound(sql, params);
    const long long n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_reset(s);
    return n;
  }
  std::vector<std::vector<std::string>> rows(const std::string& sql, const std::vector<Param>& params) override {
    sqlite3_stmt* s = bound(sql, params);
    std::vector<std::vector<std::string>> out;
    const int columns = sqlite3_column_count(s);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      auto& row = out.emplace_back();
      for (int c = 0; c < columns; ++c) {
        // The text is fetched before its byte count, as the fetch may convert the value and alter
        // its length. NULL becomes an empty string.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
        row.emplace_back(p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, c))) : std::string());
      }
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql.substr(0, 120));
    return out;
  }
  std::string seriesInsert(const std::string& into, const std::string& select, long long n) const override {
    // The recursive query counts i from 1 up to n, so n = 3 gives the rows 1, 2 and 3, and select
    // may use i in its expressions.
    return "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + std::to_string(n) + ") " +
           into + " SELECT " + select + " FROM s";
  }
  std::string date(const std::string& iso) const override { return std::string(1, '\'').append(iso).append("'"); }
  std::string trimmed(const std::string& field) const override { return "rtrim(" + field + ", char(32, 9, 13, 10))"; }

 private:
  // $n becomes ?n: SQLite's numbered parameter.
  static std::string numbered(const std::string& sql) {
    // SQLite would take $1 as a name and number it by first appearance, so "$2, $1" would bind the
    // wrong way round; ?2 and ?1 keep their numbers.
    std::string out = sql;
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
      if (out[i] == '$' && out[i + 1] >= '0' && out[i + 1] <= '9') out[i] = '?';
    return out;
  }
  sqlite3_stmt* bound(const std::string& sql, const std::vector<Param>& params) {
    // s refers to the map's own slot, so preparing fills the cache directly. A failed prepare
    // leaves it null, and the next call tries again.
    sqlite3_stmt*& s = prepared_[sql];
    if (!s && sqlite3_prepare_v2(db_, numbered(sql).c_str(), -1, &s, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql.substr(0, 120));
    // Parameters count from 1, hence i + 1. SQLITE_TRANSIENT makes SQLite copy the text, so params
    // need not outlive the call.
    for (std::size_t i = 0; i < params.size(); ++i)
      if (params[i])
        sqlite3_bind_text(s, static_cast<int>(i + 1), params[i]->c_str(), static_cast<int>(params[i]->size()),
                          SQLITE_TRANSIENT);
      else
        sqlite3_bind_null(s, static_cast<int>(i + 1));
    return s;
  }

  sqlite3* db_ = nullptr;
  // Keyed by the text as the caller wrote it, with $n; the destructor finalizes the statements.
  std::map<std::string, sqlite3_stmt*> prepared_;
};

class PgPlain final : public PlainSql {
 public:
  explicit PgPlain(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
    // PQconnectdb returns an object on failure too, which must be finished; its message is copied
    // first because the connection owns it.
    if (PQstatus(conn_) != CONNECTION_OK) {
      const std::string m = PQerrorMessage(conn_);
      PQfinish(conn_);
      throw std::runtime_error(m);
    }
    PQsetClientEncoding(conn_, "UTF8");
  }
  ~PgPlain() override { PQfinish(conn_); }
  void exec(const std::string& sql) override { PQclear(checked(PQexec(conn_, sql.c_str()), sql)); }
  long long run(const std::string& sql, const std::vector<Param>& params) override {
    PGresult* r = execute(sql, params);
    // The affected-row count comes as text, such as "3", and is empty for commands that have none,
    // which then count as 0.
    const char* tuples = PQcmdTuples(r);
    const long long n = PQresultStatus(r) == PGRES_TUPLES_OK
                            ? PQntuples(r)
                            : (tuples && *tuples ? std::strtoll(tuples, nullptr, 10) : 0);
    PQclear(r);
    return n;
  }
  long long number(const std::string& sql, const std::vector<Param>& params) override {
    PGresult* r = execute(sql, params);
    // No row gives -1; a NULL reads as an empty string and gives 0.
    const long long n = PQntuples(r) > 0 ? std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10) : -1;
    PQclear(r);
    return n;
  }
  std::vector<std::vector<std::string>> rows(const std::string& sql, const std::vector<Param>& params) override {
    PGresult* r = execute(sql, params);
    std::vector<std::vector<std::string>> out(static_cast<std::size_t>(PQntuples(r)));
    // A NULL has an empty value of length 0, so it comes out as an empty string, the same as from
    // SQLite.
    for (int i = 0; i < PQntuples(r); ++i)
      for (int c = 0; c < PQnfields(r); ++c)
        out[static_cast<std::size_t>(i)].emplace_back(PQgetvalue(r, i, c),
                                                      static_cast<std::size_t>(PQgetlength(r, i, c)));
    PQclear(r);
    return out;
  }
  std::string seriesInsert(const std::string& into, const std::string& select, long long n) const override {
    return into + " SELECT " + select + " FROM generate_series(1, " + std::to_string(n) + ") AS s(i)";
  }
  std::string date(const std::string& iso) const override { return std::string(1, '\'').append(iso).append("'::date"); }
  // The doubled backslashes reach PostgreSQL as single ones, which its E'' string turns into tab,
  // carriage return and line feed.
  std::string trimmed(const std::string& field) const override { return "rtrim(" + field + ", E' \\t\\r\\n')"; }

 private:
  // Prepared once per text, as a program of its own would.
  PGresult* execute(const std::string& sql, const std::vector<Param>& params) {
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
      // Names run p1, p2 and so on. The text enters the map only after a successful prepare, so a
      // failed one uses up no name.
      const std::string name = std::to_string(prepared_.size() + 1).insert(0, 1, 'p');
      PQclear(checked(PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr), sql));
      it = prepared_.emplace(sql, name).first;
    }
    // The pointers borrow from params, which outlives the call; a null pointer sends SQL NULL.
    std::vector<const char*> values;
    for (const Param& p : params) values.push_back(p ? p->c_str() : nullptr);
    return checked(
        PQexecPrepared(conn_, it->second.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0),
        sql);
  }
  // Passes a good result on to the caller, who must clear it, and clears a bad one itself before
  // throwing. libpq reports a null result as a fatal error, so that case throws as well.
  PGresult* checked(PGresult* r, const std::string& sql) {
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) {
      const std::string m = PQerrorMessage(conn_);
      PQclear(r);
      throw std::runtime_error(m + " in " + sql.substr(0, 120));
    }
    return r;
  }

  PGconn* conn_;
  // Maps SQL text to statement name; the statements themselves live on the server and end with the
  // session.
  std::map<std::string, std::string> prepared_;
};

}  // namespace

std::unique_ptr<PlainSql> plainSqlite(const std::filesystem::path& file) { return std::make_unique<SqlitePlain>(file); }

std::unique_ptr<PlainSql> plainPostgres(const std::string& conninfo) { return std::make_unique<PgPlain>(conninfo); }

}  // namespace rodo::bench
