// Time, peak memory and pages of writing the printout of a register of 10,000
// processing activities (14 columns of real-looking values) to a PDF, as the
// register's print action asks for it (landscape, font height 35, values over
// several lines) and cut to one line; and over several lines when one
// activity in a hundred has a purpose of some 1,600 characters, longer than
// a page holds. Each through the direct PDF writer, as rodo --print writes,
// and through Qt's PDF writer (QPdfWriter and QPainter, the way of the
// preview and of printers), which the direct one replaced for being several
// times slower.
//   QT_QPA_PLATFORM=offscreen ./rodo_print_bench
// The whole command, for comparison: rodo --db FILE --print RCP --pdf OUT
// under /usr/bin/time -v on a database of as many activities.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "pdf_output.h"
#include "rodo/data/database.h"
#include "rodo/print/print.h"
#include "rodo/runtime/functions.h"

namespace {

using rodo::Value;
using rodo::print::PdfWriter;

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Pages of a PDF as pdfinfo (poppler-utils) reads them; 0 without it.
int pagesOf(const std::string& file) {
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {QString::fromStdString(file)});
  if (!info.waitForFinished(60000)) return 0;
  const auto m = QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(QString::fromUtf8(info.readAll()));
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// A purpose of an accounting office's activity, of some 1,600 characters.
std::string longPurpose() {
  const std::string sentence =
      "Prowadzenie ksiąg rachunkowych, ewidencji podatkowych i rozliczeń z urzędem skarbowym oraz Zakładem "
      "Ubezpieczeń Społecznych na podstawie umowy o świadczenie usług księgowych, w tym ewidencja przychodów. ";
  std::string text;
  while (text.size() < 1600) text += sentence;
  return text;
}

struct Register {
  QTemporaryDir dir;
  std::unique_ptr<rodo::data::Database> db;
  rodo::data::WorkArea* area = nullptr;
  std::vector<rodo::print::Column> columns;

  // Every `longEvery`-th activity (none when 0) has the long purpose.
  explicit Register(int rows, int longEvery = 0) {
    db = rodo::data::Database::openSqlite(dir.filePath("bench.sqlite").toStdString());
    db->announceFunctions([](const std::string&) {});
    area = &db->open("RCP");
    // What a real register holds: names, descriptions of a sentence or two,
    // clients with Polish letters, so that values wrap over several lines.
    const std::pair<const char*, const char*> texts[] = {
        {"CEL", "Rozliczanie wynagrodzeń pracowników oraz składek na ubezpieczenia społeczne, pozycja "},
        {"KAT_OSOB", "Pracownicy, współpracownicy i kandydaci do pracy"},
        {"KAT_DANYCH", "Imię, nazwisko, PESEL, adres zamieszkania, numer rachunku bankowego, wynagrodzenie"},
        {"ZRODLO", "Bezpośrednio od osoby, której dane dotyczą"},
        {"P_USUN", "5 lat od końca roku, w którym ustał stosunek pracy"},
        {"WSP_ADM", "Przedsiębiorstwo Handlowe „Żuraw” sp. z o.o."},
        {"POD_PRZ", "Biuro Rachunkowe Łukasz Gęślak"},
        {"KAT_ODB", "Zakład Ubezpieczeń Społecznych, Urząd Skarbowy, bank prowadzący rachunek"},
        {"SYSTEM", "System kadrowo-płacowy"},
        {"OPIS_T", "Szyfrowanie dysków, kontrola dostępu, kopie zapasowe, szkolenia personelu, zamykane szafy"},
        {"DPIA", "Nie wymaga oceny skutków: przetwarzanie nie powoduje wysokiego ryzyka"},
    };
    rodo::data::Database::Transaction t(*db);
    for (int i = 1; i <= rows; ++i) {
      const long long r = area->append();
      db->tryLock("RCP", r);
      area->setField("NAZWA", Value("Ewidencja czynności nr " + std::to_string(i)));
      for (const auto& [f, text] : texts) area->setField(f, Value(std::string(text)));
      if (longEvery > 0 && i % longEvery == 0) area->setField("CEL", Value(longPurpose()));
      area->setField("PRZE_OD", Value(rodo::Date::fromYmd(2018 + i % 6, 1 + i % 12, 1 + i % 28)));
      if (i % 3) area->setField("PRZE_DO", Value(rodo::Date::fromYmd(2025 + i % 4, 1 + i % 12, 1 + i % 28)));
      db->unlock("RCP", r);
    }
    t.commit();
    const struct {
      const char* field;
      char type;
      int width;
      const char* header;
    } table[] = {
        {"NAZWA", 'C', 25, "Nazwa czynności\rprzetwarzania"},
        {"CEL", 'C', 25, "Cel\rprzetwarzania"},
        {"PRZE_OD", 'D', 10, "Data rozpoczęcia\rprzetwarzania danych"},
        {"PRZE_DO", 'D', 10, "Data zakończenia\rprzetwarzania danych"},
        {"KAT_OSOB", 'C', 25, "Kategorie osób,\rktórych dane są przetwarzane"},
        {"KAT_DANYCH", 'C', 25, "Kategorie\rdanych"},
        {"ZRODLO", 'C', 25, "Źródło\rdanych"},
        {"P_USUN", 'C', 25, "Planowany termin\rusunięcia danych"},
        {"WSP_ADM", 'C', 25, "Współadministrator"},
        {"POD_PRZ", 'C', 25, "Podmiot przetwarzający"},
        {"KAT_ODB", 'C', 25, "Kategorie odbiorców\r(innych niż podmiot przetwarzający)"},
        {"SYSTEM", 'C', 20, "Nazwa systemu\rprzetwarzania danych"},
        {"OPIS_T", 'C', 20, "Ogólny opis\rtechniczny i organizacyjny\rśrodków bezpieczeństwa"},
        {"DPIA", 'C', 20, "Ocena skutków\rdla ochrony danych"},
    };
    for (const auto& s : table)
      columns.push_back({s.header, s.width, s.type, false, rodo::call("BLOKPOLA", s.field, std::string(1, s.type))});
  }
};

void printRegister(benchmark::State& state, Register& reg, bool wrap, PdfWriter writer = PdfWriter::Direct) {
  rodo::print::install();
  Value parameters =
      rodo::evaluate("ParametryWydruku()").send("new").send("OrientacjaPozioma").send("WysokoscCzcionki", 35);
  if (wrap) parameters.send("WartosciWWieluLiniach");
  const rodo::print::PrintJob job{"Rejestr czynności przetwarzania danych osobowych", reg.columns, reg.area,
                                  parameters};
  const QString name =
      QStringLiteral("%1-%2.pdf").arg(wrap ? "wrapped" : "cut", writer == PdfWriter::Qt ? "qt" : "direct");
  const std::string file = reg.dir.filePath(name).toStdString();
  const rodo::print::PageSettings settings = rodo::print::settingsFrom(parameters);
  const double before = peakMegabytes();
  for (auto _ : state) {
    if (writer == PdfWriter::Direct) {  // the whole command's way, with its fallback
      std::string error;
      if (!rodo::print::printPdf(job, file, &error)) state.SkipWithError(error.c_str());
      continue;
    }
    QFile out(QString::fromStdString(file));
    if (!out.open(QIODevice::WriteOnly)) {
      state.SkipWithError("cannot write the PDF");
      break;
    }
    try {
      rodo::print::writePdf(out, job, settings, PdfWriter::Qt);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
    }
  }
  state.counters["rows"] = 10000;
  state.counters["pdf_MB"] = static_cast<double>(QFileInfo(QString::fromStdString(file)).size()) / 1048576.0;
  // Exact, where a counter would show "1.25k".
  state.SetLabel("pages=" + std::to_string(pagesOf(file)));
  state.counters["peak_rss_MB_before"] = before;
  state.counters["peak_rss_MB"] = peakMegabytes();
}

Register& plainRegister() {
  static Register reg(10000);
  return reg;
}

Register& longPurposesRegister() {
  static Register reg(10000, 100);
  return reg;
}

void BM_PrintPdfWrapped(benchmark::State& state) { printRegister(state, plainRegister(), true); }
void BM_PrintPdfCut(benchmark::State& state) { printRegister(state, plainRegister(), false); }
void BM_PrintPdfWrappedLongPurposes(benchmark::State& state) { printRegister(state, longPurposesRegister(), true); }
void BM_PrintQtPdfWrapped(benchmark::State& state) { printRegister(state, plainRegister(), true, PdfWriter::Qt); }
void BM_PrintQtPdfCut(benchmark::State& state) { printRegister(state, plainRegister(), false, PdfWriter::Qt); }
void BM_PrintQtPdfWrappedLongPurposes(benchmark::State& state) {
  printRegister(state, longPurposesRegister(), true, PdfWriter::Qt);
}
BENCHMARK(BM_PrintPdfWrapped)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrintPdfCut)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrintPdfWrappedLongPurposes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrintQtPdfWrapped)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrintQtPdfCut)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrintQtPdfWrappedLongPurposes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
