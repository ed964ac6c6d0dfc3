// What a save pays when another program holds the SQLite write lock for a
// short spell (0, 50 or 300 ms): the host's transaction begins as soon as it
// can, so the wait should cost about the spell itself; `late_ms` is what it
// costs beyond the spell, on average.
//
// Run: build/bin/rodo_busy_wait_bench (SQLite only: PostgreSQL has no lock
// of the whole database).
#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <thread>

#include "bench_database.h"
#include "rodo/data/database.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_SaveAfterABusySpell(benchmark::State& state) {
  const auto spell = std::chrono::milliseconds(state.range(0));
  const auto database = rodo::bench::BenchDatabase::prepare(rodo::bench::Engine::Sqlite, "busy", [](auto&) {});
  const auto db = database.open();
  const auto other = database.plain();
  double late = 0;
  for (auto _ : state) {
    std::promise<void> held;
    std::thread holder([&] {
      other->exec("BEGIN IMMEDIATE");
      held.set_value();
      std::this_thread::sleep_for(spell);
      other->exec("COMMIT");
    });
    held.get_future().wait();
    const auto start = Clock::now();
    {
      rodo::data::Database::Transaction transaction(*db);
      transaction.commit();
    }
    const std::chrono::duration<double> waited = Clock::now() - start;
    holder.join();
    state.SetIterationTime(waited.count());
    late += waited.count() * 1000 - static_cast<double>(spell.count());
  }
  state.counters["late_ms"] = benchmark::Counter(late, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SaveAfterABusySpell)
    ->Arg(0)
    ->Arg(50)
    ->Arg(300)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
