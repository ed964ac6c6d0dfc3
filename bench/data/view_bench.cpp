// What a browser of 1,000,000 consents pays for a view: the first screen
// (30 rows, each made current and its fields read, after the count of the
// view that the browser shows) of the matches of a search through the work
// area, for a 3-letter and a 10-letter substring typed without diacritics;
// and re-sorting the register by another column (surname, in Polish order)
// from the date order. Beside each, on the same database in the same run,
// the plain SQL of the same 30 rows on the same indexes (the trigram index
// and the Polish order index) from a connection of its own, by both plans:
// along the order's index, and the matches first, then sorted. The sorted
// screen's plain query is measured twice: its rows stepped through, and its
// values read as text too (what showing them takes).
//
// And changing the order while a record in the middle of the table stays
// highlighted (the browser finds its row and shows the screen around it),
// and the scroll bar dragged to the middle of the date order (the screen
// there, no page of it known), beside the plain keyset seek of the same 30
// rows on the new order's index.
//
// RODO_BENCH_CONSENTS sets the number of consents (1,000,000 unless given;
// e.g. 10000000), RODO_BENCH_CONSENTS_PG that of the PostgreSQL database
// when it differs; each size is a database of its own.
//
// Run: build/bin/rodo_view_bench
// With RODO_BENCH_PG="host=... user=..." (a role that may create databases)
// every figure runs on that PostgreSQL server too (NAME/pg beside
// NAME/sqlite). The database is made once ($TMPDIR/rodo-bench, or
// rodo_bench_view_rzp_<number>_v<schema version>) and kept for later runs;
// its name holds the schema version, so that a kept database of an older
// build is never upgraded under it. RODO_BENCH_CONSENTS=10000000 measures on
// that many consents instead of 1,000,000 (RODO_BENCH_CONSENTS_PG on
// PostgreSQL alone).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_database.h"
#include "order_sql.h"
#include "pg_schema.h"
#include "rodo/data/database.h"
#include "rodo/data/polish_text.h"
#include "sqlite_schema.h"
#include "view_sql.h"

namespace {

using rodo::bench::BenchDatabase;
using rodo::bench::Engine;
using rodo::data::View;

// The number of consents of the engine's database.
long long consentsOf(Engine engine) {
  const char* pg = engine == Engine::Postgres ? std::getenv("RODO_BENCH_CONSENTS_PG") : nullptr;
  const char* both = std::getenv("RODO_BENCH_CONSENTS");
  const char* given = pg && *pg ? pg : both;
  return given && *given ? std::atoll(given) : 1000000;
}
constexpr long long kScreen = 30;

// Surnames are a stem and an ending: 50 x 8 = 400 of them, spread over the
// consents out of record order.
const char* const kStems[] = {
    "Kowal",   "Nowak",  "Wiśniew",  "Wójci",   "Kamiń",   "Lewandowsk", "Zieliń",  "Szymań",  "Woźni",  "Dąbrow",
    "Kozłow",  "Jankow", "Mazur",    "Krawczy", "Piotrow", "Grabow",     "Pawłow",  "Michal",  "Król",   "Wieczor",
    "Jabłoń",  "Wróbl",  "Majew",    "Olszew",  "Stępień", "Malinow",    "Jawor",   "Adamczy", "Dudek",  "Nowic",
    "Pawlak",  "Górs",   "Witkow",   "Walcza",  "Sikor",   "Baran",      "Rutkow",  "Szewczy", "Ostrow", "Tomasz",
    "Pietrza", "Zalew",  "Marcinia", "Jasiń",   "Zawadz",  "Bąk",        "Jakubow", "Sadow",   "Duda",   "Włodarczy",
};
const char* const kEndings[] = {"ski", "ska", "icz", "ek", "uk", "owa", "ński", "iak"};
const char* const kFirstNames[] = {"Anna",  "Jan",       "Łucja", "Piotr",      "Zofia",     "Michał", "Ewa",
                                   "Paweł", "Agnieszka", "Józef", "Małgorzata", "Stanisław", "Żaneta"};
// What is searched: three letters (in about a fifth of the surnames) and ten
// (one stem in fifty), both typed without diacritics and in capitals.
const char* const kFinds[] = {"OWS", "lewandowsk"};

std::string choice(const std::string& index, const char* const* names, std::size_t n) {
  std::string sql = "CASE " + index;
  for (std::size_t i = 0; i < n; ++i) sql += " WHEN " + std::to_string(i) + " THEN '" + names[i] + "'";
  return sql + " END";
}

BenchDatabase consents(Engine engine, long long n) {
  const int version =
      engine == Engine::Sqlite ? rodo::data::latestSchemaVersion() : rodo::data::latestPgSchemaVersion();
  const std::string name = "view-rzp-" + std::to_string(n) + "-v" + std::to_string(version);
  return BenchDatabase::prepare(engine, name, [n](rodo::bench::PlainSql& sql) {
    const std::size_t stems = std::size(kStems), endings = std::size(kEndings), names = std::size(kFirstNames);
    const std::string scattered = "((CAST(i AS BIGINT) * 7919) % " + std::to_string(n) + ")";
    sql.exec(
        sql.seriesInsert("INSERT INTO RZP (DATA, NAZWISKO, IMIE, ZRODLO, ZGODA, DATA_W, ZRODLO_W, POWOD_W)",
                         "CASE WHEN i % 7 = 0 THEN NULL ELSE " + sql.date("2023-03-14") + " END, " +
                             choice(scattered + " % " + std::to_string(stems), kStems, stems) + " || " +
                             choice("(" + scattered + " / " + std::to_string(stems) + ") % " + std::to_string(endings),
                                    kEndings, endings) +
                             ", " + choice("i % " + std::to_string(names), kFirstNames, names) +
                             ", CASE i % 3 WHEN 0 THEN 'Telefon' WHEN 1 THEN 'Poczta' ELSE 'Strona internetowa' END, "
                             "'Zgoda ' || (i % 97), CASE WHEN i % 5 = 0 THEN " +
                             sql.date("2024-02-10") + " END, CASE WHEN i % 5 = 0 THEN 'Telefon' ELSE '' END, ''",
                         n));
  });
}

struct Fixture {
  std::unique_ptr<rodo::data::Database> db;
  std::unique_ptr<rodo::bench::PlainSql> plain;
  rodo::data::WorkArea* area = nullptr;
  // A session that counts every row, as before rows were estimated: the
  // reference of the sort change and the scroll bar (argument 1).
  std::unique_ptr<rodo::data::Database> countingDb;
  rodo::data::WorkArea* counting = nullptr;
  rodo::data::Dialect dialect = rodo::data::Dialect::Sqlite;
  long long consents = 0;
  // The record highlighted when the order changes: in the middle of the
  // table, dated (so that the date order puts it among the dated records).
  long long highlighted() const { return consents / 2 + 1; }
};

Fixture& fixture(Engine engine) {
  static std::map<Engine, Fixture> made;
  Fixture& f = made[engine];
  if (f.db) return f;
  f.consents = consentsOf(engine);
  const BenchDatabase database = consents(engine, f.consents);
  f.db = database.open();
  f.plain = database.plain();
  f.area = &f.db->open("RZP");
  rodo::data::OpenOptions everyRow;
  everyRow.countedRows = f.consents + 1;
  f.countingDb = database.open(everyRow);
  f.counting = &f.countingDb->open("RZP");
  f.dialect = engine == Engine::Sqlite ? rodo::data::Dialect::Sqlite : rodo::data::Dialect::Postgres;
  return f;
}

// What a browser does: the count for its scrollbar, then each row of the
// screen made current and its shown fields read, in the paint's snapshot.
void paintFirstScreen(rodo::data::WorkArea& a) {
  const rodo::data::Database::ReadSnapshot paint(a.database());
  const long long n = std::min(a.count(), kScreen);
  for (long long row = 0; row < n; ++row) {
    a.goTo(a.recnoAt(row));
    benchmark::DoNotOptimize(a.record());
  }
}

const std::string kColumns = "RECNO, DATA, NAZWISKO, IMIE, ZRODLO, ZGODA, DATA_W, ZRODLO_W, POWOD_W";

std::string surnameOrder(const Fixture& f) {
  return f.dialect == rodo::data::Dialect::Sqlite ? rodo::data::sqlitePolishKey("NAZWISKO")
                                                  : "NAZWISKO COLLATE rodo_pl";
}

void BM_FindFirstScreen(benchmark::State& state, Engine engine) {
  Fixture& f = fixture(engine);
  const View view{1, false, kFinds[state.range(0)], {}};
  for (auto _ : state) {
    f.area->setView(View{});  // forgets the rows of the view before
    f.area->setView(view);
    paintFirstScreen(*f.area);
  }
  state.counters["matches"] = static_cast<double>(f.area->count());
}

// The same 30 rows by one query written by hand on the same indexes.
void BM_PlainFindFirstScreen(benchmark::State& state, Engine engine) {
  Fixture& f = fixture(engine);
  const std::string word = rodo::data::foldForFind(kFinds[state.range(0)]);
  std::string sql;
  if (f.dialect == rodo::data::Dialect::Sqlite)
    sql = "SELECT " + kColumns + " FROM RZP WHERE RECNO IN (SELECT rowid FROM RZP_FIND WHERE RZP_FIND MATCH $1)";
  else
    sql = "SELECT " + kColumns + " FROM RZP WHERE " + rodo::data::findTextSql(f.dialect, *rodo::tables::find("RZP")) +
          " LIKE $1";
  sql += " ORDER BY " + surnameOrder(f) + ", RECNO LIMIT " + std::to_string(kScreen);
  const std::string param = f.dialect == rodo::data::Dialect::Sqlite ? "\"" + word + "\"" : "%" + word + "%";
  long long rows = 0;
  for (auto _ : state) rows = f.plain->run(sql, {param});
  state.counters["rows"] = static_cast<double>(rows);
}

// The same 30 rows by the other plan written by hand: the matches first
// (from the trigram index), then the screen of them in the Polish order; what
// the work area does on PostgreSQL when a search matches few records.
void BM_PlainFindMatchesFirstScreen(benchmark::State& state, Engine engine) {
  Fixture& f = fixture(engine);
  const std::string word = rodo::data::foldForFind(kFinds[state.range(0)]);
  std::string sql = "WITH m AS MATERIALIZED (SELECT " + kColumns + " FROM RZP WHERE ";
  if (f.dialect == rodo::data::Dialect::Sqlite)
    sql += "RECNO IN (SELECT rowid FROM RZP_FIND WHERE RZP_FIND MATCH $1)";
  else
    sql += rodo::data::findTextSql(f.dialect, *rodo::tables::find("RZP")) + " LIKE $1";
  sql += ") SELECT * FROM m ORDER BY " + surnameOrder(f) + ", RECNO LIMIT " + std::to_string(kScreen);
  const std::string param = f.dialect == rodo::data::Dialect::Sqlite ? "\"" + word + "\"" : "%" + word + "%";
  long long rows = 0;
  for (auto _ : state) rows = f.plain->run(sql, {param});
  state.counters["rows"] = static_cast<double>(rows);
}

// Clicking the surname header of a register shown in date order: the
// second argument 1 for the first click (the session holds none of the
// screen's rows: a transaction given up forgets every row it kept), 0 for
// clicking back to a screen read before.
void BM_ResortFirstScreen(benchmark::State& state, Engine engine) {
  Fixture& f = fixture(engine);
  for (auto _ : state) {
    state.PauseTiming();
    if (state.range(1) != 0) rodo::data::Database::Transaction forget(*f.db);
    f.area->setView(View{2, false, "", {}});
    paintFirstScreen(*f.area);
    state.ResumeTiming();
    f.area->setView(View{1, state.range(0) != 0, "", {}});
    paintFirstScreen(*f.area);
  }
}

std::string sortedFirstScreenSql(const Fixture& f, const benchmark::State& state) {
  const std::string dir = state.range(0) != 0 ? " DESC" : "";
  return "SELECT " + kColumns + " FROM RZP ORDER BY " + surnameOrder(f) + dir + ", RECNO" + dir + " LIMIT " +
         std::to_string(kScreen);
}

// The rows stepped through only: SQLite then reads no value of them (a
// PostgreSQL result holds its values anyway).
void BM_PlainSortedFirstScreen(benchmark::State& state, Engine engine) {
  Fixture& f = fixture(engine);
  const std::string sql = sortedFirstScreenSql(f, state);
  for (auto _ : state) benchmark::DoNotOptimize(f.plain->run(sql));
}

// The same query with each of its values read as text, as a program that
// shows the rows must.
void BM_PlainSortedFirstScreenValues(benchmark::State& state, Engine engine) {
  Fixture& f = fixture(engine);
  const std::string sql = sortedFirstScreenSql(f, state);
  for (auto _ : state) benchmark::DoNotOptimize(f.plain->rows(sql, {}));
}

void paintAround(rodo::data::WorkArea& a, long long row) {
  const rodo::data::Database::ReadSnapshot paint(a.database());
  const long long first = std::max<long long>(0, row - kScreen / 2);
  for (long long r = first; r < first + kScreen; ++r) {
    a.goTo(a.recnoAt(r));
    benchmark::DoNotOptimize(a.record());
  }
}

// From the surname order to the date order (and back, untimed) with the
// record in the middle highlighted: what the browser does on a header
// click, its row found and the screen around it read.
// Argument 1: every row counted, as before rows were estimated.
void BM_ResortAroundRecord(benchmark::State& state, Engine engine) {
  Fixture& f = fixture(engine);
  rodo::data::WorkArea& a = state.range(0) != 0 ? *f.counting : *f.area;
  long long row = -1;
  for (auto _ : state) {
    state.PauseTiming();
    a.setView(View{1, false, "", {}});
    a.goTo(f.highlighted());
    state.ResumeTiming();
    a.setView(View{2, false, "", {}});
    row = a.rowOf(f.highlighted());
    paintAround(a, row);
  }
  state.counters["row"] = static_cast<double>(row);
  state.counters["consents"] = static_cast<double>(f.consents);
}

// The scroll bar dragged to the middle of the date order: the screen there
// (its rows made current and read), no page of the order known; each
// repetition starts from the first screen, as a browser just opened has.
// Argument 1: every row counted (the page walked to with OFFSET).
void BM_ScrollBarToTheMiddle(benchmark::State& state, Engine engine) {
  Fixture& f = fixture(engine);
  rodo::data::WorkArea& a = state.range(0) != 0 ? *f.counting : *f.area;
  a.setView(View{2, false, "", {}});
  const long long middle = a.count() / 2;
  long long shown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    a.setView(View{1, false, "", {}});
    a.setView(View{2, false, "", {}});
    paintFirstScreen(a);
    state.ResumeTiming();
    shown = a.recnoAt(middle);
    paintAround(a, middle + kScreen / 2);
  }
  state.counters["record"] = static_cast<double>(shown);
  state.counters["consents"] = static_cast<double>(f.consents);
}

// The same screen by two keyset seeks on the date order's index: the 15
// records before the highlighted one and it with the 14 after it (its date
// shared by all of them, as the data are made), the records of one date
// walked in record order along the index.
void BM_PlainKeysetAroundRecord(benchmark::State& state, Engine engine) {
  Fixture& f = fixture(engine);
  const bool sqlite = f.dialect == rodo::data::Dialect::Sqlite;
  const std::string key = "DATA";
  const std::string date = sqlite ? "$1" : "$1::date";
  const std::string half = std::to_string(kScreen / 2);
  const std::string before = "SELECT " + kColumns + " FROM RZP WHERE " + key + " = " + date +
                             " AND RECNO < $2 ORDER BY RECNO DESC LIMIT " + half;
  const std::string after =
      "SELECT " + kColumns + " FROM RZP WHERE " + key + " = " + date + " AND RECNO >= $2 ORDER BY RECNO LIMIT " + half;
  const std::vector<rodo::bench::Param> params{"2023-03-14", std::to_string(f.highlighted())};
  long long rows = 0;
  for (auto _ : state) rows = f.plain->run(before, params) + f.plain->run(after, params);
  state.counters["rows"] = static_cast<double>(rows);
}

// The count of the records in front of the highlighted one in the date
// order, as the engine counts them when it finds the record's row: the
// statement alone, on the order's index.
void BM_CountInFront(benchmark::State& state, Engine engine) {
  Fixture& f = fixture(engine);
  const rodo::tables::Table& rzp = *rodo::tables::find("RZP");
  const rodo::data::OrderKey key = rodo::data::orderKey(f.dialect, rzp, 2);
  // Those past the record walking down, a count of each piece, its date
  // bound.
  std::string sql;
  const std::vector<rodo::bench::Param> params{"2023-03-14", std::to_string(f.highlighted())};
  for (const std::string& piece : rodo::data::keysetPieces(rodo::data::Seek::Apart, key, false, "$1", "$2", false))
    sql += std::string(sql.empty() ? "SELECT " : " + ") + "(SELECT count(*) FROM RZP WHERE " + piece + ")";
  long long counted = 0;
  for (auto _ : state) counted = f.plain->number(sql, params);
  state.counters["in_front"] = static_cast<double>(counted);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const auto figures = [](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    b->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
  };
  // The search figures by the word searched, the sort figures by direction
  // (and for the click, whether its rows were read before).
  const auto byArg = [&](benchmark::internal::Benchmark* b) { figures(b->Arg(0)->Arg(1)); };
  for (const auto& [name, run] : {std::pair{"BM_FindFirstScreen", &BM_FindFirstScreen},
                                  std::pair{"BM_PlainFindFirstScreen", &BM_PlainFindFirstScreen},
                                  std::pair{"BM_PlainFindMatchesFirstScreen", &BM_PlainFindMatchesFirstScreen},
                                  std::pair{"BM_PlainSortedFirstScreen", &BM_PlainSortedFirstScreen},
                                  std::pair{"BM_PlainSortedFirstScreenValues", &BM_PlainSortedFirstScreenValues}})
    rodo::bench::registerPerEngine(name, run, byArg);
  // The order changed and the scroll bar dragged: estimated (0) and every
  // row counted (1), beside the plain keyset seek.
  for (const auto& [name, run] : {std::pair{"BM_ResortAroundRecord", &BM_ResortAroundRecord},
                                  std::pair{"BM_ScrollBarToTheMiddle", &BM_ScrollBarToTheMiddle}})
    rodo::bench::registerPerEngine(name, run, byArg);
  for (const auto& [name, run] : {std::pair{"BM_PlainKeysetAroundRecord", &BM_PlainKeysetAroundRecord},
                                  std::pair{"BM_CountInFront", &BM_CountInFront}})
    rodo::bench::registerPerEngine(name, run, figures);
  rodo::bench::registerPerEngine("BM_ResortFirstScreen", &BM_ResortFirstScreen, [&](benchmark::internal::Benchmark* b) {
    figures(b->ArgsProduct({{0, 1}, {0, 1}}));
  });
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
