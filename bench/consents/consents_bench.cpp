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
//  - BM_PreviewFirstPage: F5 in the register window (its "Drukuj"): the
//    time until the print preview has drawn its first page; as counters the
//    time until every page is counted, the time to show page 20,000 once
//    they are (drawn and painted), the pages, and the peak memory of the
//    process from the press to the preview's closing.
//  - BM_PrintPdf: the printout of the register as a PDF file, each
//    repetition a process of its own: rodo --print RZP --pdf, and beside it
//    LibreOffice Calc converting the same rows (rodo --export RZP --csv,
//    made once) from CSV to PDF (soffice --headless --convert-to pdf, told
//    the file's separator and encoding, with a profile made beforehand); time and the peak memory of the child
//    (wait4's ru_maxrss). SQLite only: LibreOffice reads the file.
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/rodo_consents_bench
// With RODO_BENCH_PG="host=... user=..." (a role that may create databases)
// every figure runs on that PostgreSQL server too (NAME/pg beside
// NAME/sqlite), the plain SQL on a libpq connection of its own. The database
// is made once ($TMPDIR/rodo-bench, or rodo_bench_rzp_1000000) and kept for
// later runs.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "bench_database.h"
#include "peak_memory.h"
#include "preview_dialog.h"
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

// The process's own memory now (RssAnon), in MB.
double anonymousMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("RssAnon:", 0) == 0) return std::stod(line.substr(8)) / 1024.0;
  return 0;
}

void BM_PreviewFirstPage(benchmark::State& state, Engine engine) {
  Host& host = sharedHost(engine);
  OpenRegister screen(host);
  constexpr int kFarPage = 20000;  // or the last, of fewer pages
  double counted = 0, far = -1, farPage = 0, pages = 0, peak = 0, peakAnon = 0;
  for (auto _ : state) {
    rodo::bench::resetPeakMemory();
    // The peak above counts the pages of the database file too, had SQLite
    // mapped them (the engine reads through its page cache instead); the
    // memory of the process's own is sampled beside it.
    QTimer sample;
    sample.setInterval(10);
    QObject::connect(&sample, &QTimer::timeout, [&] { peakAnon = std::max(peakAnon, anonymousMegabytes()); });
    sample.start();
    const auto start = Clock::now();
    double first = -1;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* preview = qobject_cast<rodo::print::PreviewDialog*>(QApplication::activeModalWidget());
      if (!preview) return;
      if (first < 0 && preview->pagesDrawn() >= 1) first = std::chrono::duration<double>(Clock::now() - start).count();
      if (first < 0 || !preview->counted()) return;
      poll.stop();
      counted = std::chrono::duration<double>(Clock::now() - start).count();
      pages = preview->pageCount();
      const auto scroll = Clock::now();
      farPage = std::min<double>(kFarPage, pages);
      preview->showPage(static_cast<int>(farPage));
      preview->grab();
      far = preview->currentPage() == static_cast<int>(farPage)
                ? std::chrono::duration<double>(Clock::now() - scroll).count()
                : -1;
      preview->reject();
    });
    poll.start();
    screen.reg.send("Drukuj");
    peak = rodo::bench::peakMegabytes();
    state.SetIterationTime(first);
  }
  state.counters["count_all_s"] = counted;
  state.counters["far_page"] = farPage;
  state.counters["far_page_ms"] = far * 1000;
  state.counters["pages"] = pages;
  state.counters["peak_rss_MB"] = peak;
  state.counters["peak_anon_MB"] = peakAnon;
}

// A child process run to its end: its time and peak memory.
struct ChildRun {
  double seconds = -1;
  double peakMegabytes = 0;
  int status = -1;
};

ChildRun runChild(const std::vector<std::string>& argv) {
  ChildRun run;
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
    execvp(args[0], args.data());
    _exit(127);
  }
  if (pid < 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The register's rows as CSV, written once by rodo itself, and a LibreOffice
// profile of its own made by converting a small file.
struct PrintCommands {
  fs::path dir = fs::temp_directory_path() / "rodo-bench" / "print-rzp";
  fs::path csv = dir / "rzp.csv";
  std::vector<std::string> rodo, libreOffice;
  bool ready = false;

  PrintCommands() {
    fs::create_directories(dir);
    const BenchDatabase database = consentsDatabase(Engine::Sqlite);
    database.open();  // the host's schema steps, once
    const fs::path exe = fs::read_symlink("/proc/self/exe").parent_path() / "rodo";
    std::vector<std::string> base{exe.string()};
    for (const std::string& a : database.commandLine()) base.push_back(a);
    rodo = base;
    for (const char* a : {"--print", "RZP", "--pdf"}) rodo.push_back(a);
    rodo.push_back((dir / "rodo.pdf").string());
    if (!fs::exists(csv)) {
      std::vector<std::string> exportCsv = base;
      for (const char* a : {"--export", "RZP", "--csv"}) exportCsv.push_back(a);
      exportCsv.push_back(csv.string());
      if (runChild(exportCsv).status != 0) return;
    }
    const std::string profile = "-env:UserInstallation=file://" + (dir / "lo-profile").string();
    // The file as rodo writes it: fields separated by ";" (59), quoted by
    // '"' (34), UTF-8 (76), from the first line.
    libreOffice = {"soffice",      profile, "--headless", "--infilter=CSV:59,34,76,1",
                   "--convert-to", "pdf",   "--outdir",   (dir / "lo").string(),
                   csv.string()};
    const fs::path small = dir / "small.csv";
    std::FILE* f = std::fopen(small.c_str(), "w");
    if (!f) return;
    std::fputs("a;b\n1;2\n", f);
    std::fclose(f);
    std::vector<std::string> warm = libreOffice;
    warm.back() = small.string();
    ready = runChild(warm).status == 0;
  }
};

void BM_PrintPdf(benchmark::State& state) {
  static PrintCommands commands;
  if (!commands.ready) {
    state.SkipWithError("the CSV or the LibreOffice profile could not be made");
    return;
  }
  const bool office = state.range(0) == 1;
  ChildRun run;
  for (auto _ : state) {
    run = runChild(office ? commands.libreOffice : commands.rodo);
    if (run.status != 0) {
      state.SkipWithError("the command failed");
      break;
    }
    state.SetIterationTime(run.seconds);
  }
  state.counters["peak_rss_MB"] = run.peakMegabytes;
  state.SetLabel(office ? "LibreOffice Calc, CSV to PDF" : "rodo --print");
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
    benchmark::RegisterBenchmark(("BM_PreviewFirstPage" + on).c_str(), bind(BM_PreviewFirstPage))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  benchmark::RegisterBenchmark("BM_PrintPdf", BM_PrintPdf)
      ->ArgName("libreoffice")
      ->Arg(0)
      ->Arg(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RunSpecifiedBenchmarks();
  gHost.reset();
  benchmark::Shutdown();
  return 0;
}
