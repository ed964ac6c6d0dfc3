// Saving one processing activity through the form's protocol, as "Zapisz" in
// the form does it, on a register of 100,000 activities: the form's own hooks
// (the real plugin's EdycjaCzynnosciPrzetwarzaniaDanychOsobowych on the real
// host controls) and the frame's steps around them: validation, the
// duplicate-name test, the blank record appended and the locked save of the
// 14 fields in one transaction. Next to it, in the same run and on the same
// database, a plain insert of the same row (prepared once, committed on its
// own). Reports the median time of each, their ratio, and the median of each
// step of the save. BM_SaveActivityNoHistory is the same save by a session
// that records no history, run first; BM_SaveActivity's vs_no_history is its
// median save over that one's (the history's cost, same run).
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/rodo_form_bench
// With RODO_BENCH_PG="host=... user=..." (a role that may create databases)
// it runs on that PostgreSQL server too (BM_SaveActivity/pg). The register is
// made once ($TMPDIR/rodo-bench, or the database rodo_bench_forms_rcp_100000)
// and copied for each run.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bench_database.h"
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

// The activities' insert, $1 the name and $2..$14 the other fields.
const char* const kInsert =
    "INSERT INTO RCP (NAZWA, CEL, PRZE_OD, PRZE_DO, KAT_OSOB, KAT_DANYCH, ZRODLO, P_USUN, WSP_ADM, POD_PRZ, KAT_ODB, "
    "SYSTEM, OPIS_T, DPIA) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14)";

// A register of kRecords activities, made by the host (its schema) and filled
// with plain SQL once; each run works on a fresh copy.
rodo::bench::BenchDatabase registerCopy(rodo::bench::Engine engine) {
  const auto base = rodo::bench::BenchDatabase::prepare(
      engine, "forms-rcp-" + std::to_string(kRecords), [](rodo::bench::PlainSql& sql) {
        std::string fields = "'Czynność przetwarzania nr ' || i";
        for (int f = 1; f < 14; ++f) {
          const auto date = rodo::Date::fromIso(kTexts[f]);
          fields += ", ";
          fields += date ? sql.date(kTexts[f]) : std::string(1, '\'').append(kTexts[f]).append("'");
        }
        sql.exec(sql.seriesInsert(
            "INSERT INTO RCP (NAZWA, CEL, PRZE_OD, PRZE_DO, KAT_OSOB, KAT_DANYCH, ZRODLO, P_USUN, WSP_ADM, POD_PRZ, "
            "KAT_ODB, SYSTEM, OPIS_T, DPIA)",
            fields, kRecords));
      });
  return base.copy("forms-run");
}

// The host on the database, with the real plugin loaded.
struct Host {
  Host(const rodo::bench::BenchDatabase& database, bool history) : db(database.open(options(history))) {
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
  static rodo::data::OpenOptions options(bool history) {
    rodo::data::OpenOptions o;
    o.recordHistory = history;
    return o;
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
// one transaction the blank record appended (and locked: the save step's
// RECLOCK is granted again) and the form's locked save; a save step that
// wrote nothing rolls it all back.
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
  const long long added = db.current().append();
  if (!db.tryLock("RCP", added)) throw std::runtime_error("the new record's lock was refused");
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
  explicit PlainInsert(const rodo::bench::BenchDatabase& database) : sql_(database.plain()) {}
  void insert(const std::string& name) {
    std::vector<rodo::bench::Param> values{name};
    for (int f = 1; f < 14; ++f) values.emplace_back(kTexts[f]);
    if (sql_->run(kInsert, values) != 1) throw std::runtime_error("the plain insert wrote nothing");
  }

 private:
  std::unique_ptr<rodo::bench::PlainSql> sql_;
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The median save without history, per engine, for the ratio.
double gNoHistory[2] = {0, 0};

void saveActivities(benchmark::State& state, rodo::bench::Engine engine, bool history) {
  const auto database = registerCopy(engine);
  Host host(database, history);
  rodo::data::WorkArea& area = host.db->open("RCP");
  NewActivityForm form(*host.db, area.number());
  PlainInsert plain(database);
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
  double& reference = gNoHistory[engine == rodo::bench::Engine::Sqlite ? 0 : 1];
  if (!history) reference = save;
  if (history && reference > 0) state.counters["vs_no_history"] = save / reference;
}

void BM_SaveActivityNoHistory(benchmark::State& state, rodo::bench::Engine engine) {
  saveActivities(state, engine, false);
}
void BM_SaveActivity(benchmark::State& state, rodo::bench::Engine engine) { saveActivities(state, engine, true); }

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  QApplication app(argc, argv);
  const auto configure = [](benchmark::internal::Benchmark* b) {
    b->Iterations(400)->UseManualTime()->Unit(benchmark::kMicrosecond);
  };
  rodo::bench::registerPerEngine("BM_SaveActivityNoHistory", BM_SaveActivityNoHistory, configure);
  rodo::bench::registerPerEngine("BM_SaveActivity", BM_SaveActivity, configure);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
