// The bench databases, on either engine: an SQLite file in $TMPDIR/rodo-bench,
// or a database rodo_bench_<name> on the PostgreSQL server named by
// RODO_BENCH_PG (key=value pairs for a role that may create databases, e.g.
// "host=/run/postgresql user=jan"). Each is made by the host (its schema),
// filled with plain SQL once, and kept for later runs; a half-made one (a run
// cut short) is never taken for a whole one.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plain_sql.h"
#include "rodo/data/database.h"

namespace rodo::bench {

enum class Engine { Sqlite, Postgres };

// "sqlite" or "pg", as benchmark names end.
const char* engineName(Engine engine);

// The engines to measure: SQLite always, PostgreSQL too when RODO_BENCH_PG is
// set.
std::vector<Engine> engines();

class BenchDatabase {
 public:
  // The database `name` on the engine; made and filled by `fill` the first
  // time (the fill's time is told on stderr).
  static BenchDatabase prepare(Engine engine, const std::string& name, const std::function<void(PlainSql&)>& fill);

  // A fresh copy of this database named `name`, replacing an older one.
  BenchDatabase copy(const std::string& name) const;

  // The host's own session on it.
  std::unique_ptr<data::Database> open(data::OpenOptions options = {}) const;
  // A plain SQL connection of its own to it.
  std::unique_ptr<PlainSql> plain() const;
  // How rodo's command line names it: {"--db", FILE} or {"--pg", CONNINFO}.
  std::vector<std::string> commandLine() const;

  Engine engine() const { return engine_; }

 private:
  BenchDatabase(Engine engine, std::filesystem::path file, std::string database)
      : engine_(engine), file_(std::move(file)), database_(std::move(database)) {}

  Engine engine_;
  std::filesystem::path file_;  // SQLite
  std::string database_;        // PostgreSQL
};

// Registers `run` once per engine of engines(), as NAME/sqlite and NAME/pg;
// `configure` sets arguments, units and the like on each.
void registerPerEngine(const std::string& name, std::function<void(benchmark::State&, Engine)> run,
                       const std::function<void(benchmark::internal::Benchmark*)>& configure = {});

}  // namespace rodo::bench
