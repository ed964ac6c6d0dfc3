// XLSX: the workbook names its first sheet, whose relationship gives the part
// that holds it; texts come from the shared strings (or stand in the cell),
// and a number is a date when its cell's style has a date format.
#include <QString>
#include <optional>
#include <unordered_map>

#include "rodo/exchange/sheet.h"
#include "rodo/runtime/text.h"
#include "rodo/runtime/value.h"
#include "sheet_bounds.h"
#include "xml_scanner.h"
#include "zip_entry.h"

namespace rodo::exchange {
namespace {

using detail::utf8;
using detail::XmlPart;
using detail::ZipFile;

// The built-in formats that show a date (with or without the time).
bool builtinDate(int id) { return (id >= 14 && id <= 17) || id == 22; }

// A custom format shows a date when, outside quoted text, escapes and
// [brackets], it has a day or a year, or months without hours or seconds.
bool dateFormat(QStringView code) {
  // "dd.mm.yyyy" sets day and is a date; "mm:ss" sets month and time and is not. In "[Red]0" the
  // bracket state hides the d of Red, which would otherwise count as a day.
  bool day = false, month = false, time = false, quoted = false, bracket = false;
  for (qsizetype i = 0; i < code.size(); ++i) {
    const QChar c = code[i].toLower();
    if (quoted) {
      quoted = c != u'"';
    } else if (bracket) {
      bracket = c != u']';
    } else if (c == u'"') {
      quoted = true;
    } else if (c == u'[') {
      bracket = true;
    } else if (c == u'\\' || c == u'_' || c == u'*') {
      // These three take the character after them as their argument, so it is stepped over: the d
      // in 0\d does not make a date.
      ++i;
    } else if (c == u'd' || c == u'y') {
      day = true;
    } else if (c == u'm') {
      month = true;
    } else if (c == u'h' || c == u's') {
      time = true;
    } else if (c == u';') {
      break;  // the first section says it
    }
  }
  // An m alone is ambiguous: "mmm" is a month, while in "h:mm" it stands for minutes, so a time
  // letter cancels it.
  return day || (month && !time);
}

// "B12" → 1 (columns from 0); nothing for a reference without letters.
std::optional<std::size_t> columnOf(std::string_view reference) {
  // Base 26 with digits from 1 to 26, made zero-based at the end: for "AB7", A gives 1, B gives 1
  // * 26 + 2 = 28, and the result is 27.
  std::size_t column = 0;
  std::size_t i = 0;
  for (; i < reference.size() &&
         ((reference[i] >= 'A' && reference[i] <= 'Z') || (reference[i] >= 'a' && reference[i] <= 'z'));
       ++i) {
    column = column * 26 + static_cast<std::size_t>(upperAscii(reference[i]) - 'A' + 1);
    // Leaving here also keeps a long run of letters from overflowing the sum. The caller drops a
    // cell whose column is kMaxColumns or more.
    if (column > kMaxColumns + 1) return kMaxColumns;  // past what is read
  }
  if (i == 0) return std::nullopt;
  return column - 1;
}

struct Workbook {
  std::string sheetPart;
  bool from1904 = false;
};

// A target with a leading slash counts from the root of the package, where part names have no
// slash: "/xl/a.xml" becomes "xl/a.xml". Another target is relative to the folder:
// "worksheets/a.xml" becomes "xl/worksheets/a.xml".
std::string joinPath(const std::string& folder, const std::string& target) {
  if (!target.empty() && target[0] == '/') return target.substr(1);
  std::string path = folder + target;
  // "xl/../x" is not expected; a target climbing out is left as written.
  return path;
}

// Goes through two parts in turn: the workbook gives the relationship id of the first sheet in
// document order, then the relationships turn that id into a part name. Throws unless that part is
// in the package, so the caller can open it directly.
Workbook workbookOf(const ZipFile& zip) {
  Workbook book;
  std::string relation;
  {
    XmlPart part(zip, "xl/workbook.xml", detail::kSmallPartLimit);
    while (part.next()) {
      if (!part.xml().isStartElement()) continue;
      const QStringView name = part.xml().name();
      if (name == u"workbookPr") {
        const QStringView v = part.xml().attributes().value(QLatin1StringView("date1904"));
        book.from1904 = v == u"1" || v == u"true";
      } else if (name == u"sheet" && relation.empty()) {
        // Compared by local name, since the prefix of r:id is the file's own choice. The sheet's
        // sheetId attribute has another local name and does not match.
        for (const QXmlStreamAttribute& a : part.xml().attributes())
          if (a.name() == u"id") relation = utf8(a.value());
      }
    }
  }
  if (relation.empty()) throw Error("Plik " + quote(zip.path().string()) + " nie ma żadnego arkusza.");
  XmlPart rels(zip, "xl/_rels/workbook.xml.rels", detail::kSmallPartLimit);
  while (rels.next())
    if (rels.xml().isStartElement() && rels.xml().name() == u"Relationship" &&
        utf8(rels.xml().attributes().value(QLatin1StringView("Id"))) == relation)
      book.sheetPart = joinPath("xl/", utf8(rels.xml().attributes().value(QLatin1StringView("Target"))));
  if (book.sheetPart.empty() || !zip.has(book.sheetPart))
    throw Error("Plik " + quote(zip.path().string()) + " jest uszkodzony: brak części z pierwszym arkuszem.");
  return book;
}

// For each cell style: whether it shows a date.
std::vector<bool> dateStyles(const ZipFile& zip) {
  // The index is the position of an xf within cellXfs, which is what a cell's s attribute refers
  // to. Without a styles part the list stays empty, and numbers are then never taken for dates.
  std::vector<bool> styles;
  if (!zip.has("xl/styles.xml")) return styles;
  std::unordered_map<int, bool> custom;
  XmlPart part(zip, "xl/styles.xml", detail::kSmallPartLimit);
  // The styles part has xf elements in cellStyleXfs as well; counting those would shift the
  // indexes.
  bool inCellXfs = false;
  while (part.next()) {
    QXmlStreamReader& x = part.xml();
    if (x.isStartElement()) {
      if (x.name() == u"numFmt") {
        custom[x.attributes().value(QLatin1StringView("numFmtId")).toInt()] =
            dateFormat(x.attributes().value(QLatin1StringView("formatCode")));
      } else if (x.name() == u"cellXfs") {
        inCellXfs = true;
      } else if (inCellXfs && x.name() == u"xf") {
        const int id = x.attributes().value(QLatin1StringView("numFmtId")).toInt();
        const auto it = custom.find(id);
        // Looked up as the xf is read, so the numFmt elements must come first, as the format
        // orders them. A format defined in the file wins over the built-in meaning of the same id.
        styles.push_back(it != custom.end() ? it->second : builtinDate(id));
      }
    } else if (x.isEndElement() && x.name() == u"cellXfs") {
      inCellXfs = false;
    }
  }
  return styles;
}

// The shared strings, one after another in one text (a string of its own
// for each, tens of bytes, would make a part of "<si/>" by the million take
// gigabytes); rich text is its runs joined, phonetic hints left out.
class SharedStrings {
 public:
  explicit SharedStrings(const ZipFile& zip) {
    if (!zip.has("xl/sharedStrings.xml")) return;
    XmlPart part(zip, "xl/sharedStrings.xml", detail::kHeldPartLimit);
    bool inText = false;
    int phonetic = 0;
    while (part.next()) {
      QXmlStreamReader& x = part.xml();
      if (x.isStartElement()) {
        // Drops text that came after the last closed string, so the new one starts exactly where
        // that one ended. The resize after the loop does the same for a tail.
        if (x.name() == u"si") text_.resize(ends_.empty() ? 0 : ends_.back());
        if (x.name() == u"rPh") ++phonetic;
        if (x.name() == u"t" && !phonetic) inText = true;
      } else if (x.isEndElement()) {
        if (x.name() == u"t") inText = false;
        if (x.name() == u"rPh" && phonetic) --phonetic;
        if (x.name() == u"si") ends_.push_back(text_.size());
      } else if (x.isCharacters() && inText) {
        text_ += utf8(x.text());
        // Only the string being read is measured, from the end of the last closed one, and on each
        // append, so a long one is refused before its end tag.
        if (text_.size() - (ends_.empty() ? 0 : ends_.back()) > detail::kCellTextLimit)
          part.damaged("tekst wspólny dłuższy niż " + detail::megabytes(detail::kCellTextLimit));
      }
    }
    text_.resize(ends_.empty() ? 0 : ends_.back());
  }
  std::size_t size() const { return ends_.size(); }
  // The index must be below size(); nothing is checked here, and readXlsx tests it first. The view
  // points into text_ and lives no longer than this object.
  std::string_view operator[](std::size_t i) const {
    const std::size_t from = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(from, ends_[i] - from);
  }

 private:
  std::string text_;
  // Where each string ends in text_; it starts where the one before ends. "ab", "" and "cde" make
  // text_ "abcde" with ends 2, 2 and 5, so string 1 runs from 2 to 2 and is empty.
  std::vector<std::size_t> ends_;
};

// A date serial (days since 1899-12-30, or 1904-01-01) as ISO.
std::optional<std::string> serialDate(double serial, bool from1904) {
  // Written as a negation so that NaN is refused too; the bounds also keep the cast to int32_t in
  // range.
  if (!(serial >= 0 && serial < 2958466)) return std::nullopt;
  const int32_t epoch = from1904 ? Date::fromYmd(1904, 1, 1).days() : Date::fromYmd(1899, 12, 30).days();
  // The cast cuts off the fraction, which is the time of day: 61.75 counted from 1899-12-30 gives
  // 1900-03-01.
  const Date d = Date::fromDays(epoch + static_cast<int32_t>(serial));
  if (d.isEmpty()) return std::nullopt;
  return d.iso();
}

}  // namespace

// Styles and shared strings are loaded before the sheet, because its cells refer to both by index.
// The sheet itself is streamed: each row goes to the sink at its end tag, so when a later row
// throws, the sink has already had the earlier ones.
void readXlsx(const std::filesystem::path& file, const RowSink& sink, const Progress& progress) {
  const ZipFile zip(file);
  if (!zip.has("xl/workbook.xml"))
    throw Error("Plik " + quote(file.string()) + " nie jest arkuszem XLSX (brak części xl/workbook.xml).");
  const Workbook book = workbookOf(zip);
  const std::vector<bool> dates = dateStyles(zip);
  const SharedStrings strings(zip);

  // The sheet is the big part: read with the scanner made for it.
  detail::XmlScanner part(zip, book.sheetPart, detail::kSheetPartLimit, progress);
  detail::SheetBudget budget(file);
  using T = detail::XmlScanner::Token;
  std::vector<Cell> cells;
  long long row = 0;
  // Where the next cell goes when it has no usable reference: one past the previous cell.
  std::size_t column = 0;
  std::string type, value, inlineText;
  std::optional<long long> style;
  enum class In { None, Value, Inline } in = In::None;
  int phonetic = 0;
  bool inSheetData = false, inRow = false, inCell = false;
  const auto tooManyRows = [&] {
    return Error("Arkusz w pliku " + quote(file.string()) + " ma więcej niż " + std::to_string(kMaxRows) + " wierszy.");
  };
  for (T token; (token = part.next()) != T::Done;) {
    const std::string_view name = part.name();
    if (token == T::Start) {
      if (name == "sheetData") {
        inSheetData = true;
      } else if (!inSheetData) {
        continue;
      } else if (name == "row") {
        if (inRow) part.damaged("wiersz w wierszu");
        inRow = true;
        const std::string_view r = part.attribute("r");
        if (r.empty()) {
          if (++row > kMaxRows) throw tooManyRows();
        } else if (const auto n = detail::wholeIn(r, 1, kMaxRows)) {
          // After row 5, a row marked 3 becomes 6, so the numbers given to the sink always rise.
          // That step can pass kMaxRows even when the number read does not, hence the second test.
          row = std::max(*n, row + 1);  // rows out of order keep counting on
          if (row > kMaxRows) throw tooManyRows();
        } else if (const auto any = numberOf(r); any && *any > static_cast<double>(kMaxRows)) {
          throw tooManyRows();
        } else {
          // Reached by 0, a negative number, a fraction or text; a number above the limit has been
          // reported as too many rows.
          part.damaged("nieprawidłowy numer wiersza " + quote(r.substr(0, 20)));
        }
        cells.clear();
        column = 0;
      } else if (name == "c") {
        if (!inRow) part.damaged("komórka poza wierszem");
        if (inCell) part.damaged("komórka w komórce");
        // Only the letters of the reference count; its row digits are ignored. References may go
        // backwards, and of two filled cells in the same column the later one stays.
        if (const auto c = columnOf(part.attribute("r"))) column = *c;
        // Copied, because the view points into the scanner's attributes, which the next start tag
        // replaces.
        type = part.attribute("t");
        const std::string_view s = part.attribute("s");  // none: the first style
        // With no styles the upper bound is -1, so nothing fits and style stays empty. A style
        // that has a value is therefore a valid index into dates.
        style = detail::wholeIn(s.empty() ? "0" : s, 0, static_cast<long long>(dates.size()) - 1);
        value.clear();
        inlineText.clear();
        inCell = true;
      } else if (inCell && name == "v") {
        in = In::Value;
      } else if (inCell && name == "rPh") {
        ++phonetic;
      } else if (inCell && name == "t" && !phonetic) {
        in = In::Inline;
      }
    } else if (token == T::Text) {
      std::string& into = in == In::Value ? value : inlineText;
      if (in != In::None) {
        // The scanner may hand over one text in several pieces, so they are joined here and the
        // joined size is tested after each.
        into += part.text();
        budget.cellText(into.size(), row);
      }
    } else if (token == T::End) {
      if (!inSheetData) {
        continue;
      } else if (name == "v" || name == "t") {
        in = In::None;
      } else if (name == "rPh") {
        if (phonetic) --phonetic;
      } else if (name == "c") {
        inCell = false;
        // Skips the increment at the end of this branch as well, so cells without a reference that
        // follow are dropped too.
        if (column >= kMaxColumns) continue;
        Cell cell;
        const std::string_view v = trimBlanks(value);
        if (type == "s") {
          const auto i = numberOf(v);
          if (!i || *i < 0 || *i >= static_cast<double>(strings.size()))
            throw Error("Plik " + quote(file.string()) +
                        " jest uszkodzony: komórka odwołuje się do tekstu, którego nie ma.");
          const std::string_view shared = strings[static_cast<std::size_t>(*i)];
          budget.text(shared.size());  // before the copy: one text may stand in every cell
          cell = {Cell::Kind::Text, std::string(shared)};
        } else if (type == "inlineStr") {
          cell = {Cell::Kind::Text, inlineText};
        } else if (type == "str" || type == "e") {
          cell = {Cell::Kind::Text, value};
        } else if (type == "b") {
          cell = {Cell::Kind::Logical, v == "1" || v == "true" ? "1" : "0"};
        } else if (type == "d") {
          // Keeps the day of a date with a time: "2024-03-05T10:30:00" becomes "2024-03-05".
          cell = {Cell::Kind::Date, std::string(v.substr(0, 10))};
        } else if (!v.empty()) {
          const bool isDate = style && dates[static_cast<std::size_t>(*style)];
          const auto n = numberOf(v);
          if (isDate && n)
            if (const auto iso = serialDate(*n, book.from1904)) cell = {Cell::Kind::Date, *iso};
          // Also the way out for a date-styled value that serialDate refuses, such as -5: it stays
          // a number, in the text the file has.
          if (cell.kind == Cell::Kind::Empty) cell = {Cell::Kind::Number, std::string(v)};
        }
        // An empty text must not count as content, or it would lengthen the row below.
        if (cell.kind == Cell::Kind::Text && cell.text.empty()) cell.kind = Cell::Kind::Empty;
        // Shared texts were counted before their copy; counting them here again would charge them
        // twice.
        if (type != "s") budget.text(cell.text.size());
        if (cell.kind != Cell::Kind::Empty) {
          // Grows the row only for a filled cell, so a row ends at its last filled column. If C is
          // the only one, column is 2 and the row gets three cells, the first two empty.
          if (cells.size() <= column) cells.resize(column + 1);
          cells[column] = std::move(cell);
        }
        ++column;
      } else if (name == "row") {
        inRow = false;
        budget.cells(cells.size());
        // A row without content is not handed over; the sink sees the gap from the row number.
        if (!cells.empty()) sink(row, cells);
        cells.clear();
      } else if (name == "sheetData") {
        break;  // nothing after it holds cells
      }
    }
  }
}

}  // namespace rodo::exchange
