// The check of the history's chain (rodo --verify) over 1,000,000 entries,
// next to sha256sum hashing a file of exactly the bytes the check hashes,
// in the same run:
//  - BM_Verify: history::verify on the database, as --verify runs it;
//  - BM_Sha256sum: `sha256sum FILE` as a child process, the file written
//    from the same entries before the timing (counter bytes: its size).
// BM_Verify's vs_sha256sum is its time over sha256sum's.
//
// Run: build/bin/rodo_history_bench
// With RODO_BENCH_PG="host=... user=..." (a role that may create databases)
// it runs on that PostgreSQL server too. The database (1,000,000 consents,
// each appended by an import in batches, one history entry each) is made
// once ($TMPDIR/rodo-bench, or the database rodo_bench_history_1000000) and
// kept for later runs.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_database.h"
#include "history_codec.h"
#include "history_sql.h"
#include "host_sql.h"
#include "rodo/data/database.h"
#include "rodo/data/history.h"

namespace {

namespace fs = std::filesystem;
using rodo::Value;
using rodo::bench::BenchDatabase;
using rodo::bench::Engine;
using Clock = std::chrono::steady_clock;

constexpr long long kEntries = 1000000;
constexpr long long kBatch = 10000;

// The database with its entries: made empty by the host, then filled
// through the data layer (the entries need their hashes), batch by batch.
BenchDatabase historyDatabase(Engine engine) {
  const BenchDatabase database = BenchDatabase::prepare(engine, "history-1000000", [](rodo::bench::PlainSql&) {});
  auto db = database.open();
  rodo::data::HostSql sql(*db);
  long long have = rodo::data::HostSql::number(sql.run("SELECT count(*) FROM rodo_historia").at(0).at(0));
  if (have >= kEntries) return database;
  const auto start = Clock::now();
  while (have < kEntries) {
    std::vector<std::vector<Value>> records;
    for (long long i = 0; i < kBatch && have + i < kEntries; ++i) {
      const long long n = have + i;
      records.push_back({Value(rodo::Date::fromYmd(2023, 1 + static_cast<int>(n % 12), 1 + static_cast<int>(n % 28))),
                         Value("Nazwisko " + std::to_string(n)), Value("Anna"), Value("Telefon"),
                         Value(n % 2 ? "Marketing" : "Profilowanie"), Value(rodo::Date()), Value(""), Value("")});
    }
    rodo::data::Database::Transaction t(*db);
    db->appendRecords("RZP", records);
    t.commit();
    have += static_cast<long long>(records.size());
  }
  // As the bench databases filled by plain SQL are left: the server's
  // statistics and visibility map made once.
  if (engine == Engine::Postgres) database.plain()->exec("VACUUM ANALYZE");
  std::fprintf(stderr, "history of %lld entries made in %.1f s\n", kEntries,
               std::chrono::duration<double>(Clock::now() - start).count());
  return database;
}

// The bytes the check hashes, entry by entry, written to a file.
long long writeHashedBytes(rodo::data::Database& db, const fs::path& file) {
  namespace h = rodo::data::history;
  rodo::data::HostSql sql(db);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  h::Digest previous{};
  long long bytes = 0, from = 1;
  std::string chunk;
  for (;;) {
    const auto rows = sql.run(rodo::data::history::chainPage(), {from});
    if (rows.empty()) break;
    chunk.clear();
    for (const auto& r : rows) {
      auto text = [&](std::size_t c) { return r[c] ? std::string_view(*r[c]) : std::string_view(); };
      const h::Row row{rodo::data::HostSql::number(r[0]),
                       rodo::data::HostSql::number(r[1]),
                       text(2),
                       text(3),
                       rodo::data::HostSql::number(r[4]),
                       text(5),
                       rodo::data::HostSql::number(r[6])};
      h::appendContentInput(chunk, text(9), text(10));
      const h::Digest content = h::contentDigest(text(9), text(10));
      h::appendChainInput(chunk, previous, row, content);
      previous = h::chainDigest(previous, row, content);
      from = row.number + 1;
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    bytes += static_cast<long long>(chunk.size());
  }
  // The bytes hashed again end where the stored chain ends.
  const auto last = sql.run("SELECT SKROT FROM rodo_historia ORDER BY NR DESC LIMIT 1");
  if (last.empty() || last[0][0] != h::hex(previous))
    throw std::runtime_error("the bytes written are not those the chain was made of");
  return bytes;
}

double gSha256sum[2] = {0, 0};

void BM_Sha256sum(benchmark::State& state, Engine engine) {
  const BenchDatabase database = historyDatabase(engine);
  const fs::path file = fs::temp_directory_path() / "rodo-history-bytes.bin";
  long long bytes = 0;
  {
    auto db = database.open();
    bytes = writeHashedBytes(*db, file);
  }
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::freopen("/dev/null", "w", stdout);
      ::execlp("sha256sum", "sha256sum", file.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("sha256sum failed");
    state.SetIterationTime(seconds);
    total += seconds;
  }
  fs::remove(file);
  gSha256sum[engine == Engine::Sqlite ? 0 : 1] = total / static_cast<double>(state.iterations());
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Verify(benchmark::State& state, Engine engine) {
  const BenchDatabase database = historyDatabase(engine);
  rodo::data::OpenOptions options;
  options.readOnly = engine == Engine::Sqlite;  // as --verify opens a file
  auto db = database.open(options);
  double total = 0;
  long long entries = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto v = rodo::data::history::verify(*db);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!v.whole) state.SkipWithError(v.message.c_str());
    entries = v.entries;
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.counters["entries"] = static_cast<double>(entries);
  const double reference = gSha256sum[engine == Engine::Sqlite ? 0 : 1];
  if (reference > 0) state.counters["vs_sha256sum"] = total / static_cast<double>(state.iterations()) / reference;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const auto configure = [](benchmark::internal::Benchmark* b) {
    b->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
  };
  rodo::bench::registerPerEngine("BM_Sha256sum", BM_Sha256sum, configure);
  rodo::bench::registerPerEngine("BM_Verify", BM_Verify, configure);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
