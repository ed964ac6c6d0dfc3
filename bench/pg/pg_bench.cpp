// The registers' figures on a PostgreSQL server, through the data layer as
// the host uses it, each next to the same work in plain SQL on the same
// server in the same run:
//  - BM_BrowserPage / BM_PlainPage: a browser opening a register in name
//    order (the count and one painted page of 64 rows, each made current and
//    its fields read), at the top and at the bottom, on 1,000 (RUP) and
//    1,000,000 (RZP) records; plainly, one SELECT of the 64 rows, and
//    BM_PlainCount the count(*) a plain program would need for its
//    scrollbar.
//  - BM_SaveThroughForm / BM_PlainInsert: a new consent saved the way the
//    edit-form frame saves it (one transaction: append, lock, eight field
//    writes, unlock, commit) against one INSERT.
//  - BM_RenameKind: a consent kind named by 10,000 of 1,000,000 consents
//    renamed the way the dictionary's save step does it (XQL, FORCERECLOCK,
//    FIELDPUT, RECUNLOCK, XQLCLOSE per consent); the same 10,000 rows are put
//    back with ONE UPDATE in the same iteration (counters).
//
// The same, through the same data layer, on an SQLite file in a temporary
// folder (engine:0) beside the server (engine:1), for the ratios of both.
//
// Run: RODO_BENCH_PG="host=... dbname=... user=..." build/bin/rodo_pg_bench
// (a role that may create databases: the run makes rodo_bench_<pid> and
// drops it at the end; without RODO_BENCH_PG only the SQLite figures run).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "rodo/data/database.h"
#include "rodo/runtime/host.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long long kConsents = 1000000;
constexpr long long kAuthorizations = 1000;
const char* const kNames[2] = {"Marketing", "Marketing bezpośredni"};

// Plain SQL on the same database as the data layer's session.
struct Plain {
  virtual ~Plain() = default;
  virtual void exec(const std::string& sql) = 0;
  // Runs a query and touches the second column of every row.
  virtual void rows(const std::string& sql) = 0;
  virtual long long number(const std::string& sql) = 0;
  // INSERT INTO RZP with eight text parameters ($1..$8; nothing for NULL).
  virtual void insert(const std::string& sql, const std::vector<const char*>& values) = 0;
  // One UPDATE of every consent naming `from`, by the rename query's search.
  virtual void rename(const char* to, const char* from) = 0;
};

struct PgPlain final : Plain {
  explicit PgPlain(const std::string& conninfo) : conn(PQconnectdb(conninfo.c_str())) {
    if (PQstatus(conn) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn));
    PQsetClientEncoding(conn, "UTF8");
  }
  ~PgPlain() override { PQfinish(conn); }
  PGresult* run(const std::string& sql, const std::vector<const char*>& params = {}) {
    PGresult* r =
        PQexecParams(conn, sql.c_str(), static_cast<int>(params.size()), nullptr, params.data(), nullptr, nullptr, 0);
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) {
      const std::string m = PQerrorMessage(conn);
      PQclear(r);
      throw std::runtime_error(m + " in " + sql.substr(0, 100));
    }
    return r;
  }
  void exec(const std::string& sql) override { PQclear(run(sql)); }
  void rows(const std::string& sql) override {
    PGresult* r = run(sql);
    for (int i = 0; i < PQntuples(r); ++i) benchmark::DoNotOptimize(PQgetvalue(r, i, 1));
    PQclear(r);
  }
  long long number(const std::string& sql) override {
    PGresult* r = run(sql);
    const long long n = std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10);
    PQclear(r);
    return n;
  }
  void insert(const std::string& sql, const std::vector<const char*>& values) override { PQclear(run(sql, values)); }
  void rename(const char* to, const char* from) override {
    PQclear(run("UPDATE RZP SET ZGODA = $1 WHERE rtrim(ZGODA, E' \\t\\r\\n') = $2", {to, from}));
  }
  PGconn* conn;
};

struct SqlitePlain final : Plain {
  explicit SqlitePlain(const std::filesystem::path& file) {
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    sqlite3_busy_timeout(db, 5000);
    // As the host sets up its own connection.
    exec("PRAGMA synchronous = FULL; PRAGMA secure_delete = ON; PRAGMA cache_size = -32768");
  }
  ~SqlitePlain() override {
    for (auto& [sql, stmt] : prepared) sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  sqlite3_stmt* statement(const std::string& sql) {
    sqlite3_stmt*& s = prepared[sql];
    if (!s && sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db));
    return s;
  }
  void exec(const std::string& sql) override {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string m = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(m);
    }
  }
  void rows(const std::string& sql) override {
    sqlite3_stmt* s = statement(sql);
    while (sqlite3_step(s) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_text(s, 1));
    sqlite3_reset(s);
  }
  long long number(const std::string& sql) override {
    sqlite3_stmt* s = statement(sql);
    const long long n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_reset(s);
    return n;
  }
  void insert(const std::string& sql, const std::vector<const char*>& values) override {
    sqlite3_stmt* s = statement(sql);
    for (std::size_t i = 0; i < values.size(); ++i)
      if (values[i])
        sqlite3_bind_text(s, static_cast<int>(i + 1), values[i], -1, SQLITE_STATIC);
      else
        sqlite3_bind_null(s, static_cast<int>(i + 1));
    if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(s);
  }
  void rename(const char* to, const char* from) override {
    sqlite3_stmt* s = statement("UPDATE RZP SET ZGODA = ?1 WHERE rtrim(ZGODA, char(32, 9, 13, 10)) = ?2");
    sqlite3_bind_text(s, 1, to, -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 2, from, -1, SQLITE_STATIC);
    if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(s);
  }
  sqlite3* db = nullptr;
  std::map<std::string, sqlite3_stmt*> prepared;
};

// One engine's database, made and filled once for the run: 1,000,000
// consents (every 100th naming "Marketing", every 5th withdrawn), 98 consent
// kinds, 1,000 authorizations.
struct Setup {
  std::unique_ptr<rodo::data::Database> db;
  std::unique_ptr<Plain> plain;
  std::function<void()> cleanup;

  void fill(bool pg) {
    const auto start = Clock::now();
    const std::string series = pg ? "generate_series(1, " + std::to_string(kConsents) + ") AS s(i)" : "s";
    const std::string with = pg ? ""
                                : "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " +
                                      std::to_string(kConsents) + ") ";
    const std::string d = pg ? "::date" : "";  // SQLite keeps dates as ISO text
    plain->exec("BEGIN");
    plain->exec("INSERT INTO ZGODA (ZGODA, TRESC) VALUES ('Marketing', 'Zgoda na marketing bezpośredni')");
    for (int k = 0; k < 97; ++k)
      plain->exec("INSERT INTO ZGODA (ZGODA, TRESC) VALUES ('Zgoda " + std::to_string(k) + "', 'Treść')");
    plain->exec(with +
                "INSERT INTO RZP (DATA, NAZWISKO, IMIE, ZRODLO, ZGODA, DATA_W, ZRODLO_W, POWOD_W) "
                "SELECT '2023-03-14'" +
                d +
                ", 'Nazwisko ' || i, 'Anna', CASE i % 3 WHEN 0 THEN 'Telefon' WHEN 1 THEN 'Poczta' "
                "ELSE 'Strona internetowa' END, CASE WHEN i % 100 = 0 THEN 'Marketing' ELSE 'Zgoda ' || (i % 97) END, "
                "CASE WHEN i % 5 = 0 THEN '2024-02-10'" +
                d + " END, CASE WHEN i % 5 = 0 THEN 'Telefon' ELSE '' END, '' FROM " + series +
                (pg ? "" : " WHERE i > 0"));
    plain->exec((pg ? std::string()
                    : std::string("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s "
                                  "WHERE i < 1000) ")) +
                "INSERT INTO RUP (NAZWISKO, IMIE, DATA, UP_OD) SELECT 'Nazwisko ' || i, 'Jan', '2023-01-02'" + d +
                ", '2023-01-02'" + d + " FROM " +
                (pg ? std::string("generate_series(1, 1000) AS s(i)") : std::string("s")));
    plain->exec("COMMIT");
    plain->exec(pg ? "VACUUM ANALYZE RZP, RUP, ZGODA" : "ANALYZE");
    std::fprintf(stderr, "%lld consents on %s in %.1f s\n", kConsents, db->describe().c_str(),
                 std::chrono::duration<double>(Clock::now() - start).count());
  }
};

std::unique_ptr<Setup> sqliteSetup() {
  auto s = std::make_unique<Setup>();
  std::string templ = (std::filesystem::temp_directory_path() / "rodo-pg-bench-XXXXXX").string();
  if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp");
  const std::filesystem::path dir = templ;
  s->db = rodo::data::Database::openSqlite(dir / "rejestry.db");
  s->plain = std::make_unique<SqlitePlain>(dir / "rejestry.db");
  s->cleanup = [dir] {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  };
  s->fill(false);
  return s;
}

std::unique_ptr<Setup> pgSetup() {
  const char* server = std::getenv("RODO_BENCH_PG");
  if (!server || !*server) return nullptr;
  auto s = std::make_unique<Setup>();
  const std::string name = "rodo_bench_" + std::to_string(::getpid());
  PgPlain(server).exec("CREATE DATABASE " + name);
  const std::string conninfo = std::string(server) + " dbname=" + name;
  s->cleanup = [server = std::string(server), name] {
    try {
      PgPlain(server).exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
    }
  };
  s->db = rodo::data::Database::openPostgres(conninfo);
  s->plain = std::make_unique<PgPlain>(conninfo);
  s->fill(true);
  return s;
}

std::unique_ptr<Setup> setups[2];  // 0: SQLite, 1: PostgreSQL

// The engine's setup, or null when it is not there (the case is skipped).
Setup* engine(benchmark::State& state) {
  Setup* s = setups[state.range(0)].get();
  if (!s) state.SkipWithError("RODO_BENCH_PG is not set: no PostgreSQL figures");
  return s;
}

const char* tableOf(long long rows) { return rows == kConsents ? "RZP" : "RUP"; }

rodo::data::WorkArea& browser(Setup& s, long long rows) {
  static std::map<std::pair<Setup*, long long>, rodo::data::WorkArea*> areas;
  auto& a = areas[{&s, rows}];
  if (!a) {
    a = &s.db->open(tableOf(rows));
    a->setOrder(1);
  }
  return *a;
}

void paint(rodo::data::WorkArea& a, long long first, long long last) {
  for (long long row = first; row <= last; ++row) {
    a.goTo(a.recnoAt(row));
    benchmark::DoNotOptimize(a.field("NAZWISKO"));
    benchmark::DoNotOptimize(a.field("IMIE"));
  }
}

// Arguments: engine, records, 0 for the top page or 1 for the bottom one.
void BM_BrowserPage(benchmark::State& state) {
  Setup* s = engine(state);
  if (!s) return;
  auto& a = browser(*s, state.range(1));
  const bool bottom = state.range(2) != 0;
  for (auto _ : state) {
    a.refresh();
    const long long n = a.count();
    if (bottom)
      paint(a, std::max<long long>(0, n - 64), n - 1);
    else
      paint(a, 0, std::min<long long>(n, 64) - 1);
  }
}

void BM_PlainPage(benchmark::State& state) {
  Setup* s = engine(state);
  if (!s) return;
  const std::string sql = std::string("SELECT RECNO, NAZWISKO, IMIE FROM ") + tableOf(state.range(1)) +
                          (state.range(2) ? " ORDER BY NAZWISKO DESC, RECNO DESC" : " ORDER BY NAZWISKO, RECNO") +
                          " LIMIT 64";
  for (auto _ : state) s->plain->rows(sql);
}

void BM_PlainCount(benchmark::State& state) {
  Setup* s = engine(state);
  if (!s) return;
  const std::string sql = std::string("SELECT count(*) FROM ") + tableOf(state.range(1));
  for (auto _ : state) benchmark::DoNotOptimize(s->plain->number(sql));
}

void BM_SaveThroughForm(benchmark::State& state) {
  Setup* s = engine(state);
  if (!s) return;
  rodo::data::Database& db = *s->db;
  rodo::data::WorkArea& a = db.open("RZP");
  const rodo::Date day = rodo::Date::fromYmd(2024, 5, 17);
  for (auto _ : state) {
    rodo::data::Database::Transaction t(db);
    const long long r = a.append();
    if (!db.tryLock("RZP", r)) throw std::runtime_error("lock refused");
    a.setField("DATA", rodo::Value(day));
    a.setField("NAZWISKO", rodo::Value("Kowalska"));
    a.setField("IMIE", rodo::Value("Anna"));
    a.setField("ZRODLO", rodo::Value("Telefon"));
    a.setField("ZGODA", rodo::Value("Zgoda 7"));
    a.setField("DATA_W", rodo::Value(rodo::Date()));
    a.setField("ZRODLO_W", rodo::Value(""));
    a.setField("POWOD_W", rodo::Value(""));
    db.unlock("RZP", r);
    t.commit();
  }
  db.close(a.number());
}

void BM_PlainInsert(benchmark::State& state) {
  Setup* s = engine(state);
  if (!s) return;
  const std::vector<const char*> values = {"2024-05-17", "Kowalska", "Anna", "Telefon", "Zgoda 7", nullptr, "", ""};
  for (auto _ : state)
    s->plain->insert(
        "INSERT INTO RZP (DATA, NAZWISKO, IMIE, ZRODLO, ZGODA, DATA_W, ZRODLO_W, POWOD_W) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
        values);
}

void BM_RenameKind(benchmark::State& state) {
  Setup* s = engine(state);
  if (!s) return;
  s->db->announceFunctions([](const std::string& text) { std::fprintf(stderr, "komunikat: %s\n", text.c_str()); });
  double plainSeconds = 0, loopSeconds = 0;
  long long renamed = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    long long n = 0;
    while (rodo::host::xql("FROM RZP WHERE ZGODA={1}", rodo::Value(kNames[0]))) {
      rodo::host::forceRecLock();
      rodo::host::setField("ZGODA", rodo::Value(kNames[1]));
      rodo::host::recUnlock();
      rodo::host::xqlClose();
      ++n;
    }
    loopSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    renamed = n;
    const auto plain = Clock::now();
    s->plain->rename(kNames[0], kNames[1]);
    plainSeconds += std::chrono::duration<double>(Clock::now() - plain).count();
  }
  s->db->withdrawFunctions();
  state.counters["consents"] = static_cast<double>(renamed);
  state.counters["plain_update_ms"] = 1000 * plainSeconds / static_cast<double>(state.iterations());
  state.counters["ratio"] = loopSeconds / plainSeconds;
}

BENCHMARK(BM_BrowserPage)
    ->ArgNames({"engine", "records", "bottom"})
    ->ArgsProduct({{0, 1}, {kAuthorizations, kConsents}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainPage)
    ->ArgNames({"engine", "records", "bottom"})
    ->ArgsProduct({{0, 1}, {kAuthorizations, kConsents}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCount)
    ->ArgNames({"engine", "records"})
    ->ArgsProduct({{0, 1}, {kAuthorizations, kConsents}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveThroughForm)->ArgName("engine")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainInsert)->ArgName("engine")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenameKind)->ArgName("engine")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  int status = 0;
  try {
    setups[0] = sqliteSetup();
    setups[1] = pgSetup();
    benchmark::RunSpecifiedBenchmarks();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rodo_pg_bench: %s\n", e.what());
    status = 1;
  }
  for (auto& s : setups)
    if (s) {
      s->db.reset();
      s->plain.reset();
      if (s->cleanup) s->cleanup();
    }
  benchmark::Shutdown();
  return status;
}
