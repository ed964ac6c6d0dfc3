/*
 * Checks how table values become display text and how that text is fitted to columns and page
 * headings. Cell cases compare exact strings, and column widths are checked against a fixed total.
 * The wrapping tests measure sample phrases with the same font that they pass to the layout
 * functions, so limits follow the glyphs instead of fixed numbers. They then check line widths,
 * kept text, and the ellipsis where text is cut.
 */
#include "text_layout.h"

#include <gtest/gtest.h>

#include "fonts.h"
#include "glyph_font.h"

namespace rodo::print {
namespace {

Column column(char type, bool logical = false) {
  Column c;
  c.type = type;
  c.logical = logical;
  return c;
}

// One row of the table below; name only labels a failure, so that the loop shows which row broke.
struct CellCase {
  const char* name;
  Value value;
  Column column;
  const char* expected;
};

// The column matters as much as the value: an empty Value reads "Nie" in a logical column but ""
// in a text one, and ISO text is reformatted only because its column is a date. Either type L or
// the logical flag makes a column logical.
TEST(CellText, ShowsEachKindAsTheUserReadsIt) {
  const CellCase cases[] = {
      {"logical true", Value(true), column('L'), "Tak"},
      {"logical false", Value(false), column('L'), "Nie"},
      {"logical column of type C", Value(true), column('C', true), "Tak"},
      {"logical at the end of the table", Value(), column('L'), "Nie"},
      {"date", Value(Date::fromYmd(2024, 3, 5)), column('D'), "05.03.2024"},
      {"empty date", Value(Date::empty()), column('D'), ""},
      {"date stored as ISO text", Value("2023-12-31"), column('D'), "31.12.2023"},
      {"text keeps leading, drops trailing blanks", Value("  Źródło \t\r\n"), column('C'), "  Źródło"},
      {"number", Value(42), column('C'), "42"},
      {"nothing", Value(), column('C'), ""},
  };
  for (const CellCase& c : cases) EXPECT_EQ(cellText(c.value, c.column).toStdString(), c.expected) << c.name;
}

TEST(FitWidths, KeepsProportionsFillsTheWidthAndHidesZeroWidths) {
  std::vector<Column> cols(4);
  cols[0].width = 25;
  cols[1].width = 0;
  cols[2].width = 10;
  cols[3].width = 15;
  // The widths sum to 25 + 0 + 10 + 15 = 50, so each unit gets 1000 / 50 = 20. The zero column
  // keeps its place in the result, so indices still match the columns.
  const std::vector<double> w = fitWidths(cols, 1000);
  ASSERT_EQ(w.size(), 4u);
  EXPECT_DOUBLE_EQ(w[0], 500);
  EXPECT_DOUBLE_EQ(w[1], 0);
  EXPECT_DOUBLE_EQ(w[2], 200);
  EXPECT_DOUBLE_EQ(w[3], 300);
}

class Wrap : public testing::Test {
 protected:
  GlyphFont fm{printFont(10, false), 40};
  double widthOf(const char* text) const { return fm.width(QString::fromUtf8(text)); }
  // The 0.01 absorbs floating-point rounding, since a line may fill the width exactly.
  void expectFits(const QStringList& lines, double width) const {
    for (const QString& l : lines) EXPECT_LE(fm.width(l), width + 0.01) << l.toStdString();
  }
};

TEST_F(Wrap, BreaksBetweenWordsAndKeepsEveryWord) {
  const double width = widthOf("Kategorie danych");
  const QStringList lines =
      wrapText(QStringLiteral("Kategorie danych osobowych przetwarzanych w firmie"), fm, width, 10);
  EXPECT_GT(lines.size(), 2);
  expectFits(lines, width);
  EXPECT_EQ(lines.join(QLatin1Char(' ')), QStringLiteral("Kategorie danych osobowych przetwarzanych w firmie"));
}

// The pair \r\n counts as one break, otherwise an empty line would follow "jeden". Empty lines at
// the end are dropped.
TEST_F(Wrap, HonoursLineBreaksOfEveryKind) {
  const QStringList lines = wrapText(QStringLiteral("jeden\r\ndwa\rtrzy\ncztery\n\n"), fm, 1000, 10);
  EXPECT_EQ(lines, (QStringList{"jeden", "dwa", "trzy", "cztery"}));
}

TEST_F(Wrap, BreaksAWordTooWideForTheColumn) {
  const double width = widthOf("Współ");
  const QString word = QStringLiteral("Współadministratorzy");
  const QStringList lines = wrapText(word, fm, width, 20);
  EXPECT_GT(lines.size(), 2);
  expectFits(lines, width);
  // Joining with nothing between the pieces shows that no letter is lost and no hyphen is added at
  // a break.
  EXPECT_EQ(lines.join(QString()), word);
}

TEST_F(Wrap, BreaksAHyphenatedWordAfterItsHyphen) {
  // In the first case two more letters would fit after the hyphen, yet the break goes back to it.
  // In the last the whole word fits exactly, so its hyphen causes no break.
  struct Case {
    const char* text;
    const char* fits;  // the widest line
    QStringList lines;
  } cases[] = {
      {"system kadrowo-płacowy", "kadrowo-pł", {"system", "kadrowo-", "płacowy"}},
      // A hyphen too early to help leaves the break where the room ends.
      {"k-adrowopłacowy", "k-adrowo", {"k-adrowo", "płacowy"}},
      {"kadrowo-płacowy", "kadrowo-płacowy", {"kadrowo-płacowy"}},
  };
  for (const Case& c : cases) {
    const QStringList lines = wrapText(QString::fromUtf8(c.text), fm, widthOf(c.fits), 10);
    EXPECT_EQ(lines, c.lines) << c.text;
    expectFits(lines, widthOf(c.fits));
  }
}

TEST_F(Wrap, SpansArePartsOfTheTextAndTabsPrintAsSpaces) {
  const QString text = QStringLiteral("Imię\tnazwisko  adres\r\n\r\nPESEL");
  std::vector<Span> spans;
  wrapSpans(text, fm, widthOf("Imię nazwisko"), spans);
  QStringList parts;
  // Start and length index the original text, so a span still holds the raw tab that wrapText
  // turns into a space. The two blanks at the break belong to no span, and the empty paragraph
  // gives a span of length zero.
  for (const Span& s : spans) parts << text.mid(s.start, s.length);
  EXPECT_EQ(parts, (QStringList{"Imię\tnazwisko", "adres", "", "PESEL"}));
  EXPECT_EQ(wrapText(text, fm, widthOf("Imię nazwisko"), 10), (QStringList{"Imię nazwisko", "adres", "", "PESEL"}));
}

TEST_F(Wrap, CutsWithAnEllipsisPastTheLineLimit) {
  const double width = widthOf("słowo słowo");
  // Seven words at two a line need four lines, but two are allowed. "słowo słowo" already fills
  // the width, so the last line must give up text to make room for the ellipsis.
  const QStringList lines = wrapText(QStringLiteral("słowo słowo słowo słowo słowo słowo słowo"), fm, width, 2);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
  expectFits(lines, width);
  // Empty lines past the limit cut nothing.
  EXPECT_EQ(wrapText(QStringLiteral("a\n\n\n\n"), fm, width, 2), QStringList{"a"});
}

// The lines under a printout's title: each of them broken between words,
// every word kept, up to a third of the page; a heading that would take more
// (a name of thousands of characters) ends there in an ellipsis.
TEST_F(Wrap, HeadingLinesTakeWhatTheyNeedUpToAThirdOfThePage) {
  const double width = widthOf("Administrator danych: Biuro");
  const double pitch = fm.height();
  const std::vector<std::string> two = {"Administrator danych: Biuro Rachunkowe Kowalski i Wspólnicy",
                                        "Inspektor ochrony danych: Anna Nowak"};
  const QStringList lines = headingLines(two, fm, width, 31 * pitch, pitch);
  EXPECT_GT(lines.size(), 2);
  expectFits(lines, width);
  EXPECT_EQ(lines.join(QLatin1Char(' ')).toStdString(), two[0] + " " + two[1]);
  EXPECT_TRUE(headingLines({}, fm, width, 31 * pitch, pitch).isEmpty());

  std::string endless = "Administrator danych:";
  for (int i = 0; i < 1000; ++i) endless += " Spółka";
  // A third of 31 pitches is 10.33, so ten whole lines fit. The first heading uses them all, and
  // the second gets none.
  const QStringList cut = headingLines({endless, "Inspektor ochrony danych: Anna Nowak"}, fm, width, 31 * pitch, pitch);
  EXPECT_EQ(cut.size(), 10);
  EXPECT_TRUE(cut.last().endsWith(QChar(0x2026)));
  expectFits(cut, width);
}

// Blank text still takes up a line, unlike an empty list of headings, which gives no lines.
TEST_F(Wrap, EmptyTextIsOneEmptyLine) {
  EXPECT_EQ(wrapText(QString(), fm, 100, 3), QStringList{QString()});
  EXPECT_EQ(wrapText(QStringLiteral("   "), fm, 100, 3), QStringList{QString()});
}

TEST_F(Wrap, CutTextIsOneLineWithinTheWidth) {
  // The width is exactly that of the first line, so the ellipsis has to displace some of its
  // letters.
  const double width = widthOf("Opis techniczny");
  const QString cut = cutText(QStringLiteral("Opis techniczny\ni organizacyjny środków"), fm, width);
  EXPECT_FALSE(cut.contains(QLatin1Char('\n')));
  EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
  EXPECT_LE(fm.width(cut), width + 0.01);
  EXPECT_EQ(cutText(QStringLiteral("krótki\ttekst"), fm, 1000), QStringLiteral("krótki tekst"));
}

}  // namespace
}  // namespace rodo::print
