// The printout written to real PDF files from real SQLite tables, read back
// with poppler's pdftotext and pdfinfo.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <numeric>
#include <optional>

#include "long_controller.h"
#include "painter_canvas.h"
#include "pdf_canvas.h"
#include "pdf_output.h"
#include "preview_dialog.h"
#include "rodo/data/database.h"
#include "rodo/print/parameters.h"
#include "rodo/print/print.h"
#include "rodo/runtime/functions.h"
#include "table_printer.h"

namespace rodo::print {
namespace {

std::optional<QString> run(const char* tool, QStringList args) {
  const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(tool));
  if (exe.isEmpty()) return std::nullopt;
  QProcess p;
  p.start(exe, args);
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

struct PdfInfo {
  int pages = 0;
  double width = 0, height = 0;  // points
};

class PdfTest : public testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty() || QStandardPaths::findExecutable("pdfinfo").isEmpty())
      GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are needed to read the printouts";
    ASSERT_TRUE(dir_.isValid());
    db_ = data::Database::openSqlite(path("rodo.sqlite"));
    db_->announceFunctions([](const std::string&) {});
    install();
    setToday(Date::fromYmd(2025, 1, 15));
  }
  void TearDown() override {
    setToday(std::nullopt);
    uninstall();
    if (db_) db_->withdrawFunctions();
  }

  std::string path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)).toStdString(); }

  data::WorkArea& table(const char* name) { return db_->open(name); }

  void add(data::WorkArea& area, std::initializer_list<std::pair<const char*, Value>> fields) {
    const long long record = area.append();
    ASSERT_TRUE(db_->tryLock(area.table(), record));
    for (const auto& [name, value] : fields) area.setField(name, value);
    db_->unlock(area.table(), record);
  }

  static Column column(const char* field, int width, const char* header, char type = 'C', bool logical = false) {
    return {header, width, type, logical, call("BLOKPOLA", field, std::string(1, type))};
  }

  PrintJob job(data::WorkArea& area, std::vector<Column> columns, Value parameters = {}) {
    return {"Rejestr naruszeń przetwarzania danych osobowych", std::move(columns), &area, std::move(parameters)};
  }

  static Value parameters() { return evaluate("ParametryWydruku()").send("new"); }

  // Prints and answers the text of the PDF (in drawing order).
  QString printed(const PrintJob& j, const char* name = "out.pdf") {
    std::string error;
    EXPECT_TRUE(printPdf(j, path(name), &error)) << error;
    return run("pdftotext", {"-raw", QString::fromStdString(path(name)), "-"}).value_or(QString());
  }

  PdfInfo info(const char* name = "out.pdf") {
    PdfInfo i;
    const QString text = run("pdfinfo", {QString::fromStdString(path(name))}).value_or(QString());
    const auto pages = QRegularExpression(R"(Pages:\s+(\d+))").match(text);
    const auto size = QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+))").match(text);
    if (pages.hasMatch()) i.pages = pages.captured(1).toInt();
    if (size.hasMatch()) {
      i.width = size.captured(1).toDouble();
      i.height = size.captured(2).toDouble();
    }
    return i;
  }

  void fillBreaches(data::WorkArea& area, int rows) {
    data::Database::Transaction t(*db_);
    for (int i = 1; i <= rows; ++i)
      add(area, {{"DATA", Date::fromYmd(2024, 1 + i % 12, 1 + i % 28)},
                 {"RODZAJ", "Naruszenie nr " + std::to_string(i)},
                 {"OB_NAD", i % 2 == 0},
                 {"OPIS", "Opis " + std::to_string(i)}});
    t.commit();
  }

  // Activities of which every tenth has a purpose of some 3,000 characters,
  // longer than a page, so that rows go on over pages.
  void fillActivities(data::WorkArea& rcp, int rows) {
    QString purpose;
    while (purpose.size() < 3000)
      purpose += QStringLiteral("Prowadzenie ksiąg rachunkowych i rozliczeń z urzędem skarbowym. ");
    data::Database::Transaction t(*db_);
    for (int i = 1; i <= rows; ++i)
      add(rcp, {{"NAZWA", "Czynność nr " + std::to_string(i)},
                {"CEL", i % 10 == 0 ? purpose.toStdString() : "Cel czynności nr " + std::to_string(i)},
                {"KAT_DANYCH", "Imię, nazwisko, adres zamieszkania, numer rachunku bankowego"},
                {"PRZE_OD", Date::fromYmd(2024, 1 + i % 12, 1 + i % 28)}});
    t.commit();
  }

  // Sixty of those activities, printed whole to "whole.pdf".
  PrintJob wholeActivities() {
    data::WorkArea& rcp = table("RCP");
    fillActivities(rcp, 60);
    PrintJob j = job(rcp, activityColumns(), activityParameters());
    printed(j, "whole.pdf");
    return j;
  }

  // A page of the preview drawn as its view draws it, on a PDF file.
  static void renderToPdf(PreviewDialog& dialog, int page, const PrintJob& j, const std::string& file) {
    QPdfWriter pdf(QString::fromStdString(file));
    pdf.setPageLayout(pageLayout(settingsFrom(j.parameters)));
    pdf.setResolution(300);
    dialog.renderPage(page, pdf);
  }

  // The fourteen columns of the register of processing activities.
  std::vector<Column> activityColumns() {
    return {column("NAZWA", 25, "Nazwa czynności\rprzetwarzania"),
            column("CEL", 25, "Cel\rprzetwarzania"),
            column("PRZE_OD", 10, "Data rozpoczęcia\rprzetwarzania danych", 'D'),
            column("PRZE_DO", 10, "Data zakończenia\rprzetwarzania danych", 'D'),
            column("KAT_OSOB", 25, "Kategorie osób,\rktórych dane są przetwarzane"),
            column("KAT_DANYCH", 25, "Kategorie\rdanych"),
            column("ZRODLO", 25, "Źródło\rdanych"),
            column("P_USUN", 25, "Planowany termin\rusunięcia danych"),
            column("WSP_ADM", 25, "Współadministrator"),
            column("POD_PRZ", 25, "Podmiot przetwarzający"),
            column("KAT_ODB", 25, "Kategorie odbiorców\r(innych niż podmiot przetwarzający)"),
            column("SYSTEM", 20, "Nazwa systemu\rprzetwarzania danych"),
            column("OPIS_T", 20, "Ogólny opis\rtechniczny i organizacyjny\rśrodków bezpieczeństwa"),
            column("DPIA", 20, "Ocena skutków\rdla ochrony danych")};
  }
  static Value activityParameters() {
    return parameters().send("OrientacjaPozioma").send("WysokoscCzcionki", 35).send("WartosciWWieluLiniach");
  }

  std::vector<Column> breachColumns() {
    return {column("DATA", 10, "Data\rnaruszenia", 'D'), column("RODZAJ", 25, "Rodzaj\rnaruszenia"),
            column("OB_NAD", 10, "Obowiązek\rzgłoszenia", 'L', true), column("OPIS", 25, "Opis")};
  }

  QTemporaryDir dir_;
  std::unique_ptr<data::Database> db_;
};

TEST_F(PdfTest, SmallTableShowsTitleDateHeadersValuesAndPageNumber) {
  data::WorkArea& rnp = table("RNP");
  add(rnp, {{"DATA", Date::fromYmd(2024, 3, 5)}, {"RODZAJ", "Zażółć gęślą jaźń"}, {"OB_NAD", true}, {"OPIS", "Łódź"}});
  add(rnp, {{"DATA", Date::empty()}, {"RODZAJ", "Drugie"}, {"OB_NAD", false}, {"OPIS", ""}});
  const QString text = printed(job(rnp, breachColumns()));
  for (const char* expected :
       {"Rejestr naruszeń przetwarzania danych osobowych", "15.01.2025", "Data", "naruszenia", "Obowiązek",
        "zgłoszenia", "05.03.2024", "Zażółć gęślą jaźń", "Łódź", "Tak", "Nie", "Strona 1 z 1"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
  EXPECT_EQ(info().pages, 1);
}

TEST_F(PdfTest, PageCountGrowsWithRowsAndEveryPageIsNumbered) {
  data::WorkArea& rnp = table("RNP");
  fillBreaches(rnp, 5);
  printed(job(rnp, breachColumns()), "few.pdf");
  fillBreaches(rnp, 395);
  const QString text = printed(job(rnp, breachColumns()), "many.pdf");
  const int few = info("few.pdf").pages, many = info("many.pdf").pages;
  EXPECT_EQ(few, 1);
  EXPECT_GT(many, 3);
  for (int page = 1; page <= many; ++page)
    EXPECT_TRUE(text.contains(QStringLiteral("Strona %1 z %2").arg(page).arg(many))) << page;
  // The title and the headers are on every page.
  EXPECT_EQ(text.count(QStringLiteral("Rejestr naruszeń przetwarzania danych osobowych")), many);
  EXPECT_EQ(text.count(QStringLiteral("zgłoszenia")), many);
  EXPECT_TRUE(text.contains(QStringLiteral("Naruszenie nr 395")));
}

TEST_F(PdfTest, OrientationFollowsTheParameters) {
  data::WorkArea& rnp = table("RNP");
  fillBreaches(rnp, 3);
  struct Case {
    const char* name;
    Value parameters;
    bool landscape;
  } cases[] = {
      {"no parameters", Value(), false},
      {"default parameters", parameters(), false},
      {"OrientacjaPozioma", parameters().send("OrientacjaPozioma"), true},
  };
  for (const Case& c : cases) {
    printed(job(rnp, breachColumns(), c.parameters));
    const PdfInfo i = info();
    EXPECT_NEAR(std::max(i.width, i.height), 841.9, 1) << c.name;  // A4
    EXPECT_EQ(i.width > i.height, c.landscape) << c.name;
  }
}

TEST_F(PdfTest, LargerFontHeightTakesMorePages) {
  data::WorkArea& rnp = table("RNP");
  fillBreaches(rnp, 200);
  printed(job(rnp, breachColumns(), parameters().send("WysokoscCzcionki", 30)), "small.pdf");
  printed(job(rnp, breachColumns(), parameters().send("WysokoscCzcionki", 60)), "large.pdf");
  EXPECT_GT(info("large.pdf").pages, info("small.pdf").pages);
}

TEST_F(PdfTest, LongValuesAreWrappedWhenAskedAndCutOtherwise) {
  data::WorkArea& rcp = table("RCP");
  add(rcp, {{"NAZWA", "Ewidencja"},
            {"CEL", "Rozliczanie wynagrodzeń pracowników oraz składek na ubezpieczenia społeczne ostatniewyrazy"}});
  const std::vector<Column> columns{column("NAZWA", 25, "Nazwa"), column("CEL", 10, "Cel")};
  const QString cut = printed(job(rcp, columns), "cut.pdf");
  EXPECT_TRUE(cut.contains(QChar(0x2026))) << cut.toStdString();
  EXPECT_FALSE(cut.contains(QStringLiteral("ostatniewyrazy")));
  const QString wrapped = printed(job(rcp, columns, parameters().send("WartosciWWieluLiniach")), "wrapped.pdf");
  EXPECT_TRUE(wrapped.contains(QStringLiteral("ostatniewyrazy"))) << wrapped.toStdString();
  EXPECT_TRUE(wrapped.contains(QStringLiteral("społeczne")));
}

// Every line of the text, as pdftotext reads the drawing order.
QStringList linesOf(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

TEST_F(PdfTest, FourteenColumnsInLandscapeKeepEveryHeaderWordWhole) {
  data::WorkArea& rcp = table("RCP");  // no rows: only the headers have these words
  const std::vector<Column> columns = activityColumns();
  const QStringList lines = linesOf(printed(job(rcp, columns, activityParameters())));
  ASSERT_FALSE(lines.isEmpty());
  for (const Column& c : columns)
    for (const QString& word :
         QString::fromStdString(c.header).replace(QLatin1Char('\r'), QLatin1Char(' ')).split(QLatin1Char(' '))) {
      const bool whole = std::any_of(lines.begin(), lines.end(),
                                     [&](const QString& line) { return line.split(QLatin1Char(' ')).contains(word); });
      EXPECT_TRUE(whole) << word.toStdString() << " is broken in the header";
    }
  EXPECT_TRUE(info().width > info().height);
}

TEST_F(PdfTest, LongValuesOfTheFourteenColumnsWrapBetweenWords) {
  data::WorkArea& rcp = table("RCP");
  const std::string purpose =
      "Rozliczanie wynagrodzeń pracowników oraz składek na ubezpieczenia społeczne i zdrowotne w systemie "
      "płacowym biura rachunkowego";
  add(rcp, {{"NAZWA", "Kadry i płace"}, {"CEL", purpose}});
  const QStringList lines = linesOf(printed(job(rcp, activityColumns(), activityParameters())));
  // Each word of the purpose is printed whole, on one of several lines.
  const QStringList words = QString::fromStdString(purpose).split(QLatin1Char(' '));
  QStringList found;
  for (const QString& line : lines)
    for (const QString& w : line.split(QLatin1Char(' ')))
      if (words.contains(w)) found << w;
  for (const QString& w : words) EXPECT_TRUE(found.contains(w)) << w.toStdString();
  EXPECT_FALSE(lines.contains(QString::fromStdString(purpose)));  // wrapped, not on one line
}

// A text of `count` words that each end in their number, so that each can be
// found in the printout and told from the others: "przychodu0007" (Polish
// words of 9 to 13 characters, which fit the narrowest column) or, given
// `letters`, "bbbbbb0007".
QString numberedText(int count, int letters = 0, char letter = 'b') {
  const QStringList stems =
      QStringLiteral("przychodu ewidencja zażółć rozliczeń gęślą składek").split(QLatin1Char(' '));
  QStringList words;
  for (int i = 1; i <= count; ++i)
    words << (letters > 0 ? QString(letters - 4, QLatin1Char(letter)) : stems[i % stems.size()]) +
                 QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
  return words.join(QLatin1Char(' '));
}

// The numbered words of a text, in their order.
QStringList numberedWordsIn(const QString& text) {
  static const QRegularExpression word(QStringLiteral(R"((?<![\p{L}\d])\p{L}+\d{4}(?![\p{L}\d]))"));
  QStringList found;
  for (auto it = word.globalMatch(text); it.hasNext();) found << it.next().captured();
  return found;
}

// The first place where two lists of words part, for the failure message.
std::string firstDifference(const QStringList& printed, const QStringList& expected) {
  for (qsizetype i = 0; i < std::max(printed.size(), expected.size()); ++i)
    if (i >= printed.size() || i >= expected.size() || printed[i] != expected[i])
      return "word " + std::to_string(i) + ": printed " +
             (i < printed.size() ? printed[i].toStdString() : std::string("nothing")) + ", expected " +
             (i < expected.size() ? expected[i].toStdString() : std::string("nothing"));
  return "none";
}

// A cell longer than what is left of a page, or than a whole page, goes on
// over the next pages, the other cells of its row empty there: every word of
// every record is printed once and in order, each page has the title, the
// headers and "Strona N z M", and the rows after a long one follow it. Through
// the direct PDF writer and through QPainter on a printer that writes a PDF
// (the way of the preview and of real printers).
TEST_F(PdfTest, ACellLongerThanAPageGoesOnOverTheNextPagesWhole) {
  data::WorkArea& rcp = table("RCP");
  struct Long {
    const char* name;
    QString purpose;
    int leastPages;  // that its words are spread over
    QString categories = {};
  } const longs[] = {
      {"Długi opis", numberedText(420), 2},             // over 5,000 characters of Polish words
      {"Pięćset słów", numberedText(500, 10, 'b'), 4},  // 500 words of 10 characters
      // A row longer than two pages, with a second long cell that goes on
      // beside the first.
      {"Dwie strony", numberedText(130, 10, 'c'), 3, numberedText(150, 10, 'd')},
  };
  ASSERT_GT(longs[0].purpose.size(), 5000);
  QStringList names{QStringLiteral("Czynność przed")};
  add(rcp, {{"NAZWA", names.back().toStdString()}, {"CEL", "Krótki cel"}});
  for (const Long& l : longs) {
    names << QString::fromUtf8(l.name);
    add(rcp, {{"NAZWA", l.name},
              {"CEL", l.purpose.toStdString()},
              {"PRZE_OD", Date::fromYmd(2024, 3, 5)},
              {"KAT_DANYCH", l.categories.toStdString()}});
    names << QStringLiteral("Czynność po %1").arg(names.size());
    add(rcp, {{"NAZWA", names.back().toStdString()}, {"CEL", "Krótki cel"}});
  }
  for (int i = 1; i <= 30; ++i) {
    names << QStringLiteral("Końcowa %1").arg(i, 2, 10, QLatin1Char('0'));
    add(rcp, {{"NAZWA", names.back().toStdString()}, {"CEL", "Krótki cel"}});
  }
  QStringList expected;
  const QString categoryWord = QStringLiteral("dddddd");  // the words of the second long cell
  for (const Long& l : longs) expected += numberedWordsIn(l.purpose);
  const QStringList categories = numberedWordsIn(longs[2].categories);
  const PrintJob j = job(rcp, activityColumns(), activityParameters());

  for (const bool direct : {true, false}) {
    SCOPED_TRACE(direct ? "direct PDF writer" : "QPainter on a printer");
    const char* name = direct ? "direct.pdf" : "painter.pdf";
    if (direct) {
      std::string error;
      ASSERT_TRUE(printPdf(j, path(name), &error)) << error;
    } else {
      QPrinter printer(QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(path(name)));
      printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                        QPageLayout::Millimeter));
      PainterCanvas canvas(printer);
      ASSERT_TRUE(TablePrinter(j, settingsFrom(j.parameters)).print(canvas));
    }
    const QString text = run("pdftotext", {"-raw", QString::fromStdString(path(name)), "-"}).value_or(QString());
    QStringList words = numberedWordsIn(text);
    const QStringList otherCell = words.filter(QRegularExpression(QStringLiteral("^") + categoryWord));
    words.removeIf([&](const QString& w) { return w.startsWith(categoryWord); });
    EXPECT_TRUE(words == expected) << words.size() << " of " << expected.size()
                                   << " words printed; first difference at " << firstDifference(words, expected);
    EXPECT_TRUE(otherCell == categories) << firstDifference(otherCell, categories);
    EXPECT_FALSE(text.contains(QChar(0x2026))) << "a value was cut";

    // Each row's name once, in the register's order, at the start of a line
    // (pdftotext joins the texts of one baseline).
    qsizetype at = -1;
    for (const QString& n : names) {
      const QRegularExpression line(QStringLiteral("(?m)^") + QRegularExpression::escape(n) +
                                    QStringLiteral("(?= |$)"));
      EXPECT_EQ(text.count(line), 1) << n.toStdString();
      const qsizetype next = text.indexOf(line);
      EXPECT_GT(next, at) << n.toStdString() << " out of order";
      at = next;
    }

    // pdftotext ends every page with a form feed.
    const int pages = info(name).pages;
    QStringList pageTexts = text.split(QLatin1Char('\f'));
    while (!pageTexts.isEmpty() && pageTexts.back().trimmed().isEmpty()) pageTexts.removeLast();
    ASSERT_EQ(pageTexts.size(), pages);
    for (int p = 0; p < pages; ++p) {
      const QString& page = pageTexts[p];
      EXPECT_TRUE(page.contains(QStringLiteral("Strona %1 z %2").arg(p + 1).arg(pages))) << "page " << p + 1;
      EXPECT_TRUE(page.contains(QStringLiteral("Rejestr naruszeń przetwarzania danych osobowych"))) << p + 1;
      EXPECT_TRUE(page.contains(QStringLiteral("Współadministrator"))) << "no headers on page " << p + 1;
    }
    for (const Long& l : longs) {
      const QStringList own = numberedWordsIn(l.purpose);
      int spread = 0;
      for (const QString& page : pageTexts)
        if (std::any_of(own.begin(), own.end(), [&](const QString& w) { return page.contains(w); })) ++spread;
      EXPECT_GE(spread, l.leastPages) << l.name;
    }
  }
}

TEST_F(PdfTest, FontsAreEmbeddedAsSubsetsThatMapBackToTheText) {
  if (QStandardPaths::findExecutable("pdffonts").isEmpty()) GTEST_SKIP() << "pdffonts (poppler-utils) is needed";
  data::WorkArea& rnp = table("RNP");
  add(rnp, {{"DATA", Date::fromYmd(2024, 3, 5)}, {"RODZAJ", "Zażółć gęślą jaźń"}, {"OPIS", "ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż"}});
  const QString text = printed(job(rnp, breachColumns()));
  EXPECT_TRUE(text.contains(QStringLiteral("ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż"))) << text.toStdString();
  const QStringList fonts = linesOf(run("pdffonts", {QString::fromStdString(path("out.pdf"))}).value_or(QString()));
  ASSERT_GT(fonts.size(), 2) << "no fonts listed";
  for (const QString& font : fonts.mid(2)) {
    // name, type, encoding, then "yes yes yes" for embedded, subset, Unicode map
    EXPECT_TRUE(font.contains(QRegularExpression(R"(yes\s+yes\s+yes)"))) << font.toStdString();
    EXPECT_TRUE(font.contains(QRegularExpression(R"(^[A-Z]{6}\+)"))) << font.toStdString();
  }
  EXPECT_LT(QFileInfo(QString::fromStdString(path("out.pdf"))).size(), 200 * 1024);  // subsets, not whole fonts
}

// Fonts whose outlines are not TrueType (CFF-flavoured OpenType, here from
// Debian's fonts-freefont-otf) are embedded by the direct writer as well,
// as subsets with their Unicode map, instead of the printout going to Qt.
TEST_F(PdfTest, FontsOfEitherOutlineFlavourAreEmbeddedByTheDirectWriter) {
  if (QStandardPaths::findExecutable("pdffonts").isEmpty()) GTEST_SKIP() << "pdffonts (poppler-utils) is needed";
  const struct {
    const char* file;
    const char* outlines;  // the font table that holds them
    const char* type;      // as pdffonts names the embedded font
  } cases[] = {
      {":/rodo/print/DejaVuSans.ttf", "glyf", "CID TrueType"},
      {"/usr/share/fonts/opentype/freefont/FreeSans.otf", "CFF ", "CID Type 0C (OT)"},
      {"/usr/share/fonts/opentype/freefont/FreeSerifBold.otf", "CFF ", "CID Type 0C (OT)"},
  };
  const QString line = QStringLiteral("Zażółć gęślą jaźń – ĄĆĘŁŃÓŚŹŻ (1/2) \\ „cytat”");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(c.file));
    ASSERT_GE(id, 0) << "font file missing (scripts/common.sh installs it)";
    QFont qfont(QFontDatabase::applicationFontFamilies(id).first());
    qfont.setBold(QString::fromUtf8(c.file).contains(QStringLiteral("Bold")));
    qfont.setKerning(false);
    GlyphFont font(qfont, 12);
    ASSERT_FALSE(font.rawFont().fontTable(c.outlines).isEmpty()) << "not the font meant";
    std::vector<quint32> glyphs;
    ASSERT_TRUE(font.glyphIndexes(line, glyphs));

    const std::string file = path("flavour.pdf");
    QFile out(QString::fromStdString(file));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    PdfCanvas canvas(out,
                     QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                 QPageLayout::Millimeter),
                     QStringLiteral("Rejestr"), QStringLiteral("test"));
    canvas.text(font, QPointF(20, 40), line);
    canvas.newPage();
    canvas.text(font, QPointF(20, 40), QStringLiteral("Strona 2 z 2"));
    canvas.finish();
    out.close();
    EXPECT_FALSE(canvas.lacksGlyphs());

    const QString text = run("pdftotext", {"-raw", QString::fromStdString(file), "-"}).value_or(QString());
    EXPECT_TRUE(text.contains(line)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Strona 2 z 2"))) << text.toStdString();
    const QStringList fonts = linesOf(run("pdffonts", {QString::fromStdString(file)}).value_or(QString()));
    ASSERT_EQ(fonts.size(), 3) << "one font listed";
    EXPECT_TRUE(fonts[2].contains(QRegularExpression(R"(^[A-Z]{6}\+\S+\s+)" +
                                                     QRegularExpression::escape(QString::fromUtf8(c.type)) +
                                                     R"(\s+Identity-H\s+yes\s+yes\s+yes)")))
        << fonts[2].toStdString();
    EXPECT_LT(QFileInfo(QString::fromStdString(file)).size(), 60 * 1024);  // a subset, not the whole font
  }
}

TEST_F(PdfTest, CharactersTheBuiltInFontsLackArePrintedThroughQt) {
  data::WorkArea& rnp = table("RNP");
  struct Case {
    const char* name;
    const char* kind;
    const char* producer;
  } cases[] = {
      {"Latin and Polish", "Zażółć gęślą jaźń – „cytat” № 5", "Rejestry RODO"},
      {"a character outside the fonts", "Naruszenie 中", "Qt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    add(rnp, {{"RODZAJ", c.kind}});
    printed(job(rnp, breachColumns()));
    const QString producer = run("pdfinfo", {QString::fromStdString(path("out.pdf"))}).value_or(QString());
    EXPECT_TRUE(producer.contains(QRegularExpression(QStringLiteral("Producer:\\s+") + QString::fromUtf8(c.producer))))
        << producer.toStdString();
  }
}

TEST_F(PdfTest, RowsReadAgainPrintAsRowsKeptFromMeasuring) {
  data::WorkArea& rcp = table("RCP");
  data::Database::Transaction t(*db_);
  for (int i = 1; i <= 60; ++i) {
    const std::string purpose =
        i == 30 ? numberedText(300).toStdString()  // over several pages
                : std::string(static_cast<std::size_t>(i % 7) * 12, 'x') + " cel nr " + std::to_string(i);
    add(rcp, {{"NAZWA", "Czynność " + std::to_string(i)},
              {"CEL", purpose},
              {"PRZE_OD", Date::fromYmd(2024, 1 + i % 12, 1 + i % 28)}});
  }
  t.commit();
  const PrintJob j = job(rcp, activityColumns(), activityParameters());
  // Every row kept, none kept, and some: the same pages.
  std::vector<QString> texts;
  for (const qsizetype kept : {kKeptCharacters, qsizetype{0}, qsizetype{900}}) {
    const std::string file = path(("kept-" + std::to_string(kept) + ".pdf").c_str());
    QFile out(QString::fromStdString(file));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    PdfCanvas canvas(out,
                     QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                 QPageLayout::Millimeter),
                     QStringLiteral("Rejestr"), QStringLiteral("test"));
    ASSERT_TRUE(TablePrinter(j, settingsFrom(j.parameters), kept).print(canvas));
    out.close();
    texts.push_back(run("pdftotext", {"-raw", QString::fromStdString(file), "-"}).value_or(QString()));
  }
  EXPECT_TRUE(texts[0].contains(QStringLiteral("Czynność 60")));
  EXPECT_EQ(numberedWordsIn(texts[0]).size(), 300);
  EXPECT_EQ(texts[1], texts[0]);
  EXPECT_EQ(texts[2], texts[0]);
}

TEST_F(PdfTest, RowsFollowTheAreasOrderAndTheAreaIsRestoredAfterwards) {
  data::WorkArea& rcp = table("RCP");
  for (const char* name : {"Ccc kadry", "Aaa monitoring", "Bbb newsletter"}) add(rcp, {{"NAZWA", name}});
  rcp.setOrder(1);  // by NAZWA
  rcp.goTop();
  rcp.skip(1);
  const long long highlighted = rcp.recno();
  const PrintJob names = job(rcp, {column("NAZWA", 25, "Nazwa")});
  data::WorkArea& other = table("RUP");  // now the current work area
  const int otherNumber = other.number();

  const QString text = printed(names);
  const qsizetype a = text.indexOf("Aaa"), b = text.indexOf("Bbb"), c = text.indexOf("Ccc");
  ASSERT_GE(a, 0);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_EQ(rcp.recno(), highlighted);
  EXPECT_EQ(db_->currentNumber(), otherNumber);
}

// The words of the first page of a PDF with their boxes, in points from the
// top of the page (pdftotext -bbox).
struct PlacedWord {
  QString text;
  double top = 0, bottom = 0;
};
std::vector<PlacedWord> placedWords(const std::string& file) {
  const QString html =
      run("pdftotext", {"-bbox", "-f", "1", "-l", "1", QString::fromStdString(file), "-"}).value_or(QString());
  static const QRegularExpression word(
      QStringLiteral(R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>)re"));
  std::vector<PlacedWord> words;
  for (auto it = word.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    words.push_back({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
  }
  return words;
}

// A controller whose name, address and contact take more than a line of
// any page: the register's printouts, upright and across, and a record's
// card print every word of it under the title, nothing cut, and start their
// table or fields below its last line.
TEST_F(PdfTest, TheControllersIdentityIsPrintedWholeOnAsManyLinesAsItNeeds) {
  const std::vector<std::string> heading = data::controllerHeading(test::longController());
  data::WorkArea& rnp = table("RNP");
  add(rnp, {{"DATA", Date::fromYmd(2024, 3, 5)}, {"RODZAJ", "Utrata laptopa"}, {"OB_NAD", true}});
  const auto tableOf = [&](Value parameters) {
    PrintJob j = job(rnp, breachColumns(), std::move(parameters));
    j.heading = heading;
    return j;
  };
  const PrintJob upright = tableOf(parameters()), across = tableOf(parameters().send("OrientacjaPozioma"));
  const RecordJob card{"Karta naruszenia ochrony danych osobowych nr 1", heading, {{"Data naruszenia", "05.03.2024"}}};
  struct Case {
    const char* name;
    std::function<bool(const std::string&, std::string*)> print;
  };
  const Case cases[] = {
      {"upright.pdf", [&](const std::string& f, std::string* e) { return printPdf(upright, f, e); }},
      {"across.pdf", [&](const std::string& f, std::string* e) { return printPdf(across, f, e); }},
      {"card.pdf", [&](const std::string& f, std::string* e) { return printRecordPdf(card, f, e); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string error;
    ASSERT_TRUE(k.print(path(k.name), &error)) << error;
    const QString text =
        run("pdftotext", {"-raw", QString::fromStdString(path(k.name)), "-"}).value_or(QString()).simplified();
    EXPECT_TRUE(text.contains(test::headingText(test::longController()))) << text.toStdString();
    EXPECT_FALSE(text.contains(QChar(0x2026))) << text.toStdString();
    // The last words of the heading's lines end above the first header
    // word (the card's first label).
    double headingBottom = 0, bodyTop = 1e9;
    for (const PlacedWord& w : placedWords(path(k.name))) {
      if (w.text == QStringLiteral("012345675") || w.text == QStringLiteral("iod@kowalski-wspolnicy.pl"))
        headingBottom = std::max(headingBottom, w.bottom);
      if (w.text == QStringLiteral("Data")) bodyTop = std::min(bodyTop, w.top);
    }
    EXPECT_GT(headingBottom, 0);
    EXPECT_LT(headingBottom, bodyTop);
  }
}

TEST_F(PdfTest, EmptyTablePrintsOnePageThatSaysSo) {
  data::WorkArea& rnp = table("RNP");
  const QString text = printed(job(rnp, breachColumns()));
  EXPECT_TRUE(text.contains(QStringLiteral("Brak pozycji do wydruku")));
  EXPECT_TRUE(text.contains(QStringLiteral("Strona 1 z 1")));
  EXPECT_EQ(info().pages, 1);
}

TEST_F(PdfTest, PathsThatCannotBeWrittenFailWithAPolishReason) {
  data::WorkArea& rnp = table("RNP");
  fillBreaches(rnp, 2);
  const struct {
    std::string file;
    const char* reason;
  } cases[] = {
      {path("brak/folderu/wydruk.pdf"), "nie istnieje"},
      {dir_.path().toStdString(), "folder"},
      {"", "Nie podano"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(printPdf(job(rnp, breachColumns()), c.file, &error)) << c.file;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST_F(PdfTest, AFailedPrintLeavesAnExistingFileAsItWas) {
  data::WorkArea& rnp = table("RNP");
  fillBreaches(rnp, 3);
  {
    QFile old(QString::fromStdString(path("out.pdf")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("poprzedni wydruk");
  }
  Column broken{"Zepsuta", 10, 'C', false, makeBlock([](Args) -> Value { throw Error("pole nie do odczytania"); })};
  std::string error;
  EXPECT_FALSE(printPdf(job(rnp, {column("RODZAJ", 25, "Rodzaj"), broken}), path("out.pdf"), &error));
  EXPECT_NE(error.find("pole nie do odczytania"), std::string::npos) << error;
  QFile kept(QString::fromStdString(path("out.pdf")));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("poprzedni wydruk"));
}

// A file that a printout replaces, readable by others.
void makeReadableByOthers(const std::string& file) {
  QFile old(QString::fromStdString(file));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  ASSERT_TRUE(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                                 QFileDevice::ReadGroup));
}

// Runs `open`, which shows a modal dialog, and `inDialog` in that dialog
// (of type D) once it is up; `inDialog` closes it.
template <class D>
void inModal(const std::function<void()>& open, const std::function<void(D*)>& inDialog) {
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll.stop();
    inDialog(dialog);
  });
  poll.start();
  open();
}

// What the preview's "Zapisz PDF…" (and its printer dialog's "print to
// file") does once a name is chosen: the open preview writes the file.
bool saveFromPreview(const PrintJob& printJob, const std::string& file) {
  bool saved = false;
  inModal<PreviewDialog>([&] { preview(printJob, nullptr); },
                         [&](PreviewDialog* dialog) {
                           std::string error;
                           saved = dialog->finishCounting() && dialog->savePdf(file, 1, dialog->pageCount(), &error);
                           EXPECT_TRUE(error.empty()) << error;
                           dialog->reject();
                         });
  return saved;
}

// The record preview (Qt's print preview) printing to a PDF file, as its
// printer dialog's "print to file" asks it to.
bool saveFromRecordPreview(const RecordJob& card, const std::string& file) {
  bool painted = false;
  inModal<QPrintPreviewDialog>([&] { previewRecord(card, nullptr); },
                               [&](QPrintPreviewDialog* dialog) {
                                 QPrinter target(QPrinter::HighResolution);
                                 target.setOutputFormat(QPrinter::PdfFormat);
                                 target.setOutputFileName(QString::fromStdString(file));
                                 emit dialog->paintRequested(&target);
                                 painted = true;
                                 dialog->reject();
                               });
  return painted;
}

// A printout holds personal data: owner-only whatever the umask, also where
// it replaces a file that others could read or a link; written by --print,
// or saved from the preview (its PDF button, its printer dialog's "print to
// file"), or from a record's preview.
TEST_F(PdfTest, APrintoutIsReadableByItsOwnerOnly) {
  data::WorkArea& rnp = table("RNP");
  fillBreaches(rnp, 2);
  const struct {
    const char* name;
    std::function<bool(const std::string&)> write;
  } ways[] = {
      {"print", [&](const std::string& file) { return printPdf(job(rnp, breachColumns()), file, nullptr); }},
      {"preview", [&](const std::string& file) { return saveFromPreview(job(rnp, breachColumns()), file); }},
      {"record", [&](const std::string& file) {
         return saveFromRecordPreview({"Karta naruszenia nr 1", {}, {{"Data naruszenia", "05.03.2024"}}}, file);
       }},
  };
  const mode_t before = ::umask(022);
  // A new file, one others could read, and a link in its place: the link is
  // replaced, the file it points to left as it was.
  for (const auto& way : ways)
    for (const char* kind : {"new", "old", "link"}) {
      const std::string file = path((std::string(way.name) + "-" + kind + ".pdf").c_str());
      const std::string pointed = file + ".txt";
      SCOPED_TRACE(file);
      if (std::string(kind) == "old") makeReadableByOthers(file);
      if (std::string(kind) == "link") {
        makeReadableByOthers(pointed);
        ASSERT_TRUE(QFile::link(QString::fromStdString(pointed), QString::fromStdString(file)));
      }
      ASSERT_TRUE(way.write(file));
      struct stat st {};
      ASSERT_EQ(::lstat(file.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_GT(st.st_size, 1000);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      if (std::string(kind) == "link") {
        ASSERT_EQ(::stat(pointed.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
      }
    }
  ::umask(before);
}

TEST_F(PdfTest, RedirectWritesThePdfInsteadOfShowingThePreview) {
  data::WorkArea& rnp = table("RNP");
  fillBreaches(rnp, 3);
  {
    PdfRedirect redirect(path("redirected.pdf"));
    EXPECT_THROW(PdfRedirect(path("second.pdf")), Error);
    EXPECT_FALSE(redirect.printed());
    preview(job(rnp, breachColumns()), nullptr);
    EXPECT_TRUE(redirect.printed());
    EXPECT_TRUE(redirect.ok()) << redirect.error();
  }
  EXPECT_EQ(info("redirected.pdf").pages, 1);
  PdfRedirect failing(path("brak/wydruk.pdf"));
  preview(job(rnp, breachColumns()), nullptr);
  EXPECT_TRUE(failing.printed());
  EXPECT_FALSE(failing.ok());
  EXPECT_NE(failing.error().find("nie istnieje"), std::string::npos) << failing.error();
}

// The text of a page of a PDF (from 1; all pages for 0) in drawing order.
QString textOf(const std::string& file, int page = 0) {
  QStringList args{"-raw"};
  if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
  args << QString::fromStdString(file) << "-";
  return run("pdftotext", args).value_or(QString());
}

// What a page shows, whichever PDF writer drew it: Qt's writes the texts of
// a page by font and places each glyph, so that pdftotext orders and spaces
// its words otherwise. Its characters (without white space) in order of
// their codes, and the names of the rows on it.
struct PageContent {
  QString characters;
  QStringList rows;
  bool operator==(const PageContent&) const = default;
};
PageContent contentOf(const std::string& file, int page) {
  QString text = textOf(file, page);
  text.remove(QRegularExpression(QStringLiteral("\\s+")));
  PageContent c;
  for (const auto& m : QRegularExpression(QStringLiteral("Czynnośćnr\\d+(?=Cel|Prowadzenie)")).globalMatch(text))
    c.rows << m.captured();
  c.rows.sort();
  std::sort(text.begin(), text.end());
  c.characters = text;
  return c;
}
void PrintTo(const PageContent& c, std::ostream* os) {
  *os << c.characters.size() << " characters, rows " << c.rows.join(' ').toStdString();
}

TEST_F(PdfTest, PreviewShowsEveryPageCountedAndClosesOnRequest) {
  data::WorkArea& rnp = table("RNP");
  fillBreaches(rnp, 300);
  printed(job(rnp, breachColumns()));
  const int expected = info().pages;
  int shown = -1;
  QString label;
  bool sawDialog = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<PreviewDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->counted()) return;
    sawDialog = true;
    shown = dialog->pageCount();
    for (QLabel* l : dialog->findChildren<QLabel*>())
      if (l->text().startsWith(QStringLiteral("z "))) label = l->text();
    dialog->reject();
  });
  poll.start();
  preview(job(rnp, breachColumns()), nullptr);
  poll.stop();
  EXPECT_TRUE(sawDialog);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(label, QStringLiteral("z %1").arg(expected));
}

// The preview draws its pages as the PDF has them: the first, one in the
// middle and the last, of a printout whose rows go on over pages.
TEST_F(PdfTest, PreviewPagesAreThePdfsPages) {
  const PrintJob j = wholeActivities();
  const int pages = info("whole.pdf").pages;
  ASSERT_GE(pages, 5);
  PreviewDialog dialog(j, settingsFrom(j.parameters), nullptr);
  ASSERT_TRUE(dialog.finishCounting());
  ASSERT_EQ(dialog.pageCount(), pages);
  for (const int page : {1, pages / 2, pages}) {
    SCOPED_TRACE("page " + std::to_string(page));
    const std::string file = path("preview.pdf");
    renderToPdf(dialog, page, j, file);
    EXPECT_TRUE(textOf(file).contains(QStringLiteral("Strona %1 z %2").arg(page).arg(pages)));
    const PageContent shown = contentOf(file, 1);
    EXPECT_GT(shown.characters.size(), 500);
    EXPECT_EQ(shown, contentOf(path("whole.pdf"), page));
  }
}

// Printing or saving from the preview: the pages asked for and no others,
// each as the whole printout has it.
TEST_F(PdfTest, PreviewPrintsAndSavesOnlyTheRangeAsked) {
  const PrintJob j = wholeActivities();
  const int pages = info("whole.pdf").pages;
  ASSERT_GE(pages, 6);
  PreviewDialog dialog(j, settingsFrom(j.parameters), nullptr);
  const struct {
    const char* how;
    int from, to;
  } cases[] = {{"printer", 3, 5}, {"pdf", 2, 4}, {"pdf", pages, pages}, {"printer", 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.how) + " " + std::to_string(c.from) + "-" + std::to_string(c.to));
    const std::string file = path("range.pdf");
    QFile::remove(QString::fromStdString(file));
    if (std::string(c.how) == "printer") {
      QPrinter printer(QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(file));
      printer.setPageLayout(pageLayout(settingsFrom(j.parameters)));
      ASSERT_TRUE(dialog.printTo(printer, c.from, c.to));
    } else {
      std::string error;
      ASSERT_TRUE(dialog.savePdf(file, c.from, c.to, &error)) << error;
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    ASSERT_EQ(info("range.pdf").pages, c.to - c.from + 1);
    for (int page = c.from; page <= c.to; ++page)
      EXPECT_EQ(contentOf(file, page - c.from + 1), contentOf(path("whole.pdf"), page)) << "page " << page;
  }
}

// The preview opens on its first page before the rest are counted; their
// numbers say how many pages there are once that is known. Only the pages
// in sight are drawn, and a bounded number of them kept.
TEST_F(PdfTest, PreviewShowsTheFirstPageBeforeCountingAndDrawsOnlyWhatIsInSight) {
  data::WorkArea& rcp = table("RCP");
  fillActivities(rcp, 1500);
  const PrintJob j = job(rcp, activityColumns(), activityParameters());
  PreviewDialog dialog(j, settingsFrom(j.parameters), nullptr);
  EXPECT_FALSE(dialog.counted());
  EXPECT_GE(dialog.pageCount(), 1);
  const std::string file = path("first.pdf");
  auto firstPage = [&] {
    renderToPdf(dialog, 1, j, file);
    return textOf(file);
  };
  EXPECT_TRUE(firstPage().contains(QStringLiteral("Strona 1")));
  EXPECT_FALSE(firstPage().contains(QRegularExpression(QStringLiteral("Strona 1\\s+z"))));

  // Counted before it is shown: the count becoming known redraws the pages
  // in sight (their numbers change), which would count them twice here.
  ASSERT_TRUE(dialog.finishCounting());
  const int pages = dialog.pageCount();
  ASSERT_GT(pages, 3 * kCachedPages);
  EXPECT_TRUE(firstPage().contains(QStringLiteral("Strona 1 z %1").arg(pages)));
  dialog.resize(800, 900);
  dialog.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  const long long drawnAtFirst = dialog.pagesDrawn();
  EXPECT_GE(drawnAtFirst, 1);
  EXPECT_LE(drawnAtFirst, 4) << "pages drawn that are not in sight";

  for (int page = 1; page <= pages; page += 7) {
    dialog.showPage(page);
    QApplication::processEvents();
    EXPECT_EQ(dialog.currentPage(), page);
    EXPECT_LE(dialog.cachedPages(), kCachedPages);
  }
  dialog.showPage(pages);
  QApplication::processEvents();
  EXPECT_EQ(dialog.currentPage(), pages);

  // A page typed into the page field, Enter: that page, and no print dialog.
  auto* field = dialog.findChild<QSpinBox*>();
  ASSERT_NE(field, nullptr);
  QWidget* opened = nullptr;
  QTimer::singleShot(200, [&] {
    opened = QApplication::activeModalWidget() != &dialog ? QApplication::activeModalWidget() : nullptr;
    if (opened) opened->close();
  });
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, QString::number(pages / 2));
  QTest::keyClick(field, Qt::Key_Return);
  QTest::qWait(300);
  EXPECT_EQ(dialog.currentPage(), pages / 2);
  EXPECT_EQ(opened, nullptr) << "Enter pressed a button";
  // Each stop draws the pages in sight (two or three), the one ahead and at
  // most one more half in sight: far fewer than every page passed.
  EXPECT_LT(dialog.pagesDrawn() - drawnAtFirst, 5LL * (pages / 7 + 2)) << "of " << pages << " pages";
  dialog.reject();
}

// Another program (the sqlite3 shell) changes and deletes records while the
// preview is open: a page drawn afterwards shows the records as they are
// now, and a deleted one is left out rather than drawn empty.
TEST_F(PdfTest, PreviewPagesShowWhatAnotherProgramChangedSinceTheyWereCounted) {
  if (QStandardPaths::findExecutable("sqlite3").isEmpty()) GTEST_SKIP() << "the sqlite3 shell is needed";
  data::WorkArea& rcp = table("RCP");
  fillActivities(rcp, 60);
  const PrintJob j = job(rcp, activityColumns(), activityParameters());
  PreviewDialog dialog(j, settingsFrom(j.parameters), nullptr);
  ASSERT_TRUE(dialog.finishCounting());
  const std::string before = path("before.pdf"), after = path("after.pdf");
  renderToPdf(dialog, 1, j, before);
  ASSERT_TRUE(textOf(before).contains(QStringLiteral("Czynność nr 2 ")));

  QProcess shell;
  shell.start("sqlite3", {QString::fromStdString(path("rodo.sqlite")),
                          "UPDATE RCP SET NAZWA = 'Zmieniona przez innego' WHERE NAZWA = 'Czynność nr 1';"
                          "DELETE FROM RCP WHERE NAZWA = 'Czynność nr 2';"});
  ASSERT_TRUE(shell.waitForFinished(10000));
  ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
  rcp.count();  // as the browser under the preview does when it paints

  ASSERT_NO_THROW(renderToPdf(dialog, 1, j, after));
  const QString text = textOf(after);
  EXPECT_TRUE(QString(text)
                  .remove(QRegularExpression(QStringLiteral("\\s+")))
                  .contains(QStringLiteral("Zmienionaprzezinnego")))  // over two lines of its column
      << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("Czynność nr 2 "))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Czynność nr 3 ")));
  // The changed one no longer has a numbered name, the deleted one no row.
  EXPECT_EQ(contentOf(after, 1).rows.size(), contentOf(before, 1).rows.size() - 2);
}

// Another program (the sqlite3 shell) changes every record, deletes some and
// adds one while a long printout counts its pages: the printout shows the
// register as it was when it began, every row of it, and nothing of the
// change; the browser's next read shows the change. The rows are read again
// to be drawn (none kept from counting), as in a printout of a large register.
TEST_F(PdfTest, APrintoutShowsOneStateWhileAnotherProgramCommits) {
  if (QStandardPaths::findExecutable("sqlite3").isEmpty()) GTEST_SKIP() << "the sqlite3 shell is needed";
  constexpr int kRows = 300;
  data::WorkArea& rnp = table("RNP");
  fillBreaches(rnp, kRows);
  const PrintJob j = job(rnp, breachColumns());
  const std::string file = path("one-state.pdf");
  QFile out(QString::fromStdString(file));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  PdfCanvas canvas(out, pageLayout(settingsFrom(j.parameters)), QStringLiteral("Rejestr"), QStringLiteral("test"));
  int shellRuns = 0;
  const auto changeMeanwhile = [&](long long done, long long) {
    if (done == 0 || shellRuns++ > 0) return true;
    QProcess shell;
    shell.start("sqlite3", {QString::fromStdString(path("rodo.sqlite")),
                            "UPDATE RNP SET RODZAJ = 'Zmienione przez innego';"
                            "DELETE FROM RNP WHERE RECNO % 10 = 0;"
                            "INSERT INTO RNP (RODZAJ) VALUES ('Dopisane przez innego');"});
    EXPECT_TRUE(shell.waitForFinished(10000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    return true;
  };
  ASSERT_TRUE(TablePrinter(j, settingsFrom(j.parameters), 0).print(canvas, changeMeanwhile));
  out.close();
  ASSERT_GT(shellRuns, 0);
  const QString text = textOf(file);
  EXPECT_FALSE(
      QString(text).remove(QRegularExpression(QStringLiteral("\\s+"))).contains(QStringLiteral("przezinnego")));
  // Every row, in order, each whole.
  std::vector<int> rows;
  auto found = QRegularExpression(QStringLiteral("Naruszenie\\s+nr\\s+(\\d+)\\s+(?:Tak|Nie)\\s+Opis\\s+(\\d+)"))
                   .globalMatch(text);
  while (found.hasNext()) {
    const auto m = found.next();
    EXPECT_EQ(m.captured(1), m.captured(2));
    rows.push_back(m.captured(1).toInt());
  }
  std::vector<int> expected(kRows);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(rnp.count(), kRows - kRows / 10 + 1);
}

}  // namespace
}  // namespace rodo::print
