// Browser access on ZRODLO in name order, 1,000 vs 1,000,000 records: the
// count plus one painted page (64 rows, each made current and its field
// read), at the top, at the bottom and in the middle; with the page cache
// emptied before every iteration, so that each one pays the real reads.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "rodo/data/database.h"

namespace {

namespace fs = std::filesystem;

struct Fixture {
  fs::path dir;
  std::unique_ptr<rodo::data::Database> db;
  rodo::data::WorkArea* area = nullptr;
};

std::map<long long, Fixture>& made() {
  static std::map<long long, Fixture> all;
  return all;
}

// One database per size, filled once for all benchmarks of that size.
Fixture& fixture(long long rows) {
  Fixture& f = made()[rows];
  if (f.db) return f;
  std::string templ = (fs::temp_directory_path() / "rodo-bench-XXXXXX").string();
  if (!::mkdtemp(templ.data())) std::abort();
  f.dir = templ;
  const fs::path file = f.dir / "rejestry.db";
  rodo::data::Database::openSqlite(file);  // the schema
  sqlite3* raw = nullptr;
  sqlite3_open(file.c_str(), &raw);
  const std::string fill =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
      ") INSERT INTO ZRODLO (ZRODLO) SELECT printf('Źródło %08d', (i * 7919) % " + std::to_string(rows) + ") FROM n";
  sqlite3_exec(raw, fill.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  f.db = rodo::data::Database::openSqlite(file);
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

void BM_CountAndFirstPage(benchmark::State& state) {
  auto& a = *fixture(state.range(0)).area;
  for (auto _ : state) {
    a.refresh();
    const long long n = a.count();
    paint(a, 0, std::min<long long>(n, 64) - 1);
  }
}

void BM_CountAndLastPage(benchmark::State& state) {
  auto& a = *fixture(state.range(0)).area;
  for (auto _ : state) {
    a.refresh();
    const long long n = a.count();
    paint(a, std::max<long long>(0, n - 64), n - 1);
  }
}

void BM_CountAndMiddlePage(benchmark::State& state) {
  auto& a = *fixture(state.range(0)).area;
  for (auto _ : state) {
    a.refresh();
    const long long n = a.count();
    paint(a, n / 2, std::min(n - 1, n / 2 + 63));
  }
}

// Highlighting a record the browser has not read (after an edit): its row.
void BM_RowOfLastRecord(benchmark::State& state) {
  auto& a = *fixture(state.range(0)).area;
  a.goBottom();
  const long long last = a.recno();
  for (auto _ : state) {
    a.refresh();
    benchmark::DoNotOptimize(a.rowOf(last));
  }
}

BENCHMARK(BM_CountAndFirstPage)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountAndLastPage)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountAndMiddlePage)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RowOfLastRecord)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (auto& [rows, f] : made()) {
    f.db.reset();
    std::error_code ec;
    fs::remove_all(f.dir, ec);
  }
  return 0;
}
