// Opens the register of processing activities over a table of 1,000 and of
// 1,000,000 records and paints its first screen. Reports the time per open,
// the peak memory of the process while the benchmark ran, how many records
// the browser read from the database (on opening, and while the highlight
// goes to the last row and back), and beside it, interleaved in the same
// run, what a program of its own would need for that screen: the plain SQL
// (one SELECT of the first page in the register's order, on its index), and
// a bare window of the same size with a QTableView painted from that SELECT.
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/rodo_browser_bench
// With RODO_BENCH_PG="host=... user=..." (a role that may create databases)
// each figure runs on that PostgreSQL server too (NAME/pg beside
// NAME/sqlite). The tables are made once ($TMPDIR/rodo-bench, or databases
// rodo_bench_*) and kept for later runs.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <memory>

#include "bench_database.h"
#include "peak_memory.h"
#include "rodo/data/database.h"
#include "rodo/runtime/functions.h"
#include "rodo/ui/ui.h"
#include "view_sql.h"

namespace {

namespace fs = std::filesystem;
using rodo::bench::BenchDatabase;
using rodo::bench::Engine;
using Clock = std::chrono::steady_clock;

// A database whose RCP table holds `records` activities, made by the host
// (its schema) and filled with plain SQL.
BenchDatabase registerOf(Engine engine, long long records) {
  return BenchDatabase::prepare(engine, "rcp-" + std::to_string(records), [records](rodo::bench::PlainSql& sql) {
    sql.exec(sql.seriesInsert(
        "INSERT INTO RCP (NAZWA, CEL, PRZE_OD, PRZE_DO, KAT_OSOB, KAT_DANYCH, ZRODLO, P_USUN, WSP_ADM, POD_PRZ, "
        "KAT_ODB, SYSTEM, OPIS_T, DPIA)",
        "'Czynność ' || i, 'Cel przetwarzania', " + sql.date("2024-01-01") +
            ", NULL, 'Klienci', 'Imię, nazwisko, adres', 'Od osoby', '5 lat', '', '', 'Urząd skarbowy', 'Księgi', "
            "'Hasła, kopie zapasowe', 'Niewymagana'",
        records));
  });
}

struct Host {
  explicit Host(const BenchDatabase& database) : db(database.open()) {
    db->announceFunctions([](const std::string&) {});
    rodo::ui::install(*db);
    static void* plugin = dlopen((fs::read_symlink("/proc/self/exe").parent_path() / "librodo.so").c_str(), RTLD_NOW);
    if (!plugin) throw std::runtime_error(dlerror());
    main = std::make_unique<QWidget>();
    main->resize(1200, 800);
    rodo::ui::setMainParent(main.get());
  }
  ~Host() {
    rodo::ui::setMainParent(nullptr);
    main.reset();
    rodo::ui::uninstall();
    db->withdrawFunctions();
  }
  std::unique_ptr<rodo::data::Database> db;
  std::unique_ptr<QWidget> main;
};

rodo::Value openRegister(Host& host) {
  rodo::Value reg =
      rodo::call("REJESTRCZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH").send("new", rodo::ui::wrapArea(host.main.get()));
  QWidget* window = rodo::ui::windowOf(reg);
  window->grab();  // paints the first screen
  return reg;
}

void closeRegister(const rodo::Value& reg) {
  if (QWidget* window = rodo::ui::windowOf(reg)) window->close();
  QApplication::processEvents();
}

// The first page of the register in its order (by name, in Polish order, on
// the order's index), every field it shows, as a program of its own would
// read it.
std::string firstPageSql(Engine engine) {
  const std::string byName =
      engine == Engine::Sqlite ? rodo::data::sqlitePolishKey("NAZWA") : std::string("NAZWA COLLATE rodo_pl");
  return "SELECT RECNO, NAZWA, CEL, PRZE_OD, PRZE_DO, KAT_OSOB, KAT_DANYCH, ZRODLO, P_USUN, WSP_ADM, POD_PRZ, KAT_ODB, "
         "SYSTEM, OPIS_T, DPIA FROM RCP ORDER BY " +
         byName + ", RECNO LIMIT 64";
}

double plainFirstPage(rodo::bench::PlainSql& sql, const std::string& page) {
  const auto start = Clock::now();
  sql.run(page);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A bare window of the register window's size, a QTableView filling it,
// painted from one SELECT of the same rows.
double tableViewFirstPage(rodo::bench::PlainSql& sql, const std::string& page, QSize size) {
  const auto start = Clock::now();
  const auto rows = sql.rows(page);
  QStandardItemModel model(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows.front().size()));
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      model.setItem(static_cast<int>(r), static_cast<int>(c), new QStandardItem(QString::fromStdString(rows[r][c])));
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* table = new QTableView(&window);
  layout->addWidget(table);
  table->setModel(&model);
  window.resize(size);
  window.grab();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_OpenRegister(benchmark::State& state, Engine engine) {
  const BenchDatabase database = registerOf(engine, state.range(0));
  rodo::bench::resetPeakMemory();
  Host host(database);
  auto plain = database.plain();
  const std::string page = firstPageSql(engine);
  long long readsOnOpen = 0;
  double openSeconds = 0, plainSeconds = 0, tableViewSeconds = 0;
  for (auto _ : state) {
    const long long before = host.db->readCount();
    const auto start = Clock::now();
    rodo::Value reg = openRegister(host);
    openSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    readsOnOpen = host.db->readCount() - before;
    state.PauseTiming();
    const QSize size = rodo::ui::windowOf(reg)->size();
    closeRegister(reg);
    plainSeconds += plainFirstPage(*plain, page);
    tableViewSeconds += tableViewFirstPage(*plain, page, size);
    QApplication::processEvents();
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
  const double n = static_cast<double>(state.iterations());
  state.counters["rows_read_open"] = static_cast<double>(readsOnOpen);
  state.counters["rows_read_end_and_back"] = static_cast<double>(readsMoving);
  state.counters["peak_MB"] = rodo::bench::peakMegabytes();
  state.counters["open_ms"] = openSeconds / n * 1e3;
  state.counters["plain_page_ms"] = plainSeconds / n * 1e3;
  state.counters["ratio_to_plain"] = plainSeconds > 0 ? openSeconds / plainSeconds : 0;
  state.counters["table_view_ms"] = tableViewSeconds / n * 1e3;
  state.counters["ratio_to_table_view"] = tableViewSeconds > 0 ? openSeconds / tableViewSeconds : 0;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Lives until the benchmarks are done, and goes before the plugin's and
  // Qt's own statics.
  QApplication app(argc, argv);
  rodo::bench::registerPerEngine("BM_OpenRegister", BM_OpenRegister, [](benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
  });
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
