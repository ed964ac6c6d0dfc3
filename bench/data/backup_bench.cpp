// What a backup pays: the copy of a database of 200,000 activities through
// SQLite's backup API with its checks (integrity, the version), next to a
// plain copy of the same file (the reference: what reading and writing the
// bytes costs on this disk); and a restore of that copy into the live file,
// which first keeps the contents aside.
//
// Run: build/bin/rodo_backup_bench (SQLite only: a server is backed up with
// pg_dump).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench_database.h"
#include "rodo/data/backup.h"
#include "rodo/data/database.h"

namespace {

namespace fs = std::filesystem;

constexpr long long kActivities = 200000;

rodo::bench::BenchDatabase activities() {
  return rodo::bench::BenchDatabase::prepare(
      rodo::bench::Engine::Sqlite, "kopie-" + std::to_string(kActivities), [](rodo::bench::PlainSql& sql) {
        sql.exec(sql.seriesInsert("INSERT INTO RCP (NAZWA, CEL, KAT_DANYCH)",
                                  "'Czynność ' || i, 'Cel przetwarzania numer ' || i, 'Dane kontaktowe, adres'",
                                  kActivities));
      });
}

void setBytes(benchmark::State& state, const fs::path& file) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(file)));
}

void BM_BackupThroughTheApi(benchmark::State& state) {
  const auto database = activities();
  const auto db = database.open();
  const fs::path target = fs::path(db->describe()).parent_path() / "kopia-api.sqlite";
  for (auto _ : state) rodo::data::backupDatabase(*db, target);
  setBytes(state, target);
}
BENCHMARK(BM_BackupThroughTheApi)->Unit(benchmark::kMillisecond);

// The reference: the file copied as it stands (its journal checkpointed
// first), nothing checked.
void BM_PlainFileCopyReference(benchmark::State& state) {
  const auto database = activities();
  const auto db = database.open();
  database.plain()->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  const fs::path source = db->describe();
  const fs::path target = source.parent_path() / "kopia-plik.sqlite";
  for (auto _ : state) fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  setBytes(state, target);
}
BENCHMARK(BM_PlainFileCopyReference)->Unit(benchmark::kMillisecond);

void BM_Restore(benchmark::State& state) {
  const auto database = activities().copy("kopie-przywracana");
  const auto db = database.open();
  const fs::path copy = fs::path(db->describe()).parent_path() / "kopia-do-przywrocenia.sqlite";
  rodo::data::backupDatabase(*db, copy);
  for (auto _ : state) rodo::data::restoreDatabase(*db, copy);
  setBytes(state, copy);
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
