// Browser access on ZRODLO in name order, 1,000 vs 1,000,000 records, through
// the data layer: the count plus one painted page (64 rows, each made current
// and its field read), at the top, at the bottom and in the middle; with the
// work area's cache emptied before every iteration, so that each one pays the
// real reads. Beside them, on the same database, the plain SQL a program of
// its own would run for a page (one SELECT of the 64 rows, at the top and at
// the bottom) and for its scrollbar (count(*)).
//
// Run: build/bin/rodo_data_bench
// With RODO_BENCH_PG="host=... user=..." (a role that may create databases)
// every figure runs on that PostgreSQL server too (NAME/pg beside
// NAME/sqlite). The tables are made once ($TMPDIR/rodo-bench, or databases
// rodo_bench_zrodlo_*) and kept for later runs.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "bench_database.h"
#include "rodo/data/database.h"

namespace {

using rodo::bench::BenchDatabase;
using rodo::bench::Engine;

struct Fixture {
  std::unique_ptr<rodo::data::Database> db;
  std::unique_ptr<rodo::bench::PlainSql> plain;
  rodo::data::WorkArea* area = nullptr;
};

// One database per engine and size, filled once: names in an order unlike
// the record numbers'.
Fixture& fixture(Engine engine, long long rows) {
  static std::map<std::pair<Engine, long long>, Fixture> made;
  Fixture& f = made[{engine, rows}];
  if (f.db) return f;
  const auto database =
      BenchDatabase::prepare(engine, "zrodlo-" + std::to_string(rows), [rows](rodo::bench::PlainSql& sql) {
        const std::string n = "CAST((CAST(i AS BIGINT) * 7919) % " + std::to_string(rows) + " AS TEXT)";
        sql.exec(sql.seriesInsert("INSERT INTO ZRODLO (ZRODLO)",
                                  "'Źródło ' || substr('0000000' || " + n + ", length(" + n + "))", rows));
      });
  f.db = database.open();
  f.plain = database.plain();
  f.area = &f.db->open("ZRODLO");
  f.area->setOrder(1);
  return f;
}

void paint(rodo::data::WorkArea& a, long long first, long long last) {
  for (long long row = first; row <= last; ++row) {
    a.goTo(a.recnoAt(row));
    benchmark::DoNotOptimize(a.field("ZRODLO"));
  }
}

void BM_CountAndFirstPage(benchmark::State& state, Engine engine) {
  auto& a = *fixture(engine, state.range(0)).area;
  for (auto _ : state) {
    a.refresh();
    const long long n = a.count();
    paint(a, 0, std::min<long long>(n, 64) - 1);
  }
}

void BM_CountAndLastPage(benchmark::State& state, Engine engine) {
  auto& a = *fixture(engine, state.range(0)).area;
  for (auto _ : state) {
    a.refresh();
    const long long n = a.count();
    paint(a, std::max<long long>(0, n - 64), n - 1);
  }
}

void BM_CountAndMiddlePage(benchmark::State& state, Engine engine) {
  auto& a = *fixture(engine, state.range(0)).area;
  for (auto _ : state) {
    a.refresh();
    const long long n = a.count();
    paint(a, n / 2, std::min(n - 1, n / 2 + 63));
  }
}

// Highlighting a record the browser has not read (after an edit): its row.
void BM_RowOfLastRecord(benchmark::State& state, Engine engine) {
  auto& a = *fixture(engine, state.range(0)).area;
  a.goBottom();
  const long long last = a.recno();
  for (auto _ : state) {
    a.refresh();
    benchmark::DoNotOptimize(a.rowOf(last));
  }
}

void BM_PlainFirstPage(benchmark::State& state, Engine engine) {
  auto& sql = *fixture(engine, state.range(0)).plain;
  for (auto _ : state)
    benchmark::DoNotOptimize(sql.run("SELECT RECNO, ZRODLO FROM ZRODLO ORDER BY ZRODLO, RECNO LIMIT 64"));
}

void BM_PlainLastPage(benchmark::State& state, Engine engine) {
  auto& sql = *fixture(engine, state.range(0)).plain;
  for (auto _ : state)
    benchmark::DoNotOptimize(sql.run("SELECT RECNO, ZRODLO FROM ZRODLO ORDER BY ZRODLO DESC, RECNO DESC LIMIT 64"));
}

void BM_PlainCount(benchmark::State& state, Engine engine) {
  auto& sql = *fixture(engine, state.range(0)).plain;
  for (auto _ : state) benchmark::DoNotOptimize(sql.number("SELECT count(*) FROM ZRODLO"));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto sizes = [](benchmark::internal::Benchmark* b) { b->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond); };
  for (const auto& [name, run] :
       {std::pair{"BM_CountAndFirstPage", &BM_CountAndFirstPage},
        std::pair{"BM_CountAndLastPage", &BM_CountAndLastPage},
        std::pair{"BM_CountAndMiddlePage", &BM_CountAndMiddlePage},
        std::pair{"BM_RowOfLastRecord", &BM_RowOfLastRecord}, std::pair{"BM_PlainFirstPage", &BM_PlainFirstPage},
        std::pair{"BM_PlainLastPage", &BM_PlainLastPage}, std::pair{"BM_PlainCount", &BM_PlainCount}})
    rodo::bench::registerPerEngine(name, run, sizes);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
