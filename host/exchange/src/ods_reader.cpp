// ODS: the first table of content.xml. Repeated rows and cells (an ODS file
// says "the next 1,048,000 rows are empty" in one element) are counted, never
// spelt out, unless they hold something.
#include <QString>

#include "rodo/exchange/sheet.h"
#include "rodo/runtime/text.h"
#include "rodo/runtime/value.h"
#include "sheet_bounds.h"
#include "zip_entry.h"

namespace rodo::exchange {
namespace {

using detail::XmlPart;
using detail::ZipFile;

// How many times a row, a cell or a space repeats: 1 unless the file says
// more, and never more than `most`.
long long repeatOf(QStringView text, long long most) {
  // Missing, unreadable, zero or negative text counts as 1. So does a number too long for long
  // long, which fails to parse and is not cut to the limit.
  bool ok = false;
  const long long n = text.toLongLong(&ok);
  return ok && n > 0 ? std::min(n, most) : 1;
}

}  // namespace

// Streams content.xml once, gathering a cell's text between its start and end tags, placing it in
// the row when the cell ends and handing the row to the sink when the row ends. Rows without
// content are not sent but still advance the row number, so the sink sees positions as in the
// sheet, counted from 1. Sizes are charged to the budget before repeated content is copied.
void readOds(const std::filesystem::path& file, const RowSink& sink, const Progress& progress) {
  const ZipFile zip(file);
  if (!zip.has("content.xml"))
    throw Error("Plik " + quote(file.string()) + " nie jest arkuszem ODS (brak części content.xml).");
  XmlPart part(zip, "content.xml", detail::kSheetPartLimit, progress);
  detail::SheetBudget budget(file);

  int tableDepth = 0;  // inside the first table (nested tables deeper)
  bool tableDone = false;
  std::vector<Cell> cells;
  // Rows already passed; the one being read is row + 1.
  long long row = 0, rowRepeat = 1;
  std::uint64_t rowText = 0;  // bytes of text in the row's cells
  std::size_t column = 0;
  bool inRow = false, inCell = false;
  long long cellRepeat = 1;
  Cell cell;
  std::string text;
  // Paragraphs begun in this cell, or -1 when an attribute already gave the text; the other two
  // are nesting depths.
  int paragraphs = 0, inParagraph = 0, annotation = 0;
  const auto addText = [&](std::string_view more) {
    text += more;
    budget.cellText(text.size(), row + 1);
  };

  const auto endCell = [&] {
    if (cell.kind == Cell::Kind::Text || cell.kind == Cell::Kind::Empty) {
      cell.text = std::move(text);
      text.clear();
      cell.kind = cell.text.empty() ? Cell::Kind::Empty : Cell::Kind::Text;
    }
    // The inner min keeps the unsigned subtraction from wrapping; at the column limit the result
    // is 0 and the cell is dropped.
    const std::size_t times =
        std::min(static_cast<std::size_t>(cellRepeat), kMaxColumns - std::min(column, kMaxColumns));
    // Empty cells only move the column on. A row of nothing else leaves cells empty, which is how
    // the row's end recognises it.
    if (cell.kind == Cell::Kind::Empty) {
      column += times;
      return;
    }
    // Counted before the copies: one text may stand in every column.
    budget.text(cell.text.size(), times);
    rowText += cell.text.size() * times;
    for (std::size_t i = 0; i < times; ++i, ++column) {
      // Fills the gap left by skipped empties: after three of them, a text lands at index 3 and
      // the vector grows to 4.
      if (cells.size() <= column) cells.resize(column + 1);
      cells[column] = cell;
    }
  };

  while (!tableDone && part.next()) {
    QXmlStreamReader& x = part.xml();
    if (x.isStartElement()) {
      const QStringView name = x.name();
      const QStringView ns = x.prefix();
      if (ns == u"table" && name == u"table") {
        ++tableDepth;
      } else if (tableDepth != 1) {
        continue;
      } else if (annotation) {
        if (name == u"annotation") ++annotation;
      } else if (ns == u"office" && name == u"annotation") {
        ++annotation;
      } else if (ns == u"table" && name == u"table-row") {
        if (inRow) part.damaged("wiersz w wierszu");
        inRow = true;
        // One above the limit, so that a filled row repeated too often still fails the check at
        // the row's end; a cap of kMaxRows would let it pass from row 0.
        rowRepeat = repeatOf(part.attribute(QLatin1StringView("table:number-rows-repeated")), kMaxRows + 1);
        cells.clear();
        rowText = 0;
        column = 0;
      } else if (ns == u"table" && (name == u"table-cell" || name == u"covered-table-cell")) {
        if (!inRow) part.damaged("komórka poza wierszem");
        if (inCell) part.damaged("komórka w komórce");
        inCell = true;
        cellRepeat = repeatOf(part.attribute(QLatin1StringView("table:number-columns-repeated")),
                              static_cast<long long>(kMaxColumns));
        cell = {};
        text.clear();
        paragraphs = 0;
        const QStringView type = part.attribute(QLatin1StringView("office:value-type"));
        if (type == u"float" || type == u"percentage" || type == u"currency") {
          cell = {Cell::Kind::Number, detail::utf8(part.attribute(QLatin1StringView("office:value")))};
        } else if (type == u"date") {
          // Ten characters keep the day and drop a time: 2024-05-17T10:30:00 becomes 2024-05-17.
          cell = {Cell::Kind::Date, detail::utf8(part.attribute(QLatin1StringView("office:date-value")).left(10))};
        } else if (type == u"boolean") {
          cell = {Cell::Kind::Logical,
                  part.attribute(QLatin1StringView("office:boolean-value")) == u"true" ? "1" : "0"};
        } else if (type == u"string") {
          const QStringView value = part.attribute(QLatin1StringView("office:string-value"));
          // A value that is there but empty also shuts the paragraphs out: -1 fails the test
          // below, so inParagraph stays 0 and no characters are added.
          if (!value.isNull()) {  // the value, not the paragraphs
            addText(detail::utf8(value));
            paragraphs = -1;
          }
        }
      } else if (inCell && ns == u"text" && name == u"p" && paragraphs >= 0) {
        // The break goes before the second and later paragraphs, so "a" and "b" give "a\nb" with
        // none at the end.
        if (paragraphs++ > 0) addText("\n");
        ++inParagraph;
      } else if (inCell && inParagraph && ns == u"text") {
        if (name == u"s") {
          // The cap bounds the string built here, since addText checks the size only after
          // appending.
          const long long n = repeatOf(part.attribute(QLatin1StringView("text:c")), 65536);
          addText(std::string(static_cast<std::size_t>(n), ' '));
        } else if (name == u"tab") {
          addText("\t");
        } else if (name == u"line-break") {
          addText("\n");
        }
      }
    } else if (x.isCharacters()) {
      if (tableDepth == 1 && inCell && inParagraph && !annotation) addText(detail::utf8(x.text()));
    } else if (x.isEndElement()) {
      const QStringView name = x.name();
      const QStringView ns = x.prefix();
      if (ns == u"table" && name == u"table") {
        if (--tableDepth == 0) tableDone = true;
      } else if (tableDepth != 1) {
        continue;
      } else if (annotation) {
        if (name == u"annotation") --annotation;
      } else if (ns == u"text" && name == u"p" && inParagraph) {
        --inParagraph;
      } else if (ns == u"table" && (name == u"table-cell" || name == u"covered-table-cell")) {
        inCell = false;
        endCell();
      } else if (ns == u"table" && name == u"table-row") {
        inRow = false;
        // Capped, not refused: empty filler may run past the limit, a row with content may not.
        if (cells.empty()) {
          // Empty rows, however many (a sheet's last row ends them).
          row = std::min(row + rowRepeat, kMaxRows);
          continue;
        }
        if (row + rowRepeat > kMaxRows)
          throw Error("Arkusz w pliku " + quote(file.string()) + " ma więcej niż " + std::to_string(kMaxRows) +
                      " wierszy.");
        // Counted before the copies: the row was built once.
        const auto copies = static_cast<std::uint64_t>(rowRepeat);
        // Cells are charged here for every copy. The text was charged once in endCell, so only the
        // further copies are added: a row repeated 3 times adds 2.
        budget.cells(cells.size(), copies);
        budget.text(rowText, copies - 1);
        for (long long i = 0; i < rowRepeat; ++i) {
          // Each repeat gets its own copy, so a change the sink makes to one does not show in the
          // next.
          std::vector<Cell> copy = cells;
          sink(++row, copy);
        }
        cells.clear();
      }
    }
  }
  if (!tableDone && tableDepth == 0) throw Error("Plik " + quote(file.string()) + " nie ma żadnego arkusza.");
}

}  // namespace rodo::exchange
