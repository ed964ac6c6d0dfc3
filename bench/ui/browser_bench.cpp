// Opens the register of processing activities over a table of 1,000 and of
// 1,000,000 records and paints its first screen. Reports the time per open,
// the peak memory of the process, and how many records the browser read from
// the database: on opening, and while the highlight goes to the last row and
// back.
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/rodo_browser_bench
// (the tables are made once in $TMPDIR/rodo-bench and kept for later runs).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <map>
#include <memory>

#include "rodo/data/database.h"
#include "rodo/runtime/functions.h"
#include "rodo/ui/ui.h"

namespace {

namespace fs = std::filesystem;

fs::path benchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  fs::path folder = fs::path(tmp ? tmp : "/tmp") / "rodo-bench";
  fs::create_directories(folder);
  return folder;
}

void exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string text = error ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(text);
  }
}

// A database whose RCP table holds `records` activities, made by the host
// (its schema) and filled with plain SQL.
fs::path registerOf(long long records) {
  const fs::path file = benchFolder() / ("rcp-" + std::to_string(records) + ".sqlite");
  if (fs::exists(file)) return file;
  const fs::path part = fs::path(file).concat(".part");
  fs::remove(part);
  rodo::data::Database::openSqlite(part);  // creates the schema
  sqlite3* db = nullptr;
  sqlite3_open(part.c_str(), &db);
  exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO RCP (NAZWA, CEL, PRZE_OD, PRZE_DO, KAT_OSOB, KAT_DANYCH, ZRODLO, P_USUN, WSP_ADM, "
                     "POD_PRZ, KAT_ODB, SYSTEM, OPIS_T, DPIA) VALUES (?, 'Cel przetwarzania', '2024-01-01', NULL, "
                     "'Klienci', 'Imię, nazwisko, adres', 'Od osoby', '5 lat', '', '', 'Urząd skarbowy', 'Księgi', "
                     "'Hasła, kopie zapasowe', 'Niewymagana')",
                     -1, &insert, nullptr);
  for (long long i = 1; i <= records; ++i) {
    const std::string name = "Czynność " + std::to_string(i);
    sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  exec(db, "COMMIT");
  sqlite3_close(db);
  for (const char* suffix : {"", "-wal", "-shm"})
    if (fs::exists(fs::path(part).concat(suffix))) fs::rename(fs::path(part).concat(suffix), fs::path(file).concat(suffix));
  return file;
}

long peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

struct Host {
  explicit Host(const fs::path& file) : db(rodo::data::Database::openSqlite(file)) {
    db->announceFunctions([](const std::string&) {});
    rodo::ui::install(*db);
    static void* plugin = dlopen((fs::read_symlink("/proc/self/exe").parent_path() / "librodo.so").c_str(), RTLD_NOW);
    if (!plugin) throw std::runtime_error(dlerror());
    main = std::make_unique<QWidget>();
    main->resize(1200, 800);
    rodo::ui::setMainParent(main.get());
  }
  ~Host() {
    rodo::ui::uninstall();
    db->withdrawFunctions();
  }
  std::unique_ptr<rodo::data::Database> db;
  std::unique_ptr<QWidget> main;
};

rodo::Value openRegister(Host& host) {
  rodo::Value reg = rodo::call("REJESTRCZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH").send("new", rodo::ui::wrapArea(host.main.get()));
  QWidget* window = rodo::ui::windowOf(reg);
  window->grab();  // paints the first screen
  return reg;
}

void closeRegister(const rodo::Value& reg) {
  if (QWidget* window = rodo::ui::windowOf(reg)) window->close();
  QApplication::processEvents();
}

void BM_OpenRegister(benchmark::State& state) {
  Host host(registerOf(state.range(0)));
  long long readsOnOpen = 0;
  for (auto _ : state) {
    const long long before = host.db->readCount();
    rodo::Value reg = openRegister(host);
    readsOnOpen = host.db->readCount() - before;
    state.PauseTiming();
    closeRegister(reg);
    state.ResumeTiming();
  }
  // The highlight to the last row and back to the first.
  rodo::Value reg = openRegister(host);
  QTableView* view = rodo::ui::windowOf(reg)->findChild<QTableView*>();
  view->setFocus();
  const long long before = host.db->readCount();
  QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
  rodo::ui::windowOf(reg)->grab();
  QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
  rodo::ui::windowOf(reg)->grab();
  const long long readsMoving = host.db->readCount() - before;
  closeRegister(reg);
  state.counters["rows_read_open"] = static_cast<double>(readsOnOpen);
  state.counters["rows_read_end_and_back"] = static_cast<double>(readsMoving);
  state.counters["peak_MB"] = static_cast<double>(peakMegabytes());
}

BENCHMARK(BM_OpenRegister)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Lives until the benchmarks are done, and goes before the plugin's and
  // Qt's own statics.
  QApplication app(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
