// Importing 100,000 processing activities from an XLSX file, as the register's
// import does it (the file read, every row checked against the real form's
// rules and the table, all rows written in one transaction), next to a plain
// batched INSERT of the same rows in one transaction (500 rows a statement,
// bound parameters), in the same run on an empty register each time. Five
// repetitions of each: min, median and max.
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/rodo_import_bench
// With RODO_BENCH_PG="host=... user=..." (a role that may create databases)
// it runs on that PostgreSQL server too (…/pg).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>

#include "bench_database.h"
#include "rodo/client/client.h"
#include "rodo/data/database.h"
#include "rodo/exchange/import.h"
#include "rodo/print/print.h"
#include "rodo/runtime/functions.h"
#include "rodo/ui/ui.h"
#include "sheet_files.h"

namespace {

namespace fs = std::filesystem;
using rodo::Value;

// At 500 rows a statement this makes 200 INSERTs.
constexpr long long kRecords = 100000;
// Each row binds 14 parameters, so a full statement carries 7,000. PostgreSQL accepts at most
// 65,535 per statement, which caps this at 4,681 rows.
constexpr std::size_t kRowsPerInsert = 500;

// The order is shared: activity() returns its values in it, and the sheet's headers and the
// INSERT's columns are built from it. Positions 2 and 3 (PRZE_OD, PRZE_DO) are the dates, and the
// plain insert tests for those indexes by number.
const char* const kFields[14] = {"NAZWA",  "CEL",     "PRZE_OD", "PRZE_DO", "KAT_OSOB", "KAT_DANYCH", "ZRODLO",
                                 "P_USUN", "WSP_ADM", "POD_PRZ", "KAT_ODB", "SYSTEM",   "OPIS_T",     "DPIA"};

// One activity's fields as text ("" for no value), dates in ISO.
std::vector<std::string> activity(long long i) {
  // The number makes each name distinct. PRZE_DO is empty when i divides by 3, so activities 3, 6,
  // 9 and so on have no end date.
  return {"Czynność przetwarzania nr " + std::to_string(i),
          "Rozliczanie wynagrodzeń pracowników oraz składek na ubezpieczenia społeczne",
          "2024-02-01",
          i % 3 ? "2029-12-31" : "",
          "Pracownicy, współpracownicy i kandydaci do pracy",
          "Imię, nazwisko, PESEL, adres zamieszkania, numer rachunku bankowego",
          "Bezpośrednio od osoby, której dane dotyczą",
          "5 lat od końca roku, w którym ustał stosunek pracy",
          "Przedsiębiorstwo Handlowe „Żuraw” sp. z o.o.",
          "Biuro Rachunkowe Łukasz Gęślak",
          "Zakład Ubezpieczeń Społecznych, Urząd Skarbowy",
          "System kadrowo-płacowy",
          "Szyfrowanie dysków, kontrola dostępu, kopie zapasowe",
          "Nie wymaga oceny skutków"};
}

// The sheet, written once for the run: field names as headers, dates as dates.
const fs::path& sheet() {
  // Static, so the folder lasts until the process exits and every repetition can read the same
  // file.
  static QTemporaryDir dir;
  static const fs::path file = [] {
    rodo::test::SheetRows rows;
    rows.emplace_back(std::begin(kFields), std::end(kFields));
    for (long long i = 1; i <= kRecords; ++i) {
      auto& row = rows.emplace_back();
      for (const std::string& text : activity(i)) {
        // The value decides the cell's type, not the column. An empty text still adds an empty
        // cell, or the later values would slide under the wrong headers.
        if (const auto date = rodo::Date::fromIso(text))
          row.emplace_back(*date);
        else if (text.empty())
          row.emplace_back();
        else
          row.emplace_back(text);
      }
    }
    const fs::path f = fs::path(dir.path().toStdString()) / "czynnosci.xlsx";
    rodo::test::writeXlsx(f, rows);
    return f;
  }();
  return file;
}

rodo::bench::BenchDatabase emptyRegister(rodo::bench::Engine engine) {
  // One empty base per engine is kept for the whole process, and each call hands out a copy, so no
  // repetition sees rows written by an earlier one.
  static std::map<rodo::bench::Engine, rodo::bench::BenchDatabase> base;
  auto it = base.find(engine);
  if (it == base.end())
    it = base.emplace(engine,
                      rodo::bench::BenchDatabase::prepare(engine, "exchange-empty", [](rodo::bench::PlainSql&) {}))
             .first;
  return it->second.copy("exchange-run");
}

// The host on the database, with the real plugin loaded.
struct Host {
  explicit Host(const rodo::bench::BenchDatabase& database) : db(database.open()) {
    db->announceFunctions([](const std::string&) {});
    rodo::ui::install(*db);
    rodo::print::install();
    rodo::client::install(*db);
    // Loaded once per process, although a Host is made for every repetition. The path comes from
    // the executable's own location, so the working directory does not matter.
    static void* plugin = dlopen((fs::read_symlink("/proc/self/exe").parent_path() / "librodo.so").c_str(), RTLD_NOW);
    if (!plugin) throw std::runtime_error(dlerror());
  }
  // Undoes the constructor's steps in reverse while db is still open; the member itself is
  // destroyed after this body.
  ~Host() {
    rodo::client::uninstall();
    rodo::print::uninstall();
    rodo::ui::uninstall();
    db->withdrawFunctions();
  }
  std::unique_ptr<rodo::data::Database> db;
};

void BM_ImportXlsx(benchmark::State& state, rodo::bench::Engine engine) {
  // Fetched before the loop, so writing the sheet is never timed.
  const fs::path& file = sheet();
  for (auto _ : state) {
    state.PauseTiming();
    const auto database = emptyRegister(engine);
    {
      // The inner block ends while the timer is paused, which keeps the host's teardown out of the
      // figure. The database is declared outside it and so outlives the host.
      Host host(database);
      const rodo::exchange::FormRules rules =
          rodo::exchange::rulesOf(rodo::call("EDYCJACZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH"));
      state.ResumeTiming();
      // Only these two calls are timed: reading and checking the file, then writing the rows.
      const auto plan = rodo::exchange::prepareImport(*host.db, rules, {}, file);
      const long long added = rodo::exchange::commitImport(*host.db, plan, false);
      state.PauseTiming();
      if (added != kRecords) state.SkipWithError("not every row was imported");
    }
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(kRecords);
}

void BM_PlainBatchedInsert(benchmark::State& state, rodo::bench::Engine engine) {
  std::string columns;
  for (const char* f : kFields) columns += (columns.empty() ? "" : ", ") + std::string(f);
  for (auto _ : state) {
    state.PauseTiming();
    const auto database = emptyRegister(engine);
    const auto sql = database.plain();
    state.ResumeTiming();
    // BEGIN and COMMIT are both inside the timed part, as is building the values and the
    // statement's text.
    sql->exec("BEGIN");
    for (long long from = 1; from <= kRecords; from += static_cast<long long>(kRowsPerInsert)) {
      std::string statement = "INSERT INTO RCP (" + columns + ") VALUES ";
      std::vector<rodo::bench::Param> params;
      for (long long i = from; i < from + static_cast<long long>(kRowsPerInsert) && i <= kRecords; ++i) {
        statement += i == from ? "(" : ", (";
        const auto fields = activity(i);
        for (std::size_t f = 0; f < fields.size(); ++f) {
          // An empty date is bound as NULL, while an empty text elsewhere would stay an empty
          // string.
          params.push_back(fields[f].empty() && (f == 2 || f == 3) ? rodo::bench::Param()
                                                                   : rodo::bench::Param(fields[f]));
          // The parameter was just added, so the size is its 1-based number: the first row uses $1
          // to $14, the second starts at $15.
          statement += (f ? ", $" : "$") + std::to_string(params.size());
          if (f == 2 || f == 3) statement += engine == rodo::bench::Engine::Postgres ? "::date" : "";
        }
        statement += ")";
      }
      sql->run(statement, params);
    }
    sql->exec("COMMIT");
    state.PauseTiming();
    // Counted with the timer paused.
    if (sql->number("SELECT count(*) FROM RCP") != kRecords) state.SkipWithError("rows missing");
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(kRecords);
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform when constructed. A value already set
  // is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  QApplication app(argc, argv);
  const auto configure = [](benchmark::internal::Benchmark* b) {
    // Each repetition is a single full run, so the min and max below are taken over five measured
    // times.
    b->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(true);
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    b->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
  };
  rodo::bench::registerPerEngine("BM_ImportXlsx", BM_ImportXlsx, configure);
  rodo::bench::registerPerEngine("BM_PlainBatchedInsert", BM_PlainBatchedInsert, configure);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
