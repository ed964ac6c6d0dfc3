// Exporting a register of 100,000 processing activities (14 columns, dates,
// a description of some 300 characters) to XLSX, as `rodo --export RCP
// --xlsx` does, next to LibreOffice Calc converting the same rows from CSV
// (written by `rodo --export RCP --csv` beforehand) to XLSX in the same run:
//   soffice --headless --convert-to xlsx FILE.csv
// Both run as child processes and are measured alike: wall time, and the
// peak resident memory of the child (and of what it waited for) from wait4.
// Calc runs in a profile of its own, made by one conversion before the
// measured ones. Five repetitions each; min, median and max are reported.
//   ./rodo_exchange_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_database.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using rodo::bench::BenchDatabase;
using rodo::bench::Engine;

constexpr long long kActivities = 100000;

struct ChildRun {
  double seconds = 0;
  double peakMegabytes = 0;
};

// Runs the program with its output thrown away; a failure is an exception.
ChildRun runChild(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
  ChildRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
  return run;
}

BenchDatabase activities(Engine engine) {
  return BenchDatabase::prepare(engine, "rcp-100000", [](rodo::bench::PlainSql& sql) {
    sql.exec(sql.seriesInsert(
        "INSERT INTO RCP (NAZWA, CEL, PRZE_OD, PRZE_DO, KAT_OSOB, KAT_DANYCH, ZRODLO, P_USUN, WSP_ADM, POD_PRZ, "
        "KAT_ODB, SYSTEM, OPIS_T, DPIA)",
        "'Czynność przetwarzania nr ' || i, 'Prowadzenie ksiąg rachunkowych i rozliczeń z urzędem skarbowym', " +
            sql.date("2023-03-14") + ", CASE WHEN i % 2 = 0 THEN " + sql.date("2025-12-31") +
            " END, 'Pracownicy; kontrahenci', 'Imię, nazwisko, PESEL, adres', 'Od osoby, której dane dotyczą', "
            "'5 lat od końca roku', '', 'Biuro Rachunkowe Łukasz Gęślak', 'Urząd skarbowy, ZUS', 'Program FK', "
            "'Szyfrowanie dysków, kopie zapasowe w dwóch miejscach, kontrola dostępu do pomieszczeń, szkolenia "
            "pracowników, polityka haseł i blokada ekranu, rejestr upoważnień, niszczarki dokumentów, umowy "
            "powierzenia z podmiotami przetwarzającymi.\nPrzegląd środków raz w roku.', 'Nie wymagana'",
        kActivities));
  });
}

struct Folder {
  fs::path path;
  Folder() {
    path = fs::temp_directory_path() / ("rodo-exchange-bench-" + std::to_string(::getpid()));
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

std::vector<std::string> rodoExport(const BenchDatabase& db, const std::string& option, const fs::path& out) {
  std::vector<std::string> args = {RODO_BINARY};
  for (const std::string& a : db.commandLine()) args.push_back(a);
  args.insert(args.end(), {"--export", "RCP", option, out.string()});
  return args;
}

void report(benchmark::State& state, const ChildRun& run, double& peak) {
  state.SetIterationTime(run.seconds);
  peak = std::max(peak, run.peakMegabytes);
}

void BM_ExportXlsx(benchmark::State& state, Engine engine) {
  const BenchDatabase db = activities(engine);
  Folder folder;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  double peak = 0;
  for (auto _ : state) report(state, runChild(rodoExport(db, "--xlsx", folder.path / "rcp.xlsx")), peak);
  state.counters["peak_MB"] = peak;
  state.counters["rows"] = static_cast<double>(kActivities);
  state.counters["file_MB"] = static_cast<double>(fs::file_size(folder.path / "rcp.xlsx")) / 1e6;
}

void BM_CalcCsvToXlsx(benchmark::State& state, Engine engine) {
  const BenchDatabase db = activities(engine);
  Folder folder;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const fs::path csv = folder.path / "rcp.csv";
  runChild(rodoExport(db, "--csv", csv));
  const std::vector<std::string> convert = {"soffice",
                                            "--headless",
                                            "-env:UserInstallation=file://" + (folder.path / "profile").string(),
                                            "--convert-to",
                                            "xlsx",
                                            "--outdir",
                                            (folder.path / "calc").string(),
                                            csv.string()};
  runChild(convert);  // the profile made, outside the measurement
  double peak = 0;
  for (auto _ : state) report(state, runChild(convert), peak);
  state.counters["peak_MB"] = peak;
  state.counters["rows"] = static_cast<double>(kActivities);
  state.counters["file_MB"] = static_cast<double>(fs::file_size(folder.path / "calc" / "rcp.xlsx")) / 1e6;
}

void configure(benchmark::internal::Benchmark* b) {
  b->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(5)
      ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
      ->ReportAggregatesOnly(true);
}

const bool registered = [] {
  rodo::bench::registerPerEngine("BM_ExportXlsx", BM_ExportXlsx, configure);
  rodo::bench::registerPerEngine("BM_CalcCsvToXlsx", BM_CalcCsvToXlsx, configure);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
