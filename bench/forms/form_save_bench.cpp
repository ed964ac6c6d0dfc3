// Saving one processing activity through the form's protocol, as "Zapisz" in
// the form does it, on a register of 100,000 activities: the form's own hooks
// (the real plugin's EdycjaCzynnosciPrzetwarzaniaDanychOsobowych on the real
// host controls) and the frame's steps around them: validation, the
// duplicate-name test, the blank record appended and the locked save of the
// 14 fields in one transaction. Next to it, in the same run and on the same
// file, a plain SQLite insert of the same row. Reports the median time of
// each, their ratio, and the median of each step of the save.
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/rodo_form_bench
// (the register is made once in $TMPDIR/rodo-bench and copied for each run).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "rodo/client/client.h"
#include "rodo/data/database.h"
#include "rodo/print/print.h"
#include "rodo/runtime/functions.h"
#include "rodo/ui/ui.h"

namespace {

namespace fs = std::filesystem;
using rodo::Value;
using Clock = std::chrono::steady_clock;

constexpr long long kRecords = 100000;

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

// The fields of one activity, in the form's order.
const char* const kFields[14] = {"NAZWA",  "CEL",     "PRZE_OD", "PRZE_DO", "KAT_OSOB", "KAT_DANYCH", "ZRODLO",
                                 "P_USUN", "WSP_ADM", "POD_PRZ", "KAT_ODB", "SYSTEM",   "OPIS_T",     "DPIA"};
const char* const kTexts[14] = {
    nullptr,
    "Rozliczanie wynagrodzeń pracowników oraz składek na ubezpieczenia społeczne",
    "2024-02-01",
    "2029-12-31",
    "Pracownicy, współpracownicy i kandydaci do pracy",
    "Imię, nazwisko, PESEL, adres zamieszkania, numer rachunku bankowego",
    "Bezpośrednio od osoby, której dane dotyczą",
    "5 lat od końca roku, w którym ustał stosunek pracy",
    "Przedsiębiorstwo Handlowe „Żuraw” sp. z o.o.",
    "Biuro Rachunkowe Łukasz Gęślak",
    "Zakład Ubezpieczeń Społecznych, Urząd Skarbowy",
    "System kadrowo-płacowy",
    "Szyfrowanie dysków, kontrola dostępu, kopie zapasowe",
    "Nie wymaga oceny skutków",
};

// A register of kRecords activities, made by the host (its schema) and filled
// with plain SQL once; each run works on a fresh copy.
fs::path registerCopy() {
  const fs::path base = benchFolder() / ("forms-rcp-" + std::to_string(kRecords) + ".sqlite");
  if (!fs::exists(base)) {
    const fs::path part = fs::path(base).concat(".part");
    fs::remove(part);
    rodo::data::Database::openSqlite(part);  // creates the schema
    sqlite3* db = nullptr;
    sqlite3_open(part.c_str(), &db);
    exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO RCP (NAZWA, CEL, PRZE_OD, PRZE_DO, KAT_OSOB, KAT_DANYCH, ZRODLO, P_USUN, "
                       "WSP_ADM, POD_PRZ, KAT_ODB, SYSTEM, OPIS_T, DPIA) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                       "?10, ?11, ?12, ?13, ?14)",
                       -1, &insert, nullptr);
    for (long long i = 1; i <= kRecords; ++i) {
      const std::string name = "Czynność przetwarzania nr " + std::to_string(i);
      sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      for (int f = 1; f < 14; ++f) sqlite3_bind_text(insert, f + 1, kTexts[f], -1, SQLITE_STATIC);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT");
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
    fs::rename(part, base);
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(fs::path(part).concat(suffix));
  }
  const fs::path copy = benchFolder() / "forms-run.sqlite";
  for (const char* suffix : {"", "-wal", "-shm", ".locks"}) fs::remove(fs::path(copy).concat(suffix));
  fs::copy_file(base, copy);
  return copy;
}

// The host on the database, with the real plugin loaded.
struct Host {
  explicit Host(const fs::path& file) : db(rodo::data::Database::openSqlite(file)) {
    db->announceFunctions([](const std::string&) {});
    rodo::ui::install(*db);
    rodo::print::install();
    rodo::client::install(*db);
    rodo::ui::setMessageSink([](const std::string& text) { throw std::runtime_error(text); });
    static void* plugin = dlopen((fs::read_symlink("/proc/self/exe").parent_path() / "librodo.so").c_str(), RTLD_NOW);
    if (!plugin) throw std::runtime_error(dlerror());
  }
  ~Host() {
    rodo::client::uninstall();
    rodo::print::uninstall();
    rodo::ui::uninstall();
    db->withdrawFunctions();
  }
  std::unique_ptr<rodo::data::Database> db;
};

// The form for a new activity as its frame sets it up: the frame's variables,
// TworzPola once, and the controls filled as a person would fill them. Its
// dialog is not shown: the measurement is of the save.
struct NewActivityForm {
  NewActivityForm(rodo::data::Database& db, int workArea) {
    const Value cls = rodo::call("EDYCJACZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH");
    form = Value(std::make_shared<rodo::Object>(cls.asClass()));
    form.set("drawingArea", rodo::ui::wrapArea(&area));
    form.set("Rekord", 0);
    form.set("Workspace", workArea);
    form.send("TworzPola");
    db.select(workArea);
    db.current().goTo(0);
    form.send("WypelnijPola");
    const Value pole = form.get("Pole");
    for (int i = 1; i < 14; ++i) {
      const auto date = rodo::Date::fromIso(kTexts[i]);
      pole[static_cast<std::size_t>(i + 1)].send("UstawDana", date ? Value(*date) : Value(kTexts[i]));
    }
  }
  QWidget area;
  Value form;
};

struct Steps {
  std::vector<double> validate, duplicate, append, save, commit;
};

double since(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// What the frame does on "Zapisz" for a new entry (edit_form.cpp): the
// form's validation, the duplicate test with the form's condition, and in
// one transaction the blank record appended and the form's locked save; a
// save step that wrote nothing rolls it all back.
void saveThroughTheForm(rodo::data::Database& db, int workArea, const Value& form, const std::string& name,
                        Steps& steps) {
  form.get("Pole")[1].send("UstawDana", name);
  auto t = Clock::now();
  if (!form.send("PolaWypelnione").asLogical()) throw std::runtime_error("PolaWypelnione refused the form");
  steps.validate.push_back(since(t));
  t = Clock::now();
  if (db.exists("RCP", form.send("IstniejeKluczSQL").asText(), 0)) throw std::runtime_error("duplicate name");
  steps.duplicate.push_back(since(t));
  t = Clock::now();
  rodo::data::Database::Transaction transaction(db);
  db.select(workArea);
  db.current().goTo(0);
  db.current().append();
  steps.append.push_back(since(t));
  t = Clock::now();
  const long long before = db.writeCount();
  form.send("ZapiszZmiany");
  if (db.writeCount() == before) throw std::runtime_error("the save step wrote nothing");
  steps.save.push_back(since(t));
  t = Clock::now();
  transaction.commit();
  steps.commit.push_back(since(t));
}

// The same row by plain SQL: one prepared insert, committed on its own.
class PlainInsert {
 public:
  explicit PlainInsert(const fs::path& file) {
    sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    exec(db_, "PRAGMA synchronous = FULL");  // as durable as the host's saves
    sqlite3_prepare_v2(db_,
                       "INSERT INTO RCP (NAZWA, CEL, PRZE_OD, PRZE_DO, KAT_OSOB, KAT_DANYCH, ZRODLO, P_USUN, "
                       "WSP_ADM, POD_PRZ, KAT_ODB, SYSTEM, OPIS_T, DPIA) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                       "?10, ?11, ?12, ?13, ?14)",
                       -1, &insert_, nullptr);
  }
  ~PlainInsert() {
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
  }
  void insert(const std::string& name) {
    sqlite3_bind_text(insert_, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    for (int f = 1; f < 14; ++f) sqlite3_bind_text(insert_, f + 1, kTexts[f], -1, SQLITE_STATIC);
    if (sqlite3_step(insert_) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    sqlite3_reset(insert_);
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

void BM_SaveActivity(benchmark::State& state) {
  const fs::path file = registerCopy();
  Host host(file);
  rodo::data::WorkArea& area = host.db->open("RCP");
  NewActivityForm form(*host.db, area.number());
  PlainInsert plain(file);
  Steps steps;
  std::vector<double> saves, inserts;
  long long n = 0;
  for (auto _ : state) {
    ++n;
    auto t = Clock::now();
    saveThroughTheForm(*host.db, area.number(), form.form, "Nowa czynność nr " + std::to_string(n), steps);
    saves.push_back(since(t));
    t = Clock::now();
    plain.insert("Wstawiona czynność nr " + std::to_string(n));
    inserts.push_back(since(t));
    state.SetIterationTime(saves.back() / 1e6);
  }
  const double save = median(saves), insert = median(inserts);
  state.counters["records"] = static_cast<double>(area.count());
  state.counters["save_us"] = save;
  state.counters["insert_us"] = insert;
  state.counters["ratio"] = insert > 0 ? save / insert : 0;
  state.counters["validate_us"] = median(steps.validate);
  state.counters["duplicate_us"] = median(steps.duplicate);
  state.counters["append_us"] = median(steps.append);
  state.counters["fields_us"] = median(steps.save);
  state.counters["commit_us"] = median(steps.commit);
}

BENCHMARK(BM_SaveActivity)->Iterations(400)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  QApplication app(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
