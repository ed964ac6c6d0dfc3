// Opens the main window on a database of 1,000,000 authorizations (their
// ends spread over ten years around today) and 100,000 breaches (each with
// a handling, one in a thousand open), as the program does at its start: a
// session on the database, the host installed, the window made, shown and
// painted. Once with "Do zrobienia" and once without it (the main window as
// it was before the list), alternately in the same run; reports both times
// to the first paint, their ratio, the time until the list is filled too
// (it is read right after the window is up), and its queries alone.
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/rodo_main_window_bench
// With RODO_BENCH_PG="host=... user=..." also on that PostgreSQL server.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <QApplication>
#include <chrono>
#include <filesystem>

#include "bench_database.h"
#include "rodo/app/main_window.h"
#include "rodo/breach/breach.h"
#include "rodo/data/attention.h"
#include "rodo/data/database.h"
#include "rodo/print/print.h"
#include "rodo/runtime/functions.h"
#include "rodo/ui/ui.h"

namespace {

namespace fs = std::filesystem;
using rodo::bench::BenchDatabase;
using rodo::bench::Engine;
using Clock = std::chrono::steady_clock;

constexpr long long kAuthorizations = 1000000, kBreaches = 100000;

BenchDatabase officeOf(Engine engine) {
  return BenchDatabase::prepare(engine, "office-deadlines", [engine](rodo::bench::PlainSql& sql) {
    const bool pg = engine == Engine::Postgres;
    // Ends from five years ago to five years ahead of the day the data are made.
    const std::string upDo =
        pg ? "current_date - 1825 + (i % 3650)" : "date('now', '-1825 days', '+' || (i % 3650) || ' days')";
    sql.exec(sql.seriesInsert("INSERT INTO RUP (NAZWISKO, IMIE, DATA, UP_OD, UP_DO, ZAKRES)",
                              "'Nazwisko ' || i, 'Imię', " + upDo + ", " + upDo + ", " + upDo + ", 'Kadry'",
                              kAuthorizations));
    const std::string data = pg ? "current_date - (i % 3650)" : "date('now', '-' || (i % 3650) || ' days')";
    sql.exec(sql.seriesInsert("INSERT INTO RNP (DATA, RODZAJ, OB_NAD, OB_OS, OPIS, ZAKRES, SKUTKI, AKCJA)",
                              data + ", 'Rodzaj ' || i, " + (pg ? "i % 2 = 0, i % 3 = 0" : "i % 2 = 0, i % 3 = 0") +
                                  ", 'Opis', 'Zakres', 'Skutki', 'Akcja'",
                              kBreaches));
    const std::string found =
        pg ? "now() - (i % 3650) * interval '1 day'" : "strftime('%s', 'now') - (i % 3650) * 86400";
    sql.exec(sql.seriesInsert(
        "INSERT INTO rodo_obsluga_naruszen (RNP, WYKRYTO, ZGLOSZONO, ZAMKNIETA)",
        "i, " + found + ", " + (pg ? "i % 1000 <> 0, i % 1000 <> 0" : "i % 1000 <> 0, i % 1000 <> 0"), kBreaches));
  });
}

// The program's start on the database, up to the main window's first paint;
// `filled` gets the time until the list is filled too.
double openMainWindow(const BenchDatabase& database, bool attention, double* filled = nullptr) {
  const auto start = Clock::now();
  std::unique_ptr<rodo::data::Database> db = database.open();
  db->announceFunctions([](const std::string&) {});
  rodo::ui::install(*db);
  rodo::print::install();
  rodo::breach::install(*db);
  double seconds = 0;
  {
    rodo::app::MainWindow window(nullptr, attention);
    window.show();
    window.grab();
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (filled) {
      QApplication::processEvents();  // the list is read right after the window is up
      window.grab();
      *filled += std::chrono::duration<double>(Clock::now() - start).count();
    }
  }
  rodo::breach::uninstall();
  rodo::print::uninstall();
  rodo::ui::uninstall();
  db->withdrawFunctions();
  return seconds;
}

void BM_OpenMainWindow(benchmark::State& state, Engine engine) {
  const BenchDatabase database = officeOf(engine);
  static void* plugin = dlopen((fs::read_symlink("/proc/self/exe").parent_path() / "librodo.so").c_str(), RTLD_NOW);
  if (!plugin) {
    state.SkipWithError(dlerror());
    return;
  }
  double with = 0, without = 0, filled = 0, queries = 0;
  std::size_t lines = 0;
  for (auto _ : state) {
    without += openMainWindow(database, false);
    with += openMainWindow(database, true, &filled);
    state.PauseTiming();
    auto db = database.open();
    const auto start = Clock::now();
    lines = rodo::data::attentionAt(*db, rodo::now(), 20).items.size();
    queries += std::chrono::duration<double>(Clock::now() - start).count();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["without_list_ms"] = without / n * 1e3;
  state.counters["with_list_ms"] = with / n * 1e3;
  state.counters["ratio_with_to_without"] = without > 0 ? with / without : 0;
  state.counters["with_list_filled_ms"] = filled / n * 1e3;
  state.counters["list_queries_ms"] = queries / n * 1e3;
  state.counters["lines"] = static_cast<double>(lines);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  QApplication app(argc, argv);
  rodo::bench::registerPerEngine("BM_OpenMainWindow", BM_OpenMainWindow, [](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->MinTime(2.0);
  });
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
