// `rodo --export` run as a user runs it, on both engines: each format opened
// by LibreOffice Calc with every value in its column, the rows and order of
// --sort, --desc and --find those of the work area, refused command lines,
// and what is left on disk when an export fails.
#include <sys/stat.h>

#include <QProcess>
#include <QStandardPaths>

#include <fstream>
#include <map>
#include <set>

#include "activities.h"
#include "exchange_fixture.h"
#include "rodo/data/view.h"
#include "rodo_environment.h"

namespace rodo::test {
namespace {

struct Result {
  int exitCode = -1;
  QString out, err;
};

unsigned modeOf(const std::filesystem::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 0777 : ~0u;
}

class ExportCommand : public ExchangeTest {
 protected:
  Result run(QStringList args) {
    QProcess p;
    p.setProcessEnvironment(rodoEnvironment(dir_.path()));
    p.start(RODO_BINARY, databaseArgs() + args);
    Result r;
    if (!p.waitForFinished(120000)) {
      p.kill();
      p.waitForFinished();
      ADD_FAILURE() << "rodo did not finish: " << args.join(' ').toStdString();
    }
    r.exitCode = p.exitStatus() == QProcess::CrashExit ? -1 : p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
  }
  QString file(const std::string& name) const { return QString::fromStdString(path(name).string()); }

  // Values of one field through a round trip: activities the form would
  // save (each field it requires filled) holding them in record order,
  // exported in a format and opened by Calc; then deleted and the file
  // imported in their place. Calc's rows, and the field of each activity
  // as stored (empty when it was not).
  struct RoundTrip {
    std::vector<CsvRow> calc;
    std::vector<std::string> stored;
  };
  RoundTrip roundTrip(const char* option, const std::string& file, const std::string& field,
                      const std::vector<std::string>& values, CsvOpening opening = CsvOpening::AsWritten) {
    const std::pair<std::string, std::string> required[] = {
        {"CEL", "cel"},       {"KAT_OSOB", "osoby"},   {"KAT_DANYCH", "dane"}, {"ZRODLO", "źródło"},
        {"P_USUN", "termin"}, {"KAT_ODB", "odbiorcy"}, {"OPIS_T", "opis"},     {"DPIA", "ocena"}};
    std::string sql = "DELETE FROM RCP;\n";
    for (std::size_t i = 0; i < values.size(); ++i) {
      std::string columns = "NAZWA, " + field, literals = sqlText(nameOf(i)) + ", " + sqlText(values[i]);
      for (const auto& [column, text] : required)
        if (column != field) {
          columns += ", " + column;
          literals += ", " + sqlText(text);
        }
      sql += "INSERT INTO RCP (" + columns + ") VALUES (" + literals + ");\n";
    }
    exec(sql);
    RoundTrip out;
    const Result exported = run({"--export", "RCP", option, this->file(file)});
    EXPECT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    if (auto calc = convertedByCalc(path(file), path("calc-" + file), opening)) out.calc = std::move(*calc);

    exec("DELETE FROM RCP;");
    const Result imported = run({"--import", "RCP", this->file(file), "--yes"});
    EXPECT_EQ(imported.exitCode, 0) << imported.out.toStdString() << imported.err.toStdString();
    std::unique_ptr<data::Database> db = open();
    data::WorkArea& area = db->open("RCP");
    std::map<std::string, std::string> byName;
    for (area.goTop(); !area.atEnd(); area.skip(1)) byName[area.field("NAZWA").toText()] = area.field(field).toText();
    for (std::size_t i = 0; i < values.size(); ++i) out.stored.push_back(byName[nameOf(i)]);
    return out;
  }
  static std::string nameOf(std::size_t i) { return "Wiersz " + std::to_string(i + 1); }

  // The names of the activities the work area walks with that view, in its order.
  std::vector<std::string> namesInOrder(const data::View& view) const {
    std::unique_ptr<data::Database> db = open();
    data::WorkArea& area = db->open("RCP");
    area.setView(view);
    std::vector<std::string> names;
    for (long long row = 0; row < area.count(); ++row)
      names.push_back(activities()[static_cast<std::size_t>(area.recnoAt(row) - 1)].nazwa);
    return names;
  }
};

// Where two texts part, for a message that does not quote 20,000 characters.
std::string difference(const std::string& got, const std::string& expected) {
  std::size_t i = 0;
  while (i < got.size() && i < expected.size() && got[i] == expected[i]) ++i;
  return "length " + std::to_string(got.size()) + " instead of " + std::to_string(expected.size()) + ", from byte " +
         std::to_string(i) + ": \"" + got.substr(i, 40) + "\" instead of \"" + expected.substr(i, 40) + "\"";
}

// The first column of a CSV's rows after the header.
std::vector<std::string> firstColumn(const std::vector<CsvRow>& rows) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i < rows.size(); ++i) out.push_back(rows[i].empty() ? "?" : rows[i][0].text);
  return out;
}

struct FormatCase {
  const char* option;
  const char* extension;
  // How Calc shows our date cells again: DD.MM.YYYY (the cells' format) or,
  // read from CSV, YYYY-MM-DD as written.
  bool isoDates;
  // Whether a text cell stays a text (quoted by Calc): a CSV field has no
  // type, and "-5" read from it is a number.
  bool typed;
};
constexpr FormatCase kFormats[] = {
    {"--xlsx", "xlsx", false, true},
    {"--ods", "ods", false, true},
    {"--csv", "csv", true, false},
};

// In a CSV a text Calc would take for a formula or a value goes with an
// apostrophe in front, as one types it in a cell to keep it a text.
std::string csvShown(const std::string& text) {
  static const std::set<std::string> marked = {"=SUM(A1)", "+48 123 456", "-5"};
  return marked.count(text) ? "'" + text : text;
}

TEST_F(ExportCommand, EachFormatOpensInCalcWithEveryValueInItsColumn) {
  if (sofficeProgram().isEmpty())
    GTEST_SKIP() << "soffice (LibreOffice Calc) not installed: nothing converts the files back";
  insertActivities(*this, activities());
  insertBreaches(*this, breaches());
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.extension);
    const std::string rcp = std::string("rcp.") + f.extension, rnp = std::string("rnp.") + f.extension;
    const Result a = run({"--export", "RCP", f.option, file(rcp)});
    ASSERT_EQ(a.exitCode, 0) << a.err.toStdString();
    EXPECT_TRUE(a.out.contains("5 rek.")) << a.out.toStdString();
    ASSERT_EQ(run({"--export", "RNP", f.option, file(rnp)}).exitCode, 0);
    EXPECT_EQ(modeOf(path(rcp)), 0600u);

    const auto activitiesBack = convertedByCalc(path(rcp), path(std::string("calc-") + f.extension));
    ASSERT_TRUE(activitiesBack);
    ASSERT_EQ(activitiesBack->size(), 1 + activities().size());
    const CsvRow& header = activitiesBack->front();
    ASSERT_EQ(header.size(), 18u);
    EXPECT_EQ(header[0].text, "Nazwa czynności przetwarzania");
    EXPECT_EQ(header[4].text, "Kategorie osób, których dane są przetwarzane");
    EXPECT_EQ(header[12].text, "Ogólny opis techniczny i organizacyjny środków bezpieczeństwa");
    EXPECT_EQ(header[16].text, "Przekazanie do państwa trzeciego (komu, dokąd)");
    // Record-number order: the window's order when it opens.
    for (std::size_t r = 0; r < activities().size(); ++r) {
      const Activity& act = activities()[r];
      SCOPED_TRACE(act.nazwa);
      std::vector<std::string> expected =
          shownRow(act, [&](const std::string& iso) { return f.isoDates ? iso : displayed(iso); });
      if (!f.typed)
        for (std::string& e : expected) e = csvShown(e);
      const CsvRow& got = (*activitiesBack)[r + 1];
      ASSERT_EQ(got.size(), expected.size());
      for (std::size_t c = 0; c < expected.size(); ++c) {
        EXPECT_TRUE(got[c].text == expected[c])
            << "column " << header[c].text << ": " << difference(got[c].text, expected[c]);
        // Dates are date cells (Calc does not quote them), texts are texts.
        const bool isDate = c == 2 || c == 3;
        if (!expected[c].empty() && (f.typed || isDate)) {
          EXPECT_EQ(got[c].quoted, !isDate) << "column " << header[c].text;
        }
      }
    }

    const auto breachesBack = convertedByCalc(path(rnp), path(std::string("calc-rnp-") + f.extension));
    ASSERT_TRUE(breachesBack);
    ASSERT_EQ(breachesBack->size(), 1 + breaches().size());
    EXPECT_EQ(breachesBack->front()[2].text, "Obowiązek zgłoszenia organowi nadzorczemu");
    // The clock column the register shows after its four goes out as text:
    // these breaches have no handling, so no discovery time to count from.
    EXPECT_EQ(breachesBack->front()[4].text, "Zgłoszenie (termin 72 godz.)");
    for (std::size_t r = 0; r < breaches().size(); ++r) {
      const Breach& b = breaches()[r];
      const std::vector<std::string> expected = {b.data ? (f.isoDates ? *b.data : displayed(*b.data)) : "", b.rodzaj,
                                                 b.obNad ? "Tak" : "Nie", b.obOs ? "Tak" : "Nie",
                                                 b.obNad ? "brak czasu wykrycia" : ""};
      EXPECT_EQ(textsOf(*breachesBack)[r + 1], expected);
    }
  }
}

// The CSV itself, byte by byte where the format is strict: BOM, ';', CRLF
// after each record, RFC 4180 quoting only where needed, ISO dates.
TEST_F(ExportCommand, CsvIsUtf8WithBomSemicolonsAndCrlfQuotedAsRfc4180Says) {
  insertActivities(*this, {activities()[0], activities()[2]});
  ASSERT_EQ(run({"--export", "RCP", "--csv", file("a.csv")}).exitCode, 0);
  const std::string bytes = readFile(path("a.csv"));
  ASSERT_EQ(bytes.rfind("\xEF\xBB\xBFNazwa czynności przetwarzania;Cel przetwarzania;Data rozpoczęcia", 0), 0u);
  EXPECT_NE(
      bytes.find("\r\nKadry i płace;\"Wypłata; \"\"premia\"\"\nlinia druga\";2024-01-31;;'=SUM(A1);  dwie spacje  w "
                 "środku;\"Źródło: \"\"ŁÓDŹ\"\"; ąęśćżźńół\";;;;;;"),
      std::string::npos);
  EXPECT_NE(bytes.find("\r\nDąbek;;;;;;;;;;;;;;;;;\r\n"), std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  const std::vector<CsvRow> rows = readCsv(bytes);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[1][12].text == longDescription()) << difference(rows[1][12].text, longDescription());  // whole
}

struct OrderCase {
  const char* name;
  QStringList options;
  data::View view;
  std::vector<std::string> polish;  // what the window shows, written out
};

// The rows and order of --sort, --desc and --find are those the work area
// walks with the same view, in Polish order, for the export and the printout.
TEST_F(ExportCommand, SortDescAndFindGiveTheWorkAreasRowsInItsOrder) {
  insertActivities(*this, activities());
  // Thousands of words, each a piece of "lodz", find what "lodz" finds.
  QString pieces;
  for (int i = 0; i < 300; ++i) pieces += QStringLiteral("l o d z lo od dz lod odz lodz ");
  const OrderCase cases[] = {
      {"field name",
       {"--sort", "NAZWA"},
       {1, false, "", {}},
       {"Dąbek", "Dziedzic", "Kadry i płace", "Łęcka – rekrutacja", "Zieliński"}},
      {"field name in lower case, descending",
       {"--sort", "nazwa", "--desc"},
       {1, true, "", {}},
       {"Zieliński", "Łęcka – rekrutacja", "Kadry i płace", "Dziedzic", "Dąbek"}},
      {"header, any case",
       {"--sort", "data ROZPOCZĘCIA przetwarzania danych"},
       {2, false, "", {}},
       {"Dąbek", "Łęcka – rekrutacja", "Zieliński", "Dziedzic", "Kadry i płace"}},
      {"end date descending", {"--sort", "PRZE_DO", "--desc"}, {3, true, "", {}}, {}},
      {"search without diacritics",
       {"--find", "lodz"},
       {0, false, "lodz", {}},
       {"Kadry i płace", "Zieliński", "Dziedzic"}},
      {"search and sort",
       {"--find", "LÓDŹ", "--sort", "NAZWA", "--desc"},
       {1, true, "LÓDŹ", {}},
       {"Zieliński", "Kadry i płace", "Dziedzic"}},
      {"nothing found", {"--find", "xyz%_"}, {0, false, "xyz%_", {}}, {}},
      {"3000 words",
       {"--find", pieces},
       {0, false, pieces.toStdString(), {}},
       {"Kadry i płace", "Zieliński", "Dziedzic"}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> expected = namesInOrder(c.view);
    if (!c.polish.empty()) {
      EXPECT_EQ(expected, c.polish);
    }
    const Result r = run(QStringList{"--export", "RCP", "--csv", file("o.csv")} + c.options);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(firstColumn(readCsv(readFile(path("o.csv")))), expected);
  }
  // The printout takes the same rows in the same order.
  if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext not installed";
  const Result p = run({"--print", "RCP", "--pdf", file("o.pdf"), "--sort", "NAZWA", "--desc", "--find", "lodz"});
  ASSERT_EQ(p.exitCode, 0) << p.err.toStdString();
  QProcess text;
  text.start("pdftotext", {"-layout", file("o.pdf"), "-"});
  ASSERT_TRUE(text.waitForFinished(60000));
  const QString printed = QString::fromUtf8(text.readAllStandardOutput());
  const qsizetype z = printed.indexOf("Zieliński"), k = printed.indexOf("Kadry i płace"),
                  d = printed.indexOf("Dziedzic");
  EXPECT_TRUE(z >= 0 && z < k && k < d) << printed.toStdString();
  EXPECT_FALSE(printed.contains("Dąbek"));
  EXPECT_FALSE(printed.contains("Łęcka"));
  // Under the title, who the controller is, or that nobody filled it in yet.
  EXPECT_TRUE(printed.contains("Administrator danych: nie uzupełniono danych administratora")) << printed.toStdString();
}

struct RefusedCase {
  const char* name;
  QStringList args;
  const char* message;
};

TEST_F(ExportCommand, RefusesWhatCannotBeDoneWithAPolishMessageAndWritesNothing) {
  insertActivities(*this, {activities()[1]});
  const QString out = file("r.xlsx");
  const RefusedCase cases[] = {
      {"unknown field",
       {"--export", "RCP", "--xlsx", out, "--sort", "KOLOR"},
       "Można sortować według kolumn: NAZWA (Nazwa czynności przetwarzania), PRZE_OD (Data rozpoczęcia przetwarzania "
       "danych), PRZE_DO (Data zakończenia przetwarzania danych)."},
      {"a field the window cannot sort by", {"--export", "RCP", "--xlsx", out, "--sort", "CEL"}, "według „CEL”"},
      {"printout sorted by an unknown field",
       {"--print", "RCP", "--pdf", file("r.pdf"), "--sort", "KOLOR"},
       "Można sortować według kolumn: NAZWA"},
      {"desc without sort", {"--export", "RCP", "--xlsx", out, "--desc"}, "--desc wymaga opcji --sort"},
      {"no file", {"--export", "RCP"}, "wymaga jednej z opcji --xlsx, --ods albo --csv"},
      {"two files", {"--export", "RCP", "--xlsx", out, "--csv", file("r.csv")}, "tylko jeden plik"},
      {"format without export", {"--ods", file("r.ods")}, "--ods wymaga opcji --export"},
      {"sort without a register", {"--sort", "NAZWA"}, "tylko z --open, --print albo --export"},
      {"window sorted by an unknown field",
       {"--open", "RCP", "--sort", "KOLOR"},
       "Można sortować według kolumn: NAZWA"},
      {"export and print",
       {"--export", "RCP", "--xlsx", out, "--print", "RCP", "--pdf", file("r.pdf")},
       "nie można łączyć z --export"},
      {"unknown register", {"--export", "XYZ", "--csv", file("r.csv")}, "Nieznany rejestr „XYZ”"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = run(c.args);
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
  }
  for (const char* name : {"r.xlsx", "r.csv", "r.ods", "r.pdf"})
    EXPECT_FALSE(std::filesystem::exists(path(name))) << name;
}

// A value XLSX cannot hold is refused naming the record and the column, and
// pointing to ODS and CSV, which take it whole; the file that was there stays
// as it was and nothing else is left in the folder. A file that is replaced
// is the owner's only, whatever it was before.
TEST_F(ExportCommand, AFailedExportLeavesTheExistingFileAndNothingElse) {
  Activity tooLong = activities()[1];
  tooLong.nazwa = "Monitoring wizyjny";
  tooLong.opisT = std::string(40000, 'a') + "ł";
  insertActivities(*this, {activities()[2], tooLong});
  std::filesystem::create_directories(path("out"));
  const std::filesystem::path existing = path("out/rcp.xlsx");
  { std::ofstream(existing) << "poprzedni eksport"; }
  std::filesystem::permissions(existing, std::filesystem::perms(0644));
  const Result r = run({"--export", "RCP", "--xlsx", QString::fromStdString(existing.string())});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(
      r.err.contains("w rekordzie nr 2 („Monitoring wizyjny”) kolumna „Ogólny opis techniczny i organizacyjny "
                     "środków bezpieczeństwa” ma 40001 znaków"))
      << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("do pliku ODS albo CSV")) << r.err.toStdString();
  EXPECT_EQ(readFile(existing), "poprzedni eksport");
  EXPECT_EQ(modeOf(existing), 0644u);

  for (const char* format : {"--ods", "--csv"}) {
    const Result ok = run({"--export", "RCP", format, QString::fromStdString(existing.string())});
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_EQ(modeOf(existing), 0600u) << format;
  }
  EXPECT_TRUE(readCsv(readFile(existing))[2][12].text == tooLong.opisT);
  // A folder that does not exist: told, nothing made.
  const Result missing = run({"--export", "RCP", "--csv", file("brak/rcp.csv")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.err.contains("folder nie istnieje")) << missing.err.toStdString();
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(path("out"))) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"rcp.xlsx"});
}

// Texts a spreadsheet could take for a formula, a link or a value, in a
// column of texts: Calc opening each format as a user does (a CSV in the
// Polish locale, formulas evaluated) shows each as a text cell, in CSV with
// an apostrophe in front where it could be taken otherwise; rodo's import
// of each file stores them exactly as they were.
TEST_F(ExportCommand, TextsStayTextsInCalcAndComeBackExactlyThroughTheImport) {
  if (sofficeProgram().isEmpty()) GTEST_SKIP() << "soffice (LibreOffice Calc) not installed";
  struct Case {
    const char* text;
    bool markedInCsv;
  };
  const Case cases[] = {
      {"=1+1", true},         {"=HYPERLINK(\"http://x\";\"y\")", true},
      {"+48 123", true},      {"@SUMA(1)", true},
      {"-5", true},           {"-", true},
      {"'=1+1", true},        {"'cytat", false},
      {"0012", true},         {"12,5", true},
      {"600 123 456", true},  {"2024-01-01", true},
      {"1 maja 2024", true},  {"10%", true},
      {"12:30", true},        {"PRAWDA", true},
      {"fałsz", true},        {"12 zł", true},
      {"styczeń 2024", true}, {"Jan 2024", true},
      {"1e5", true},          {"Kowalska", false},
      {"Umowa 12", false},    {"ul. Długa 5, 00-950 Warszawa", false},
      {"http://x.pl", false},
  };
  std::vector<std::string> texts;
  for (const Case& c : cases) texts.push_back(c.text);
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.extension);
    const RoundTrip back =
        roundTrip(f.option, std::string("teksty.") + f.extension, "KAT_OSOB", texts, CsvOpening::AsAUserOpensIt);
    ASSERT_EQ(back.calc.size(), 1 + texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      SCOPED_TRACE(texts[i]);
      const CsvField& got = back.calc[i + 1][4];
      EXPECT_EQ(got.text, (!f.typed && cases[i].markedInCsv ? "'" : "") + texts[i]);
      EXPECT_TRUE(got.quoted) << "Calc holds a value, not a text";
    }
    EXPECT_EQ(back.stored, texts);
  }
}

// Every date the registers take, around the 29 February 1900 one
// spreadsheet counts and Calc does not: what Calc shows of each format and
// what rodo's import stores from it are the date exported.
TEST_F(ExportCommand, DatesBeforeMarch1900ShowAndComeBackAsTheyWere) {
  if (sofficeProgram().isEmpty()) GTEST_SKIP() << "soffice (LibreOffice Calc) not installed";
  const std::vector<std::string> dates = {"0001-01-01", "1899-12-30", "1899-12-31", "1900-01-01", "1900-02-27",
                                          "1900-02-28", "1900-03-01", "1900-03-02", "2024-02-29", "9999-12-31"};
  std::vector<std::string> shown;
  for (const std::string& d : dates) shown.push_back(displayed(d));
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.extension);
    const RoundTrip back = roundTrip(f.option, std::string("daty.") + f.extension, "PRZE_OD", dates);
    ASSERT_EQ(back.calc.size(), 1 + dates.size());
    for (std::size_t i = 0; i < dates.size(); ++i)
      EXPECT_EQ(back.calc[i + 1][2].text, f.isoDates ? dates[i] : shown[i]) << dates[i];
    EXPECT_EQ(back.stored, shown);
  }
}

}  // namespace
}  // namespace rodo::test
