// ODS: the first table of content.xml. Repeated rows and cells (an ODS file
// says "the next 1,048,000 rows are empty" in one element) are counted, never
// spelt out, unless they hold something.
#include <QString>

#include "rodo/exchange/sheet.h"
#include "rodo/runtime/text.h"
#include "rodo/runtime/value.h"
#include "zip_entry.h"

namespace rodo::exchange {
namespace {

using detail::XmlPart;
using detail::ZipFile;

// An absent, unreadable, zero or negative count means one, so an element always stands for at
// least itself.
long long repeatOf(QStringView text) {
  bool ok = false;
  const long long n = text.toLongLong(&ok);
  return ok && n > 0 ? n : 1;
}

}  // namespace

// Walks the XML once, gathering a cell's text between its start and end tags, a row's cells until
// the row ends, and handing each filled row to the sink with its number in the sheet, counted from
// 1.
void readOds(const std::filesystem::path& file, const RowSink& sink, const Progress& progress) {
  const ZipFile zip(file);
  if (!zip.has("content.xml"))
    throw Error("Plik " + quote(file.string()) + " nie jest arkuszem ODS (brak części content.xml).");
  XmlPart part(zip, "content.xml", detail::kSheetPartLimit, progress);

  int tableDepth = 0;  // inside the first table (nested tables deeper)
  bool tableDone = false;
  std::vector<Cell> cells;
  long long row = 0, rowRepeat = 1;
  std::size_t column = 0;
  bool inCell = false;
  long long cellRepeat = 1;
  Cell cell;
  QString text;
  // paragraphs counts those of the current cell, with -1 meaning that the text came from an
  // attribute. The other two are nesting depths.
  int paragraphs = 0, inParagraph = 0, annotation = 0;

  const auto endCell = [&] {
    // Only here is it settled whether an untyped or string cell is text or empty. Typed cells keep
    // the value of their attribute and ignore the collected text.
    if (cell.kind == Cell::Kind::Text || cell.kind == Cell::Kind::Empty) {
      cell.text = text.toStdString();
      cell.kind = cell.text.empty() ? Cell::Kind::Empty : Cell::Kind::Text;
    }
    if (cell.kind == Cell::Kind::Empty) {
      // Empty cells move the column without growing the row, so a row of only empty cells leaves
      // the vector empty.
      column += static_cast<std::size_t>(std::min<long long>(cellRepeat, static_cast<long long>(kMaxColumns)));
      return;
    }
    for (long long i = 0; i < cellRepeat && column < kMaxColumns; ++i, ++column) {
      // The resize fills the gap left by empty cells: "A", three empty cells and "B" put "B" at
      // index 4. Columns from kMaxColumns on are dropped.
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
        // Everything inside a cell's comment is skipped, as its paragraphs would otherwise join
        // the cell's text.
        if (name == u"annotation") ++annotation;
      } else if (ns == u"office" && name == u"annotation") {
        ++annotation;
      } else if (ns == u"table" && name == u"table-row") {
        rowRepeat = repeatOf(part.attribute(QLatin1StringView("table:number-rows-repeated")));
        cells.clear();
        column = 0;
      } else if (ns == u"table" && (name == u"table-cell" || name == u"covered-table-cell")) {
        inCell = true;
        cellRepeat = repeatOf(part.attribute(QLatin1StringView("table:number-columns-repeated")));
        cell = {};
        text.clear();
        paragraphs = 0;
        const QStringView type = part.attribute(QLatin1StringView("office:value-type"));
        if (type == u"float" || type == u"percentage" || type == u"currency") {
          cell = {Cell::Kind::Number, detail::utf8(part.attribute(QLatin1StringView("office:value")))};
        } else if (type == u"date") {
          // The first ten characters drop a time: "2024-05-17T08:30:00" becomes "2024-05-17".
          cell = {Cell::Kind::Date, detail::utf8(part.attribute(QLatin1StringView("office:date-value")).left(10))};
        } else if (type == u"boolean") {
          cell = {Cell::Kind::Logical,
                  part.attribute(QLatin1StringView("office:boolean-value")) == u"true" ? "1" : "0"};
        } else if (type == u"string") {
          const QStringView value = part.attribute(QLatin1StringView("office:string-value"));
          if (!value.isNull()) {  // the value, not the paragraphs
            text = value.toString();
            paragraphs = -1;
          }
        }
      } else if (inCell && ns == u"text" && name == u"p" && paragraphs >= 0) {
        // Paragraphs are joined by a line break, with none before the first: "a" and "b" give
        // "a\nb".
        if (paragraphs++ > 0) text += u'\n';
        ++inParagraph;
      } else if (inCell && inParagraph && ns == u"text") {
        if (name == u"s") {
          // A run of spaces is coded as a count; the cap keeps a huge count from filling memory.
          const long long n = std::min<long long>(repeatOf(part.attribute(QLatin1StringView("text:c"))), 65536);
          text += QString(static_cast<qsizetype>(n), u' ');
        } else if (name == u"tab") {
          text += u'\t';
        } else if (name == u"line-break") {
          text += u'\n';
        }
      }
    } else if (x.isCharacters()) {
      // Characters outside a paragraph are the file's own layout, not content.
      if (tableDepth == 1 && inCell && inParagraph && !annotation) text += x.text();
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
        if (cells.empty()) {
          // Only the number advances, so the rows that follow keep their true numbers and a
          // million empty rows cost one addition. The row limit is not applied to them.
          row += rowRepeat;  // empty rows, however many
          continue;
        }
        // Tested before the first repeat goes out, so a row repeated past the limit is not
        // delivered in part.
        if (row + rowRepeat > kMaxRows)
          throw Error("Arkusz w pliku " + quote(file.string()) + " ma więcej niż " + std::to_string(kMaxRows) +
                      " wierszy.");
        for (long long i = 0; i < rowRepeat; ++i) {
          // The sink takes the cells by a changeable reference, so each repeat gets its own copy.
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
