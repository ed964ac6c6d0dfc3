// Figures of the consents:
//  - BM_RenameKind: a consent kind named by 10,000 of 1,000,000 consents is
//    renamed through the real EdycjaZgody save step in the real edit-form
//    frame (the "Zapisz" of the form: checks, one transaction, ZapiszZmiany,
//    commit); the same 10,000 rows are then put back with ONE SQL UPDATE on
//    the same data, timed in the same iteration. Iteration time is the
//    rewrite; counters give the UPDATE and the ratio. The rename records
//    each rewritten consent in the history; BM_RenameKindNoHistory, run
//    just before it, is the same rename by a session that records none, and
//    BM_RenameKind's vs_no_history is the ratio of the two (same run).
//  - BM_ColorBlockPerRow: the consents register's colorBlock, called the way
//    the browser calls it for the rows of one screen of a 1,000,000-consent
//    register (the row's record current): time per row.
//  - BM_PaintScreen: painting one screen of that register afresh, with and
//    without row colours, and how many rows one screen paints.
//  - BM_CountLeft: what a stopped rename pays once to tell the user how many
//    consents still carry the old name (XQLCOUNT walks the table through
//    the engine interface), next to an SQL count on the search index.
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/rodo_consents_bench
// With RODO_BENCH_PG="host=... user=..." (a role that may create databases)
// every figure runs on that PostgreSQL server too (NAME/pg beside
// NAME/sqlite), the plain SQL on a libpq connection of its own. The database
// is made once ($TMPDIR/rodo-bench, or rodo_bench_rzp_1000000) and kept for
// later runs.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <memory>

#include "bench_database.h"
#include "rodo/data/database.h"
#include "rodo/print/print.h"
#include "rodo/runtime/functions.h"
#include "rodo/ui/ui.h"

namespace {

namespace fs = std::filesystem;
using rodo::bench::BenchDatabase;
using rodo::bench::Engine;
using Clock = std::chrono::steady_clock;

constexpr long long kConsents = 1000000;
constexpr long long kNamed = 10000;  // every 100th consent
const char* const kNames[2] = {"Marketing", "Marketing bezpośredni"};

// 1,000,000 consents made by the host's schema and filled with plain SQL:
// every 100th names "Marketing", the rest one of 97 other kinds; every 5th
// is withdrawn. The dictionary holds the 98 kinds, "Marketing" first.
BenchDatabase consentsDatabase(Engine engine) {
  return BenchDatabase::prepare(engine, "rzp-1000000", [](rodo::bench::PlainSql& sql) {
    sql.exec("INSERT INTO ZGODA (ZGODA, TRESC) VALUES ('Marketing', 'Zgoda na marketing bezpośredni')");
    sql.exec(sql.seriesInsert("INSERT INTO ZGODA (ZGODA, TRESC)", "'Zgoda ' || (i - 1), 'Treść'", 97));
    sql.exec("INSERT INTO ZRODLO (ZRODLO) VALUES ('Telefon'), ('Poczta'), ('Strona internetowa')");
    sql.exec(sql.seriesInsert(
        "INSERT INTO RZP (DATA, NAZWISKO, IMIE, ZRODLO, ZGODA, DATA_W, ZRODLO_W, POWOD_W)",
        sql.date("2023-03-14") +
            ", 'Nazwisko ' || i, 'Anna', CASE i % 3 WHEN 0 THEN 'Telefon' WHEN 1 THEN 'Poczta' ELSE 'Strona "
            "internetowa' END, CASE WHEN i % 100 = 0 THEN 'Marketing' ELSE 'Zgoda ' || (i % 97) END, CASE WHEN i % 5 = "
            "0 THEN " +
            sql.date("2024-02-10") + " END, CASE WHEN i % 5 = 0 THEN 'Telefon' ELSE '' END, ''",
        kConsents));
  });
}

// The real host on the database, with the plugin loaded.
struct Host {
  Host(const BenchDatabase& database, bool recordHistory)
      : engine(database.engine()), history(recordHistory), db(database.open(options(recordHistory))) {
    db->announceFunctions([](const std::string& text) { std::fprintf(stderr, "komunikat: %s\n", text.c_str()); });
    rodo::ui::install(*db);
    rodo::print::install();
    rodo::ui::setMessageSink([](const std::string& text) { std::fprintf(stderr, "komunikat: %s\n", text.c_str()); });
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
    rodo::print::uninstall();
    rodo::ui::setMessageSink({});
    db->withdrawFunctions();
  }
  static rodo::data::OpenOptions options(bool recordHistory) {
    rodo::data::OpenOptions o;
    o.recordHistory = recordHistory;
    return o;
  }
  Engine engine;
  bool history;
  std::unique_ptr<rodo::data::Database> db;
  std::unique_ptr<QWidget> main;
};

// A connection of its own for the single UPDATE (on SQLite set up as the
// host sets up its own: WAL, synchronous FULL, secure delete).
struct Raw {
  explicit Raw(const BenchDatabase& database) : sql(database.plain()) {}
  // One UPDATE of every consent naming `from`, by the same search the rename
  // query uses (its index), committed; answers the rows changed.
  long long rename(const char* from, const char* to) {
    sql->exec("BEGIN");
    const long long changed = sql->run("UPDATE RZP SET ZGODA = $1 WHERE " + sql->trimmed("ZGODA") + " = $2",
                                       {std::string(to), std::string(from)});
    sql->exec("COMMIT");
    return changed;
  }
  void renameEntry(const char* from, const char* to) {
    sql->run("UPDATE ZGODA SET ZGODA = $1 WHERE ZGODA = $2", {std::string(to), std::string(from)});
  }
  std::unique_ptr<rodo::bench::PlainSql> sql;
};

// Opens EdycjaZgody on the entry as the picker's "Edycja" does, types the new
// name and presses "Zapisz"; answers the time from the press to the saved,
// closed form.
double renameThroughForm(Host& host, int area, long long record, const char* to) {
  double seconds = -1;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) return;
    auto* name = dialog->findChild<QWidget*>(QStringLiteral("drawingArea"))->findChild<QLineEdit*>();
    name->setText(QString::fromUtf8(to));
    name->setModified(true);  // as typing leaves it
    auto* save = dialog->findChild<QPushButton*>(QStringLiteral("zapisz"));
    const auto start = Clock::now();
    save->click();
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (dialog->isVisible()) {
      std::fprintf(stderr, "the form did not close\n");
      dialog->close();
    }
  });
  host.db->select(area);
  rodo::call("EDYCJAZGODY").send("new", "Edycja zgody", area, record, rodo::Value());
  return seconds;
}

// One host for all the benchmarks; gone before the QApplication is.
std::unique_ptr<Host> gHost;

Host& sharedHost(Engine engine, bool history = true) {
  if (gHost && (gHost->engine != engine || gHost->history != history)) gHost.reset();
  if (!gHost) gHost = std::make_unique<Host>(consentsDatabase(engine), history);
  return *gHost;
}

// The median rename without history, per engine, for the ratio.
double gNoHistory[2] = {0, 0};

void renameKind(benchmark::State& state, Engine engine, bool history) {
  Host& host = sharedHost(engine, history);
  Raw raw(consentsDatabase(engine));
  // The same table of entries at each start: the history of earlier runs
  // goes (the bench database is kept between runs).
  raw.sql->exec("DELETE FROM rodo_historia");
  raw.sql->exec("DELETE FROM rodo_historia_tresc");
  // A run cut short may have left the new name behind.
  raw.rename(kNames[1], kNames[0]);
  raw.renameEntry(kNames[1], kNames[0]);
  rodo::data::WorkArea& dictionary = host.db->open("ZGODA");
  const int area = dictionary.number();
  const long long record = 1;  // "Marketing"
  long long queries = 0;
  const rodo::Function xql = rodo::announced("XQL");
  rodo::announce("XQL", [&](rodo::Args a) {
    ++queries;
    return xql(a);
  });
  // One rename untimed first, so that both variants start on a warm cache.
  renameThroughForm(host, area, record, kNames[1]);
  raw.rename(kNames[1], kNames[0]);
  raw.renameEntry(kNames[1], kNames[0]);
  dictionary.refresh();
  double rewriteTotal = 0, updateTotal = 0;
  long long updated = 0;
  for (auto _ : state) {
    queries = 0;
    const double rewrite = renameThroughForm(host, area, record, kNames[1]);
    const auto start = Clock::now();
    updated = raw.rename(kNames[1], kNames[0]);  // the same rows, back again
    const double update = std::chrono::duration<double>(Clock::now() - start).count();
    raw.renameEntry(kNames[1], kNames[0]);
    // The server keeps the replaced rows until a vacuum (an office's server
    // runs it on its own): each iteration starts from the same table.
    if (engine == Engine::Postgres) raw.sql->exec("VACUUM RZP");
    dictionary.refresh();
    state.SetIterationTime(rewrite);
    rewriteTotal += rewrite;
    updateTotal += update;
  }
  rodo::announce("XQL", xql);
  host.db->close(area);
  const double n = static_cast<double>(state.iterations());
  state.counters["rewrite_ms"] = rewriteTotal / n * 1e3;
  state.counters["update_ms"] = updateTotal / n * 1e3;
  state.counters["ratio"] = rewriteTotal / updateTotal;
  state.counters["queries"] = static_cast<double>(queries);
  state.counters["rows_updated"] = static_cast<double>(updated);
  state.counters["us_per_pass"] = rewriteTotal / n / static_cast<double>(queries) * 1e6;
  double& reference = gNoHistory[engine == Engine::Sqlite ? 0 : 1];
  if (!history) reference = rewriteTotal / n;
  if (history && reference > 0) state.counters["vs_no_history"] = rewriteTotal / n / reference;
}

void BM_RenameKindNoHistory(benchmark::State& state, Engine engine) { renameKind(state, engine, false); }
void BM_RenameKind(benchmark::State& state, Engine engine) { renameKind(state, engine, true); }

struct OpenRegister {
  explicit OpenRegister(Host& host) {
    reg = rodo::call("REJESTRZGODPRZETWARZANIADANYCHOSOBOWYCH").send("new", rodo::ui::wrapArea(host.main.get()));
    window = rodo::ui::windowOf(reg);
    window->grab();
    browser = reg.get("Przegladarka");
    colours = browser.get("ColorBlock");
    areaNumber = static_cast<int>(reg.get("WorkSpace").asInt());
  }
  ~OpenRegister() {
    if (window) window->close();
    QApplication::processEvents();
  }
  // How many rows one paint of the screen reads (each runs colorBlock once).
  int rowsPainted() {
    int calls = 0;
    const rodo::Value real = colours;
    browser.set("ColorBlock", rodo::makeBlock([&calls, real](rodo::Args) {
                  ++calls;
                  return real.call();
                }));
    browser.send("RefreshAll");
    window->grab();
    browser.set("ColorBlock", real);
    return calls;
  }
  rodo::Value reg, browser, colours;
  QWidget* window = nullptr;
  int areaNumber = 0;
};

void BM_ColorBlockPerRow(benchmark::State& state, Engine engine) {
  Host& host = sharedHost(engine);
  OpenRegister screen(host);
  const int rows = screen.rowsPainted();
  rodo::data::WorkArea& area = *host.db->area(screen.areaNumber);
  std::vector<long long> records;
  for (int row = 0; row < rows; ++row) records.push_back(area.recnoAt(row));
  host.db->select(screen.areaNumber);
  long long withdrawn = 0;
  for (auto _ : state) {
    Clock::duration spent{};
    for (const long long r : records) {
      area.goTo(r);  // as the browser makes the painted row's record current
      const auto start = Clock::now();
      const rodo::Value c = screen.colours.call();
      spent += Clock::now() - start;
      withdrawn += c.isArray();
      benchmark::DoNotOptimize(c);
    }
    state.SetIterationTime(std::chrono::duration<double>(spent).count());
  }
  state.counters["rows_per_screen"] = rows;
  state.counters["withdrawn_rows"] = static_cast<double>(withdrawn) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_PaintScreen(benchmark::State& state, Engine engine) {
  Host& host = sharedHost(engine);
  OpenRegister screen(host);
  const int rows = screen.rowsPainted();
  if (state.range(0) == 0) screen.browser.set("ColorBlock", rodo::Value());
  for (auto _ : state) {
    screen.browser.send("RefreshAll");
    screen.window->grab();
  }
  screen.browser.set("ColorBlock", screen.colours);
  state.counters["rows_per_screen"] = rows;
  state.SetLabel(state.range(0) ? "with colours" : "without colours");
}

void BM_CountLeft(benchmark::State& state, Engine engine) {
  Host& host = sharedHost(engine);
  long long counted = 0;
  for (auto _ : state) counted = rodo::call("XQLCOUNT", "FROM RZP WHERE ZGODA={1}", kNames[0]).asInt();
  state.counters["counted"] = static_cast<double>(counted);
  (void)host;
}

void BM_CountLeftByIndex(benchmark::State& state, Engine engine) {
  Raw raw(consentsDatabase(engine));
  const std::string sql = "SELECT count(*) FROM RZP WHERE " + raw.sql->trimmed("ZGODA") + " = $1";
  long long counted = 0;
  for (auto _ : state) counted = raw.sql->number(sql, {std::string(kNames[0])});
  state.counters["counted"] = static_cast<double>(counted);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  QApplication app(argc, argv);
  // Engine by engine, so that each host is made once.
  for (const Engine engine : rodo::bench::engines()) {
    const std::string on = std::string("/") + rodo::bench::engineName(engine);
    auto bind = [engine](void (*f)(benchmark::State&, Engine)) {
      return [f, engine](benchmark::State& state) { f(state, engine); };
    };
    benchmark::RegisterBenchmark(("BM_RenameKindNoHistory" + on).c_str(), bind(BM_RenameKindNoHistory))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark(("BM_RenameKind" + on).c_str(), bind(BM_RenameKind))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark(("BM_ColorBlockPerRow" + on).c_str(), bind(BM_ColorBlockPerRow))
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_PaintScreen" + on).c_str(), bind(BM_PaintScreen))
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_CountLeft" + on).c_str(), bind(BM_CountLeft))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark(("BM_CountLeftByIndex" + on).c_str(), bind(BM_CountLeftByIndex))
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  gHost.reset();
  benchmark::Shutdown();
  return 0;
}
