// The export's walk: the job's visible columns, the rows of its work area
// in the area's view, each value made a cell as the browser shows it (dates
// kept dates), handed to the writer of the format.
#include "rodo/exchange/export.h"

#include <QString>

#include "output_file.h"
#include "rodo/data/database.h"
#include "rodo/print/area_cursor.h"
#include "rodo/runtime/text.h"
#include "sheet_writer.h"

namespace rodo::exchange {
namespace {

// Progress is told every this many rows.
constexpr long long kProgressEvery = 500;

struct FormatInfo {
  Format format;
  std::string_view extension;
  std::string_view name;
};
constexpr FormatInfo kFormats[] = {
    {Format::Xlsx, "xlsx", "XLSX"},
    {Format::Ods, "ods", "ODS"},
    {Format::Csv, "csv", "CSV"},
};

const FormatInfo& infoOf(Format format) {
  for (const FormatInfo& f : kFormats)
    if (f.format == format) return f;
  return kFormats[0];
}

std::string headerText(const std::string& header) {
  std::string out = header;
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

// A cell as the browser shows the value: a date column's date as a date
// (the empty date an empty cell), everything else as its shown text.
ExportCell cellOf(const Value& value, const rodo::print::Column& column) {
  ExportCell cell;
  if (column.type == 'D' && !column.logical) {
    std::optional<Date> date;
    if (value.isDate())
      date = value.asDate();
    else if (value.isText())
      date = Date::fromIso(trimBlanks(value.asText()));
    if (date) {
      if (!date->isEmpty()) {
        cell.kind = ExportCell::Kind::Date;
        cell.date = *date;
      }
      return cell;
    }
  }
  const QString text = rodo::print::cellText(value, column);
  if (!text.isEmpty()) {
    cell.kind = ExportCell::Kind::Text;
    cell.text = text.toStdString();
  }
  return cell;
}

// UTF-16 units of a UTF-8 text: a spreadsheet's cell limit counts them.
std::size_t utf16Length(std::string_view text) {
  std::size_t n = 0;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c & 0xC0) != 0x80) ++n;  // a character starts
    if ((c & 0xF8) == 0xF0) ++n;  // beyond the basic plane: a surrogate pair
  }
  return n;
}

std::string tooLong(const FormatInfo& f, long long record, const std::string& label, const std::string& column,
                    std::size_t length, std::size_t limit) {
  std::string shown = label;
  if (utf16Length(shown) > 60) {
    const QString q = QString::fromStdString(shown);
    shown = q.left(57).toStdString() + "…";
  }
  return "Nie można wyeksportować rejestru do pliku " + std::string(f.name) + ": w rekordzie nr " +
         std::to_string(record) + (shown.empty() ? std::string() : " (" + quote(shown) + ")") + " kolumna " +
         quote(column) + " ma " + std::to_string(length) + " znaków, a komórka arkusza " + std::string(f.name) +
         " mieści najwyżej " + std::to_string(limit) +
         ". Wyeksportuj rejestr do pliku ODS albo CSV: zmieszczą cały tekst.";
}

}  // namespace

std::optional<Format> formatOfFile(const std::filesystem::path& file) {
  const std::string ext = file.extension().string();
  if (ext.size() < 2) return std::nullopt;
  for (const FormatInfo& f : kFormats)
    if (sameName(std::string_view(ext).substr(1), f.extension)) return f.format;
  return std::nullopt;
}

std::string_view extensionOf(Format format) { return infoOf(format).extension; }

ExportResult exportRows(const rodo::print::PrintJob& job, Format format, const std::filesystem::path& file,
                        const RowProgress& progress) {
  ExportResult result;
  const FormatInfo& info = infoOf(format);
  try {
    if (!job.area) throw WriteError("Eksport: rejestr nie ma obszaru roboczego.");
    std::vector<rodo::print::Column> columns;
    for (const rodo::print::Column& c : job.columns)
      if (c.width > 0 && c.accessor.isBlock()) columns.push_back(c);
    std::vector<std::string> titles;
    std::vector<int> widths;
    for (const rodo::print::Column& c : columns) {
      titles.push_back(headerText(c.header));
      widths.push_back(c.width);
    }

    OutputFile out(file);
    const std::string sheet = job.area->table();
    std::unique_ptr<SheetWriter> writer = format == Format::Xlsx  ? xlsxWriter(out, sheet)
                                          : format == Format::Ods ? odsWriter(out, sheet)
                                                                  : csvWriter(out);
    const std::size_t limit = writer->cellLimit();
    writer->header(titles, widths);

    rodo::print::AreaCursor cursor(*job.area, columns);
    // Row by row in the view's order: each page of record numbers comes with
    // its rows, which the reads that follow take (one statement a page, not
    // one a record).
    const long long total = job.area->count();
    if (progress && !progress(0, total)) {
      result.cancelled = true;
      return result;
    }
    std::vector<Value> values;
    std::vector<ExportCell> cells(columns.size());
    for (long long row = 0; row < total; ++row) {
      const long long record = job.area->recnoAt(row);
      if (record <= 0) continue;
      job.area->goTo(record);
      if (job.area->atEnd()) continue;  // removed by another session meanwhile
      cursor.readValues(values);
      for (std::size_t i = 0; i < columns.size(); ++i) {
        cells[i] = cellOf(values[i], columns[i]);
        if (limit && cells[i].kind == ExportCell::Kind::Text)
          if (const std::size_t n = utf16Length(cells[i].text); n > limit) {
            const std::string label = cells[0].kind == ExportCell::Kind::Text && i > 0 ? cells[0].text : std::string();
            throw WriteError(tooLong(info, record, label, titles[i], n, limit));
          }
      }
      writer->row(cells);
      ++result.rows;
      if (progress && result.rows % kProgressEvery == 0 && !progress(result.rows, total)) {
        result.cancelled = true;
        return result;
      }
    }
    writer->finish();
    writer.reset();
    out.commit();
    if (progress) progress(result.rows, total);
    result.ok = true;
  } catch (const std::exception& e) {
    result.error = e.what();
    result.rows = 0;
  }
  return result;
}

}  // namespace rodo::exchange
