/*
 * Builds a benchmark database under a temporary name and renames it to its final one once filling
 * has succeeded, so the final name alone marks it as complete. prepare looks for that name first
 * and then skips the work. The object it returns holds just the file path or the database name,
 * from which copy, open, plain and commandLine each reach the data anew. registerPerEngine runs
 * one benchmark body on each engine that engines() reports.
 */
#include "bench_database.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace rodo::bench {
namespace {

namespace fs = std::filesystem;

fs::path benchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  fs::path folder = fs::path(tmp && *tmp ? tmp : "/tmp") / "rodo-bench";
  fs::create_directories(folder);
  return folder;
}

std::string server() {
  const char* s = std::getenv("RODO_BENCH_PG");
  return s ? s : "";
}

std::string conninfoOf(const std::string& database) { return server() + " dbname=" + database; }

// Bench names are ours (letters, digits, '-'), never outside input.
std::string databaseName(const std::string& name) {
  // The name goes unquoted into CREATE DATABASE, where a hyphen would be a syntax error: big-1
  // becomes rodo_bench_big_1.
  std::string out = "rodo_bench_";
  for (char c : name) out += c == '-' ? '_' : c;
  return out;
}

void removeSqlite(const fs::path& file) {
  // The side files go with the main one, as a stale log must not meet a new database; fs::remove
  // merely returns false for a missing file.
  for (const char* suffix : {"", "-wal", "-shm", ".locks"}) fs::remove(fs::path(file).concat(suffix));
}

bool pgDatabaseExists(PlainSql& admin, const std::string& database) {
  return admin.number("SELECT count(*) FROM pg_database WHERE datname = $1", {database}) > 0;
}

}  // namespace

const char* engineName(Engine engine) { return engine == Engine::Sqlite ? "sqlite" : "pg"; }

std::vector<Engine> engines() {
  if (server().empty()) return {Engine::Sqlite};
  return {Engine::Sqlite, Engine::Postgres};
}

BenchDatabase BenchDatabase::prepare(Engine engine, const std::string& name,
                                     const std::function<void(PlainSql&)>& fill) {
  const auto start = std::chrono::steady_clock::now();
  auto told = [&](const std::string& where) {
    std::fprintf(stderr, "%s made and filled in %.1f s\n", where.c_str(),
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  };
  if (engine == Engine::Sqlite) {
    const fs::path file = benchFolder() / (name + ".sqlite");
    // An existing file is taken as it is, so a changed fill has no effect until the file is
    // deleted.
    if (fs::exists(file)) return BenchDatabase(engine, file, "");
    const fs::path part = fs::path(file).concat(".part");
    removeSqlite(part);
    // The returned session is discarded, and so closed, at the end of this statement, before the
    // plain connection opens the file.
    data::Database::openSqlite(part);  // the host makes the schema
    {
      auto plain = plainSqlite(part);
      plain->exec("BEGIN");
      fill(*plain);
      plain->exec("COMMIT");
      // Brings what is still in the write-ahead log into the main file, because the rename below
      // moves that file alone.
      plain->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    fs::rename(part, file);
    removeSqlite(part);
    told(file.string());
    return BenchDatabase(engine, file, "");
  }
  if (server().empty()) throw std::runtime_error("RODO_BENCH_PG is not set");
  const std::string database = databaseName(name);
  auto admin = plainPostgres(server());
  if (pgDatabaseExists(*admin, database)) return BenchDatabase(engine, "", database);
  const std::string part = database + "_part";
  // Clears what an interrupted run left; FORCE ends sessions still connected to it.
  admin->exec("DROP DATABASE IF EXISTS " + part + " WITH (FORCE)");
  admin->exec("CREATE DATABASE " + part);
  data::Database::openPostgres(conninfoOf(part));  // the host makes the schema
  {
    auto plain = plainPostgres(conninfoOf(part));
    plain->exec("BEGIN");
    fill(*plain);
    plain->exec("COMMIT");
    // PostgreSQL refuses VACUUM inside a transaction, so it comes after the COMMIT.
    plain->exec("VACUUM ANALYZE");
  }
  // A database with open sessions cannot be renamed; the block above has closed the plain
  // connection by now.
  admin->exec("ALTER DATABASE " + part + " RENAME TO " + database);
  told("PostgreSQL " + database);
  return BenchDatabase(engine, "", database);
}

BenchDatabase BenchDatabase::copy(const std::string& name) const {
  if (engine_ == Engine::Sqlite) {
    const fs::path to = benchFolder() / (name + ".sqlite");
    // copy_file fails when the target exists, so the older copy has to go first.
    removeSqlite(to);
    fs::copy_file(file_, to);
    return BenchDatabase(engine_, to, "");
  }
  const std::string to = databaseName(name);
  auto admin = plainPostgres(server());
  admin->exec("DROP DATABASE IF EXISTS " + to + " WITH (FORCE)");
  admin->exec("CREATE DATABASE " + to + " TEMPLATE " + database_);
  return BenchDatabase(engine_, "", to);
}

std::unique_ptr<data::Database> BenchDatabase::open(data::OpenOptions options) const {
  return engine_ == Engine::Sqlite ? data::Database::openSqlite(file_, options)
                                   : data::Database::openPostgres(conninfoOf(database_), options);
}

std::unique_ptr<PlainSql> BenchDatabase::plain() const {
  return engine_ == Engine::Sqlite ? plainSqlite(file_) : plainPostgres(conninfoOf(database_));
}

std::vector<std::string> BenchDatabase::commandLine() const {
  if (engine_ == Engine::Sqlite) return {"--db", file_.string()};
  return {"--pg", conninfoOf(database_)};
}

void registerPerEngine(const std::string& name, std::function<void(benchmark::State&, Engine)> run,
                       const std::function<void(benchmark::internal::Benchmark*)>& configure) {
  for (const Engine engine : engines()) {
    const std::string full = name + "/" + engineName(engine);
    // The lambda holds its own copy of run, since the benchmark is called after this function has
    // returned.
    auto* b =
        benchmark::RegisterBenchmark(full.c_str(), [run, engine](benchmark::State& state) { run(state, engine); });
    if (configure) configure(b);
  }
}

}  // namespace rodo::bench
