// The readers on small files the tests write: what each cell holds, how rows
// are numbered, and the files that must be refused (with a message) rather
// than read wrong or allowed to fill memory.
#include <gtest/gtest.h>
#include <zip.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <list>

#include "rodo/exchange/sheet.h"
#include "sheet_files.h"

namespace rodo::test {
namespace {

using exchange::Cell;
using K = Cell::Kind;

// One row as the reader reported it. The row number counts from 1 and keeps its gaps where empty
// rows are left out, so a row's place in the vector says nothing about its number.
struct Read {
  long long row;
  std::vector<Cell> cells;
};

// Collects a whole sheet by way of the callback, which gets one row per call. The cells are copied
// out of the reference, so the result stands on its own once readSheet returns. An error thrown on
// the way passes through to the caller and the rows gathered so far are lost.
std::vector<Read> readAll(const std::filesystem::path& file) {
  std::vector<Read> rows;
  exchange::readSheet(file, [&](long long row, std::vector<Cell>& cells) { rows.push_back({row, cells}); });
  return rows;
}

// Gives an empty string when the file reads without an error. A test that looks for a message in
// it then fails, which is how a file wrongly accepted shows up. Exceptions of other types are not
// caught here.
std::string errorOf(const std::filesystem::path& file) {
  try {
    readAll(file);
  } catch (const Error& e) {
    return e.what();
  }
  return {};
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// How a read in a child process ended.
struct Outcome {
  enum How { Refused, Read, OutOfMemory, Failed } how = Failed;
  std::string message;  // Refused: the Error's text
};

// Reads the file in a child process that keeps every row (as the import
// does) and may take at most 1 GB of address space more than it has, so
// that a reader building gigabytes ends there as out of memory instead of
// filling the machine. Under the address sanitizer, which reserves terabytes
// of address space, the child runs without that bound.
Outcome readInChild(const std::filesystem::path& file) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    close(pipeEnds[0]);
    if (!kAddressSanitizer) {
      long pages = 0;
      std::ifstream("/proc/self/statm") >> pages;
      const rlim_t bound = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (1ull << 30);
      const rlimit limit{bound, bound};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(Outcome::Failed);
    }
    int how = Outcome::Read;
    std::string message;
    try {
      readAll(file);
    } catch (const Error& e) {
      how = Outcome::Refused;
      message = e.what();
    } catch (const std::bad_alloc&) {
      how = Outcome::OutOfMemory;
    } catch (...) {
      how = Outcome::Failed;
    }
    const ssize_t written = write(pipeEnds[1], message.data(), message.size());
    _exit(written == static_cast<ssize_t>(message.size()) ? how : Outcome::Failed);
  }
  close(pipeEnds[1]);
  Outcome outcome;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    outcome.message.append(buffer, static_cast<std::size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.how = WIFEXITED(status) ? static_cast<Outcome::How>(WEXITSTATUS(status)) : Outcome::Failed;
  return outcome;
}

const char* howName(Outcome::How how) {
  switch (how) {
    case Outcome::Refused:
      return "refused";
    case Outcome::Read:
      return "read";
    case Outcome::OutOfMemory:
      return "out of memory";
    default:
      return "failed";
  }
}

// GoogleTest builds a new fixture for each test, so each has an empty directory of its own and
// file names may repeat between tests. The directory is deleted together with the fixture.
class Readers : public ::testing::Test {
 protected:
  std::filesystem::path path(const char* name) const { return std::filesystem::path(dir_.path().toStdString()) / name; }
  QTemporaryDir dir_;
};

// Holds what each format has to escape or quote: double quotes and an ampersand-free mix of signs
// for XML, and the semicolon, comma and tab that the CSV reader could each take for a separator.
const std::string kHostile = "O'Brien \"cytat\" 100% a_b c\\d; e,f\tg";

// The same sheet through each writer comes back the same: texts (Polish
// letters, quotes, separators, line breaks, long words), numbers, dates and
// logicals, with the row numbers a spreadsheet shows.
TEST_F(Readers, EachFormatGivesTheCellsItWasWritten) {
  const std::string longWord(600, 'x');
  // The third row is empty on purpose: the rows after it are numbered 4, 5 and 6 but come back at
  // indexes 2, 3 and 4. A value written as {} is an empty cell. The dates include a leap day.
  const SheetRows rows = {
      {std::string("Nazwa"), std::string("Liczba"), std::string("Data"), std::string("Tak/Nie")},
      {std::string("Łódź żółć"), 12.5, Date::fromYmd(2024, 5, 31), true},
      {},
      {kHostile, -3.0, Date::fromYmd(1999, 12, 30), false},
      {std::string("dwie\nlinie  i  spacje"), {}, {}, {}},
      {longWord, 0.0, Date::fromYmd(2000, 2, 29), true},
  };
  writeXlsx(path("a.xlsx"), rows);
  writeOdsContent(path("a.ods"), odsContent(rows));
  // Both formats must give the same normal form whatever the file shows to a user: dates as ISO
  // text although the sheets display them otherwise, logicals as 1 or 0, and 12.5 with a point.
  for (const char* name : {"a.xlsx", "a.ods"}) {
    SCOPED_TRACE(name);
    const auto read = readAll(path(name));
    // Six rows went in and the empty one is left out. This has to be an ASSERT, because the lines
    // below index into the result.
    ASSERT_EQ(read.size(), 5u);
    EXPECT_EQ(read[0].row, 1);
    EXPECT_EQ(read[1].row, 2);
    EXPECT_EQ(read[2].row, 4);  // the empty row is left out, its number kept
    EXPECT_EQ(read[1].cells[0].text, "Łódź żółć");
    EXPECT_EQ(read[1].cells[1].kind, K::Number);
    EXPECT_EQ(read[1].cells[1].text, "12.5");
    EXPECT_EQ(read[1].cells[2].kind, K::Date);
    EXPECT_EQ(read[1].cells[2].text, "2024-05-31");
    EXPECT_EQ(read[1].cells[3].kind, K::Logical);
    EXPECT_EQ(read[1].cells[3].text, "1");
    EXPECT_EQ(read[2].cells[0].text, kHostile);
    EXPECT_EQ(read[2].cells[2].text, "1999-12-30");
    EXPECT_EQ(read[2].cells[3].text, "0");
    EXPECT_EQ(read[3].cells[0].text, "dwie\nlinie  i  spacje");
    EXPECT_EQ(read[4].cells[0].text, longWord);
    EXPECT_EQ(read[4].cells[2].text, "2000-02-29");
  }
  // CSV: every cell a text, as written.
  writeCsv(path("a.csv"), rows, true);
  // This file was written with a byte-order mark, and its empty row is a line with nothing but
  // CRLF. That line yields no row but is counted, so the next one is number 4.
  const auto csv = readAll(path("a.csv"));
  ASSERT_EQ(csv.size(), 5u);
  EXPECT_EQ(csv[0].cells[0].text, "Nazwa");  // no byte-order mark in front
  EXPECT_EQ(csv[2].row, 4);
  EXPECT_EQ(csv[2].cells[0].text, kHostile);
  EXPECT_EQ(csv[3].cells[0].text, "dwie\nlinie  i  spacje");
  EXPECT_EQ(csv[4].cells[0].text, longWord);
  EXPECT_EQ(csv[1].cells[2].text, "2024-05-31");
}

TEST_F(Readers, CsvFindsItsSeparatorAndReadsQuotesAsRfc4180Has) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::vector<std::string>> expected;
  };
  // The separator has to be found from the bytes alone. In the comma case the quoted 2,5 stays one
  // cell; in the tab case a doubled quote becomes one, and the tab at the end of the line opens a
  // second, empty cell. A quote that does not begin its field is an ordinary character, as in 5"
  // monitor.
  const Case cases[] = {
      {"semicolon", "a;b\n1;\"x;y\"\n", {{"a", "b"}, {"1", "x;y"}}},
      {"comma", "a,b,c\n1,\"2,5\",3\n", {{"a", "b", "c"}, {"1", "2,5", "3"}}},
      {"tab", "a\tb\n\"q\"\"uote\"\t\n", {{"a", "b"}, {"q\"uote", ""}}},
      {"crlf and a break inside quotes", "a;b\r\n\"l1\r\nl2\";z\r\n", {{"a", "b"}, {"l1\r\nl2", "z"}}},
      {"no newline at the end", "a;b\n1;2", {{"a", "b"}, {"1", "2"}}},
      {"a quote inside an unquoted field", "a;b\n5\" monitor;x\n", {{"a", "b"}, {"5\" monitor", "x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same file, which works because opening it for output truncates it.
    writeBytes(path("c.csv"), c.bytes);
    const auto read = readAll(path("c.csv"));
    ASSERT_EQ(read.size(), c.expected.size());
    for (std::size_t r = 0; r < read.size(); ++r) {
      // The cell count is checked before the texts: it guards the indexing and also catches an
      // empty last cell that went missing.
      ASSERT_EQ(read[r].cells.size(), c.expected[r].size());
      for (std::size_t i = 0; i < read[r].cells.size(); ++i) EXPECT_EQ(read[r].cells[i].text, c.expected[r][i]);
    }
  }
}

TEST_F(Readers, RefusesWhatItCannotReadWithAMessage) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  // In bad.csv the byte B3 cannot start a UTF-8 character, and it stands on the second line, hence
  // "wiersz 2" in the message. In open.csv the quote runs to the end of the file. The file
  // bad.xlsx has the opening bytes of a zip but no archive behind them, while bad.ods lacks even
  // those.
  const Case cases[] = {
      {"bad.csv", "a;b\n\xB3\xF3\xBF;x\n", "nie jest zapisany w kodowaniu UTF-8 (wiersz 2)"},
      {"open.csv", "a;b\n\"never closed;x\n", "nie został zamknięty"},
      {"bad.xlsx", "PK\3\4 not really a zip", "nie jest arkuszem XLSX ani ODS"},
      {"bad.ods", "plain text", "nie jest arkuszem XLSX ani ODS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(path(c.name), c.bytes);
    // Only a part of the message is compared, so the rest of its wording may change. The full text
    // is printed on failure.
    EXPECT_NE(errorOf(path(c.name)).find(c.message), std::string::npos) << errorOf(path(c.name));
  }
  EXPECT_NE(errorOf(path("missing.xlsx")).find("Nie można odczytać pliku"), std::string::npos);
}

// An ODS file says "so many empty rows/cells" in one element: counted, not
// spelt out; a row repeated with content comes as that many rows.
TEST_F(Readers, OdsRepeatsAreCountedNotSpeltOut) {
  // Row 1 holds three texts and then 16000 empty cells. One element then stands for a million
  // empty rows, numbers 2 to 1000001, and another for three equal rows, 1000002 to 1000004. The
  // second table is there to show that its content is not read.
  const std::string content =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
      "<table:table table:name=\"A\">"
      "<table:table-row><table:table-cell><text:p>h1</text:p></table:table-cell>"
      "<table:table-cell table:number-columns-repeated=\"2\"><text:p>h</text:p></table:table-cell>"
      "<table:table-cell table:number-columns-repeated=\"16000\"/></table:table-row>"
      "<table:table-row table:number-rows-repeated=\"1000000\"><table:table-cell "
      "table:number-columns-repeated=\"16384\"/></table:table-row>"
      "<table:table-row table:number-rows-repeated=\"3\"><table:table-cell office:value-type=\"string\">"
      "<text:p>a<text:s text:c=\"3\"/>b<text:line-break/>c<text:tab/>d</text:p><text:p>drugi</text:p>"
      "<office:annotation><text:p>komentarz</text:p></office:annotation></table:table-cell>"
      "<table:table-cell table:number-columns-repeated=\"5000\"/>"
      "<table:table-cell office:value-type=\"float\" office:value=\"7\"><text:p>7,00 zł</text:p></table:table-cell>"
      "</table:table-row>"
      "</table:table><table:table table:name=\"B\"><table:table-row><table:table-cell><text:p>inny arkusz</text:p>"
      "</table:table-cell></table:table-row></table:table>"
      "</office:spreadsheet></office:body></office:document-content>";
  writeOdsContent(path("r.ods"), content);
  const auto read = readAll(path("r.ods"));
  ASSERT_EQ(read.size(), 4u);
  EXPECT_EQ(read[0].cells.size(), 3u);  // the empty cells behind are not stored
  EXPECT_EQ(read[0].cells[2].text, "h");
  // The index i is also the copy's place among the repeated rows: the first, i = 1, is row
  // 1000002.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(read[static_cast<std::size_t>(i)].row, 1000001 + i);
    // Three blanks come from text:s with a count of 3, then a line break, a tab, and a newline
    // between the two paragraphs. The annotation's text must not leak into the cell.
    EXPECT_EQ(read[static_cast<std::size_t>(i)].cells[0].text, "a   b\nc\td\ndrugi");
    // One text, 5000 empty cells and one number make 5002. Empty cells are kept here because a
    // filled one follows, unlike those at the end of row 1.
    ASSERT_EQ(read[static_cast<std::size_t>(i)].cells.size(), 5002u);
    // The value attribute counts, not the displayed 7,00 zł.
    EXPECT_EQ(read[static_cast<std::size_t>(i)].cells[5001].text, "7");
  }
}

// A small file that unpacks to more than a reader takes is refused while it
// is unpacked, whatever size the zip claims.
TEST_F(Readers, AZipBombIsRefusedNotUnpacked) {
  // 300 MB of blanks inside the shared strings: over the 256 MB bound.
  writeXlsxSheet(path("bomb.xlsx"), "<worksheet><sheetData/></worksheet>",
                 "<sst><si><t>" + std::string(300u << 20, ' ') + "</t></si></sst>");
  EXPECT_LT(std::filesystem::file_size(path("bomb.xlsx")), 2u << 20);
  EXPECT_NE(errorOf(path("bomb.xlsx")).find("po rozpakowaniu przekracza 256 MB"), std::string::npos)
      << errorOf(path("bomb.xlsx"));
}

// An XLSX sheet part as other programs may write it: namespace prefixes,
// entities and character references, CDATA, comments, rich and inline text;
// a document type declaration is refused.
TEST_F(Readers, XlsxSheetsWrittenOtherwiseReadTheSame) {
  const auto write = [&](const char* name, const std::string& sheet) {
    int error = 0;
    zip_t* zip = zip_open(path(name).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    std::list<std::string> parts;
    const auto add = [&](const char* part, std::string data) {
      const std::string& kept = parts.emplace_back(std::move(data));
      zip_file_add(zip, part, zip_source_buffer(zip, kept.data(), kept.size(), 0), ZIP_FL_OVERWRITE);
    };
    add("xl/workbook.xml",
        "<x:workbook xmlns:x=\"s\" xmlns:r=\"r\"><x:sheets><x:sheet name=\"A\" sheetId=\"1\" "
        "r:id=\"rId7\"/></x:sheets></x:workbook>");
    add("xl/_rels/workbook.xml.rels",
        "<Relationships><Relationship Id=\"rId7\" Target=\"/xl/worksheets/dane.xml\"/></Relationships>");
    add("xl/sharedStrings.xml", "<sst><si><r><t>Bogaty </t></r><r><t>tekst</t></r><rPh><t>x</t></rPh></si></sst>");
    add("xl/worksheets/dane.xml", sheet);
    ASSERT_EQ(zip_close(zip), 0);
  };
  write("prefixed.xlsx",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a comment --><x:worksheet xmlns:x=\"s\"><x:sheetData>"
        "<x:row r=\"3\"><x:c r=\"B3\" t=\"s\"><x:v>0</x:v></x:c><x:c r='C3' t='inlineStr'><x:is><x:t>a &amp; b "
        "&lt;&#x141;&#243;d&#378;&gt; &quot;q&apos;</x:t></x:is></x:c><x:c r=\"D3\" t=\"str\"><x:f>A1</x:f>"
        "<x:v><![CDATA[<surowy> & tekst]]></x:v></x:c><x:c r=\"E3\"><x:v>42</x:v></x:c></x:row>"
        "</x:sheetData></x:worksheet>");
  const auto read = readAll(path("prefixed.xlsx"));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].row, 3);
  ASSERT_EQ(read[0].cells.size(), 5u);
  EXPECT_EQ(read[0].cells[0].kind, K::Empty);
  EXPECT_EQ(read[0].cells[1].text, "Bogaty tekst");
  EXPECT_EQ(read[0].cells[2].text, "a & b <Łódź> \"q'");
  EXPECT_EQ(read[0].cells[3].text, "<surowy> & tekst");
  EXPECT_EQ(read[0].cells[4].kind, K::Number);
  EXPECT_EQ(read[0].cells[4].text, "42");
  // A run of text longer than the scanner's pieces, entities falling across
  // their ends, comes whole.
  std::string raw, expected;
  while (expected.size() < 700000) {
    raw += "Łódź &amp; &#x141;&lt;";
    expected += "Łódź & Ł<";
  }
  write("long.xlsx", "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>" + raw +
                         "</t></is></c><c><v>1</v></c></row></sheetData></worksheet>");
  const auto longRead = readAll(path("long.xlsx"));
  ASSERT_EQ(longRead.size(), 1u);
  ASSERT_EQ(longRead[0].cells.size(), 2u);
  EXPECT_EQ(longRead[0].cells[0].text, expected);
  EXPECT_EQ(longRead[0].cells[1].text, "1");
  write("doctype.xlsx",
        "<!DOCTYPE w [<!ENTITY a \"aaaa\">]><worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&a;</t></is></c>"
        "</row></sheetData></worksheet>");
  EXPECT_NE(errorOf(path("doctype.xlsx")).find("deklaracja typu dokumentu"), std::string::npos)
      << errorOf(path("doctype.xlsx"));
}

// Files of a few KB made to build gigabytes (a text repeated over the
// columns or shared by every cell, one endless run of text, spaces counted
// in thousands, a row repeated a million times, fields by the million) are
// refused with a message, within bounded memory; so are nesting too deep
// and a tag of megabytes.
TEST_F(Readers, HostileFilesAreRefusedWithinBoundedMemory) {
  const std::string cellTimes16384 = [] {
    std::string row;
    for (int i = 0; i < 16384; ++i) row += "<c t=\"s\"><v>0</v></c>";
    return row;
  }();
  const auto repeated = [](std::size_t times, const std::string& what) {
    std::string out;
    out.reserve(times * what.size());
    for (std::size_t i = 0; i < times; ++i) out += what;
    return out;
  };
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> write;
    const char* message;  // nullptr: read
  };
  const Case cases[] = {
      {"repeated.ods",
       [&](const auto& f) {
         writeOdsContent(f, odsTable("<table:table-row><table:table-cell table:number-columns-repeated=\"16384\" "
                                     "office:value-type=\"string\"><text:p>" +
                                     std::string(4u << 20, 'a') + "</text:p></table:table-cell></table:table-row>"));
       },
       "zawiera więcej niż 256 MB tekstu"},
      {"shared.xlsx",
       [&](const auto& f) {
         writeXlsxSheet(f, "<worksheet><sheetData><row r=\"1\">" + cellTimes16384 + "</row></sheetData></worksheet>",
                        "<sst><si><t>" + std::string(8u << 20, 'b') + "</t></si></sst>");
       },
       "zawiera więcej niż 256 MB tekstu"},
      {"run.xlsx",
       [&](const auto& f) {
         writeXlsxSheet(f, "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>" + std::string(100u << 20, 'c') +
                               "</t></is></c></row></sheetData></worksheet>");
       },
       "komórka w wierszu 1 ma tekst dłuższy niż 64 MB"},
      {"run.ods",
       [&](const auto& f) {
         writeOdsContent(f, odsTable("<table:table-row><table:table-cell><text:p>" + std::string(100u << 20, 'c') +
                                     "</text:p></table:table-cell></table:table-row>"));
       },
       "dłuższy niż 64 MB"},
      {"spaces.ods",
       [&](const auto& f) {
         writeOdsContent(f, odsTable("<table:table-row><table:table-cell><text:p>" +
                                     repeated(100000, "<text:s text:c=\"65536\"/>") +
                                     "</text:p></table:table-cell></table:table-row>"));
       },
       "komórka w wierszu 1 ma tekst dłuższy niż 64 MB"},
      {"rows.ods",
       [&](const auto& f) {
         writeOdsContent(f, odsTable("<table:table-row table:number-rows-repeated=\"1048575\"><table:table-cell "
                                     "table:number-columns-repeated=\"16384\"><text:p>x</text:p></table:table-cell>"
                                     "</table:table-row>"));
       },
       "ma więcej niż 16777216 komórek"},
      {"fields.csv", [&](const auto& f) { writeBytes(f, "a" + std::string(32u << 20, ';') + "b\n"); }, nullptr},
      {"deep.xlsx",
       [&](const auto& f) {
         writeXlsxSheet(f, "<worksheet><sheetData>" + repeated(100000, "<a>") + "</sheetData></worksheet>");
       },
       "elementy zagnieżdżone głębiej niż 256 poziomów"},
      {"deep.ods",
       [&](const auto& f) {
         writeOdsContent(f,
                         odsTable("<table:table-row><table:table-cell><text:p>" + repeated(100000, "<text:span>") +
                                  repeated(100000, "</text:span>") + "</text:p></table:table-cell></table:table-row>"));
       },
       "elementy zagnieżdżone głębiej niż 256 poziomów"},
      {"tag.xlsx",
       [&](const auto& f) {
         writeXlsxSheet(f, "<worksheet><sheetData><row r=\"1\" x=\"" + std::string(8u << 20, 'd') +
                               "\"/></sheetData></worksheet>");
       },
       "znacznik dłuższy niż 1 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.write(path(c.name));
    if (std::filesystem::path(c.name).extension() != ".csv") {
      EXPECT_LT(std::filesystem::file_size(path(c.name)), 1u << 20);
    }
    const Outcome outcome = readInChild(path(c.name));
    if (!c.message) {
      EXPECT_EQ(outcome.how, Outcome::Read) << howName(outcome.how) << ": " << outcome.message;
      continue;
    }
    EXPECT_EQ(outcome.how, Outcome::Refused) << howName(outcome.how);
    EXPECT_NE(outcome.message.find(c.message), std::string::npos) << outcome.message;
  }
  // The million fields of a CSV line: as many as a sheet has columns.
  const auto csv = readAll(path("fields.csv"));
  ASSERT_EQ(csv.size(), 1u);
  EXPECT_EQ(csv[0].cells.size(), exchange::kMaxColumns);
}

// Numbers a file gives are held to their range, and cells and rows must
// stand where a sheet has them; what breaks that is refused as damaged.
TEST_F(Readers, NumbersOutOfRangeAndMisplacedCellsAreRefused) {
  const auto xlsxRows = [](const std::string& rows) {
    return "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
  };
  const std::string cell = "<c t=\"inlineStr\"><is><t>x</t></is></c>";
  const std::string odsCell = "<table:table-cell><text:p>x</text:p></table:table-cell>";
  struct Case {
    const char* name;
    std::string xml;
    const char* message;
  };
  const Case cases[] = {
      {"huge-row.xlsx", xlsxRows("<row r=\"1e300\">" + cell + "</row>"), "ma więcej niż 1048576 wierszy"},
      {"past-rows.xlsx", xlsxRows("<row r=\"1048577\">" + cell + "</row>"), "ma więcej niż 1048576 wierszy"},
      {"negative-row.xlsx", xlsxRows("<row r=\"-3\">" + cell + "</row>"), "nieprawidłowy numer wiersza „-3”"},
      {"half-row.xlsx", xlsxRows("<row r=\"2.5\">" + cell + "</row>"), "nieprawidłowy numer wiersza „2.5”"},
      {"cell-before-rows.xlsx", xlsxRows(cell + "<row r=\"1\">" + cell + "</row>"), "komórka poza wierszem"},
      {"row-in-row.xlsx", xlsxRows("<row r=\"1\"><row r=\"2\">" + cell + "</row></row>"), "wiersz w wierszu"},
      {"cell-in-cell.xlsx", xlsxRows("<row r=\"1\"><c>" + cell + "</c></row>"), "komórka w komórce"},
      {"unmatched.xlsx", xlsxRows("<row r=\"1\">" + cell + "</sheetData></row>"), "</sheetData> nie zamyka <row>"},
      {"empty-part.xlsx", "", "część jest pusta"},
      {"cell-before-rows.ods", odsTable(odsCell + "<table:table-row>" + odsCell + "</table:table-row>"),
       "komórka poza wierszem"},
      {"row-in-cell.ods",
       odsTable("<table:table-row><table:table-cell><table:table-row>" + odsCell +
                "</table:table-row></table:table-cell></table:table-row>"),
       "wiersz w wierszu"},
      {"repeats-overflowing.ods",
       odsTable("<table:table-row table:number-rows-repeated=\"9223372036854775807\"><table:table-cell/>"
                "</table:table-row><table:table-row table:number-rows-repeated=\"9223372036854775807\">"
                "<table:table-cell/></table:table-row><table:table-row>" +
                odsCell + "</table:table-row>"),
       "ma więcej niż 1048576 wierszy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::filesystem::path(c.name).extension() == ".ods")
      writeOdsContent(path(c.name), c.xml);
    else
      writeXlsxSheet(path(c.name), c.xml);
    EXPECT_NE(errorOf(path(c.name)).find(c.message), std::string::npos) << errorOf(path(c.name));
  }
  // A cell without a style has the first; a style beyond the styles, or
  // beyond any integer, is no date format.
  writeXlsxSheet(path("styles.xlsx"),
                 xlsxRows("<row r=\"1\"><c><v>45000</v></c><c s=\"1\"><v>45000</v></c><c s=\"1e300\"><v>5</v></c>"
                          "<c s=\"-1\"><v>6</v></c><c s=\"99999999999999999999\"><v>7</v></c></row>"),
                 {}, "<styleSheet><cellXfs><xf numFmtId=\"14\"/><xf numFmtId=\"0\"/></cellXfs></styleSheet>");
  const auto read = readAll(path("styles.xlsx"));
  ASSERT_EQ(read.size(), 1u);
  ASSERT_EQ(read[0].cells.size(), 5u);
  EXPECT_EQ(read[0].cells[0].kind, K::Date);
  EXPECT_EQ(read[0].cells[0].text, "2023-03-15");
  for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(read[0].cells[i].kind, K::Number) << i;
  EXPECT_EQ(read[0].cells[4].text, "7");
}

// What LibreOffice Calc itself writes: a CSV converted to XLSX and to ODS
// reads back as the CSV.
TEST_F(Readers, FilesMadeByLibreOfficeReadAsTheirCsv) {
  const SheetRows rows = {
      {std::string("Nazwa"), std::string("Opis"), std::string("Data")},
      {std::string("Łódź"), kHostile, std::string("2024-05-31")},
      {std::string("Żółw"), std::string("dwie\nlinie"), std::string("1999-01-02")},
  };
  writeCsv(path("lo.csv"), rows);
  // The CSV as our own reader sees it is the yardstick, row numbers included.
  const auto expected = readAll(path("lo.csv"));
  for (const char* format : {"xlsx", "ods"}) {
    SCOPED_TRACE(format);
    std::string why;
    const auto converted = convertWithLibreOffice(path("lo.csv"), format, dir_.path().toStdString(), why);
    // Skipping ends the whole test, not just this pass of the loop, so a failed XLSX conversion
    // means ODS is not tried either.
    if (!converted) GTEST_SKIP() << why;
    const auto read = readAll(*converted);
    ASSERT_EQ(read.size(), expected.size());
    // The third column is left out of this comparison because the conversion turns its texts into
    // dates.
    for (std::size_t r = 0; r < read.size(); ++r) {
      EXPECT_EQ(read[r].row, expected[r].row);
      EXPECT_EQ(read[r].cells[0].text, expected[r].cells[0].text);
      EXPECT_EQ(read[r].cells[1].text, expected[r].cells[1].text);
    }
    // Calc takes the ISO texts for dates.
    EXPECT_EQ(read[1].cells[2].kind, K::Date);
    EXPECT_EQ(read[1].cells[2].text, "2024-05-31");
  }
}

// Serials below 61 name different days in different spreadsheets: one
// counts a 29 February 1900 that never was (serial 60). rodo reads them as
// Calc does, from 30 December 1899 on, and Calc's own files count so.
TEST_F(Readers, DateSerialsAroundThePhantomLeapDayReadAsCalcShowsThem) {
  struct Case {
    double serial;
    const char* iso;
  };
  const Case cases[] = {{1, "1899-12-31"},  {2, "1900-01-01"},  {59, "1900-02-27"},
                        {60, "1900-02-28"}, {61, "1900-03-01"}, {62, "1900-03-02"}};
  SheetRows rows = {{std::string("Data")}};
  for (const Case& c : cases) rows.push_back({DateSerial{c.serial}});
  writeXlsx(path("serials.xlsx"), rows);
  const auto read = readAll(path("serials.xlsx"));
  std::string why;
  const auto converted = convertWithLibreOffice(path("serials.xlsx"), "ods", dir_.path().toStdString(), why);
  if (!converted) GTEST_SKIP() << why;
  const auto calc = readAll(*converted);
  ASSERT_EQ(read.size(), 1 + std::size(cases));
  ASSERT_EQ(calc.size(), read.size());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].serial);
    ASSERT_EQ(read[i + 1].cells.size(), 1u);
    EXPECT_EQ(read[i + 1].cells[0].kind, K::Date);
    EXPECT_EQ(read[i + 1].cells[0].text, cases[i].iso);
    EXPECT_EQ(calc[i + 1].cells[0].kind, K::Date);
    EXPECT_EQ(calc[i + 1].cells[0].text, cases[i].iso);
  }
}

}  // namespace
}  // namespace rodo::test
