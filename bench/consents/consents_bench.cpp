// Figures of the consents:
//  - BM_RenameKind: a consent kind named by 10,000 of 1,000,000 consents is
//    renamed through the real EdycjaZgody save step in the real edit-form
//    frame (the "Zapisz" of the form: checks, one transaction, ZapiszZmiany,
//    commit); the same 10,000 rows are then put back with ONE SQL UPDATE on
//    the same data, timed in the same iteration. Iteration time is the
//    rewrite; counters give the UPDATE and the ratio.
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
// (the database is made once in $TMPDIR/rodo-bench and kept for later runs).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <memory>

#include "rodo/data/database.h"
#include "rodo/print/print.h"
#include "rodo/runtime/functions.h"
#include "rodo/ui/ui.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr long long kConsents = 1000000;
constexpr long long kNamed = 10000;  // every 100th consent
const char* const kNames[2] = {"Marketing", "Marketing bezpośredni"};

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
    throw std::runtime_error(text + " in " + sql);
  }
}

// 1,000,000 consents made by the host's schema and filled with plain SQL:
// every 100th names "Marketing", the rest one of 97 other kinds; every 5th
// is withdrawn. The dictionary holds the 98 kinds, "Marketing" first.
fs::path consentsDatabase() {
  const fs::path file = benchFolder() / "rzp-1000000.sqlite";
  if (fs::exists(file)) return file;
  const fs::path part = fs::path(file).concat(".part");
  fs::remove(part);
  rodo::data::Database::openSqlite(part);  // creates the schema
  sqlite3* db = nullptr;
  sqlite3_open(part.c_str(), &db);
  exec(db, "BEGIN");
  exec(db, "INSERT INTO ZGODA (ZGODA, TRESC) VALUES ('Marketing', 'Zgoda na marketing bezpośredni')");
  for (int k = 0; k < 97; ++k) {
    const std::string sql = "INSERT INTO ZGODA (ZGODA, TRESC) VALUES ('Zgoda " + std::to_string(k) + "', 'Treść')";
    exec(db, sql.c_str());
  }
  for (const char* s : {"Telefon", "Poczta", "Strona internetowa"}) {
    const std::string sql = std::string("INSERT INTO ZRODLO (ZRODLO) VALUES ('") + s + "')";
    exec(db, sql.c_str());
  }
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO RZP (DATA, NAZWISKO, IMIE, ZRODLO, ZGODA, DATA_W, ZRODLO_W, POWOD_W) "
                     "VALUES ('2023-03-14', ?1, 'Anna', ?2, ?3, ?4, ?5, '')",
                     -1, &insert, nullptr);
  const char* sources[] = {"Telefon", "Poczta", "Strona internetowa"};
  for (long long i = 1; i <= kConsents; ++i) {
    const std::string surname = "Nazwisko " + std::to_string(i);
    const std::string kind = i % 100 == 0 ? std::string("Marketing") : "Zgoda " + std::to_string(i % 97);
    const bool withdrawn = i % 5 == 0;
    sqlite3_bind_text(insert, 1, surname.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, sources[i % 3], -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, kind.c_str(), -1, SQLITE_TRANSIENT);
    if (withdrawn)
      sqlite3_bind_text(insert, 4, "2024-02-10", -1, SQLITE_STATIC);
    else
      sqlite3_bind_null(insert, 4);
    sqlite3_bind_text(insert, 5, withdrawn ? "Telefon" : "", -1, SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  exec(db, "COMMIT");
  sqlite3_close(db);
  for (const char* suffix : {"", "-wal", "-shm"})
    if (fs::exists(fs::path(part).concat(suffix)))
      fs::rename(fs::path(part).concat(suffix), fs::path(file).concat(suffix));
  return file;
}

// The real host on the database, with the plugin loaded.
struct Host {
  explicit Host(const fs::path& file) : db(rodo::data::Database::openSqlite(file)) {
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
    rodo::ui::uninstall();
    rodo::print::uninstall();
    rodo::ui::setMessageSink({});
    db->withdrawFunctions();
  }
  std::unique_ptr<rodo::data::Database> db;
  std::unique_ptr<QWidget> main;
};

// A connection of its own for the single UPDATE, set up as the host sets up
// its own (WAL, synchronous FULL, secure delete).
struct Raw {
  explicit Raw(const fs::path& file) {
    sqlite3_open(file.c_str(), &db);
    sqlite3_busy_timeout(db, 5000);
    exec(db, "PRAGMA synchronous = FULL");
    exec(db, "PRAGMA secure_delete = ON");
    exec(db, "PRAGMA cache_size = -32768");
    exec(db, "PRAGMA mmap_size = 268435456");
  }
  ~Raw() { sqlite3_close(db); }
  // One UPDATE of every consent naming `from`, by the same search the rename
  // query uses (its index), committed; answers the rows changed.
  long long rename(const char* from, const char* to) {
    exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE RZP SET ZGODA = ?1 WHERE rtrim(ZGODA, char(32, 9, 13, 10)) = ?2", -1, &update,
                       nullptr);
    sqlite3_bind_text(update, 1, to, -1, SQLITE_STATIC);
    sqlite3_bind_text(update, 2, from, -1, SQLITE_STATIC);
    sqlite3_step(update);
    sqlite3_finalize(update);
    const long long changed = sqlite3_changes64(db);
    exec(db, "COMMIT");
    return changed;
  }
  void renameEntry(const char* from, const char* to) {
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE ZGODA SET ZGODA = ?1 WHERE ZGODA = ?2", -1, &update, nullptr);
    sqlite3_bind_text(update, 1, to, -1, SQLITE_STATIC);
    sqlite3_bind_text(update, 2, from, -1, SQLITE_STATIC);
    sqlite3_step(update);
    sqlite3_finalize(update);
  }
  sqlite3* db = nullptr;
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

Host& sharedHost() {
  if (!gHost) gHost = std::make_unique<Host>(consentsDatabase());
  return *gHost;
}

void BM_RenameKind(benchmark::State& state) {
  Host& host = sharedHost();
  Raw raw(consentsDatabase());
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
  double rewriteTotal = 0, updateTotal = 0;
  long long updated = 0;
  for (auto _ : state) {
    queries = 0;
    const double rewrite = renameThroughForm(host, area, record, kNames[1]);
    const auto start = Clock::now();
    updated = raw.rename(kNames[1], kNames[0]);  // the same rows, back again
    const double update = std::chrono::duration<double>(Clock::now() - start).count();
    raw.renameEntry(kNames[1], kNames[0]);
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
}

BENCHMARK(BM_RenameKind)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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

void BM_ColorBlockPerRow(benchmark::State& state) {
  Host& host = sharedHost();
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

BENCHMARK(BM_ColorBlockPerRow)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PaintScreen(benchmark::State& state) {
  Host& host = sharedHost();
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

BENCHMARK(BM_PaintScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CountLeft(benchmark::State& state) {
  Host& host = sharedHost();
  long long counted = 0;
  for (auto _ : state) counted = rodo::call("XQLCOUNT", "FROM RZP WHERE ZGODA={1}", kNames[0]).asInt();
  state.counters["counted"] = static_cast<double>(counted);
  (void)host;
}

BENCHMARK(BM_CountLeft)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CountLeftByIndex(benchmark::State& state) {
  Raw raw(consentsDatabase());
  long long counted = 0;
  sqlite3_stmt* count = nullptr;
  sqlite3_prepare_v2(raw.db, "SELECT count(*) FROM RZP WHERE rtrim(ZGODA, char(32, 9, 13, 10)) = ?1", -1, &count,
                     nullptr);
  for (auto _ : state) {
    sqlite3_bind_text(count, 1, kNames[0], -1, SQLITE_STATIC);
    if (sqlite3_step(count) == SQLITE_ROW) counted = sqlite3_column_int64(count, 0);
    sqlite3_reset(count);
  }
  sqlite3_finalize(count);
  state.counters["counted"] = static_cast<double>(counted);
}

BENCHMARK(BM_CountLeftByIndex)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  QApplication app(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  gHost.reset();
  benchmark::Shutdown();
  return 0;
}
