/*
 * Turns rows of typed cells into XLSX, ODS and CSV files, packs ready-made XML into archives, and
 * runs soffice to convert a file. An ODS made from rows takes two calls: odsContent builds the
 * XML, wrapped by odsTable, and writeOdsContent zips it. Both archive writers queue their parts
 * through addPart, and the archive is written only at zip_close. The XLSX and archive writers
 * throw std::runtime_error when a file can't be opened or closed, while the conversion answers
 * nothing and gives a reason.
 */
#include "sheet_files.h"

#include <xlsxwriter.h>
#include <zip.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace rodo::test {
namespace {

// Works byte by byte. UTF-8 letters pass through whole, since no byte of a multi-byte character
// equals one of the four ASCII marks. The double quote is escaped too, so the result also fits
// inside a double-quoted attribute.
std::string xmlEscaped(const std::string& s) {
  std::string out;
  for (const char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A text as ODS paragraphs: lines as text:p, runs of blanks as text:s.
std::string odsParagraphs(const std::string& text) {
  std::string out = "<text:p>";
  std::size_t spaces = 0;
  // Blanks are only counted as they come and written when the run ends, because XML readers of ODF
  // collapse a run of plain blanks into one.
  const auto flush = [&] {
    if (spaces == 1) out += ' ';
    // The first blank is a plain one and the element counts the rest: three blanks give one blank
    // and text:c="2".
    if (spaces > 1) out += " <text:s text:c=\"" + std::to_string(spaces - 1) + "\"/>";
    spaces = 0;
  };
  for (const char c : text) {
    if (c == ' ') {
      ++spaces;
      continue;
    }
    flush();
    // A line break closes one paragraph and opens the next, so "a\n\nb" gives three, the middle
    // one empty.
    if (c == '\n')
      out += "</text:p><text:p>";
    else
      out += xmlEscaped(std::string(1, c));
  }
  // Blanks at the end of the text have no character after them to trigger the flush in the loop.
  flush();
  return out + "</text:p>";
}

// The data is copied to the heap because libzip reads a buffer source only at zip_close, when the
// caller's string may be gone. The copy comes from malloc because the last argument of
// zip_source_buffer, 1, makes libzip release it with free().
void addPart(zip_t* zip, const char* name, const std::string& data, bool store = false) {
  // libzip takes no buffer of an empty part: it is given none.
  char* copy = data.empty() ? nullptr : static_cast<char*>(std::malloc(data.size()));
  std::copy(data.begin(), data.end(), copy);
  zip_source_t* source = zip_source_buffer(zip, copy, data.size(), 1);
  const zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_OVERWRITE);
  if (index < 0) throw std::runtime_error("zip_file_add");
  // Entries are compressed by default; this keeps the bytes as they are.
  if (store) zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
}

}  // namespace

void writeXlsx(const std::filesystem::path& file, const SheetRows& rows) {
  lxw_workbook* book = workbook_new(file.c_str());
  if (!book) throw std::runtime_error("workbook_new");
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  lxw_format* date = workbook_add_format(book);
  format_set_num_format(date, "dd.mm.yyyy");
  // Row and column are the zero-based positions in the vectors. An empty cell matches no branch,
  // so nothing is written there and its neighbours keep their places.
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const auto row = static_cast<lxw_row_t>(r);
      const auto col = static_cast<lxw_col_t>(c);
      const SheetValue& v = rows[r][c];
      if (const auto* s = std::get_if<std::string>(&v))
        worksheet_write_string(sheet, row, col, s->c_str(), nullptr);
      else if (const auto* n = std::get_if<double>(&v))
        worksheet_write_number(sheet, row, col, *n, nullptr);
      else if (const auto* d = std::get_if<Date>(&v)) {
        // The zeros are hour, minute and second: the cell holds a whole day.
        lxw_datetime dt{d->year(), d->month(), d->day(), 0, 0, 0};
        worksheet_write_datetime(sheet, row, col, &dt, date);
      } else if (const auto* b = std::get_if<bool>(&v))
        worksheet_write_boolean(sheet, row, col, *b, nullptr);
      else if (const auto* serial = std::get_if<DateSerial>(&v))
        worksheet_write_number(sheet, row, col, serial->serial, date);
    }
  // The workbook is assembled and written here, and the call also frees the book with its sheet
  // and format, so none of them may be used afterwards.
  if (workbook_close(book) != LXW_NO_ERROR) throw std::runtime_error("workbook_close");
}

void writeXlsxSheet(const std::filesystem::path& file, const std::string& sheetXml, const std::string& sharedStringsXml,
                    const std::string& stylesXml) {
  int error = 0;
  // Truncating drops the entries of an archive already at this path, so parts from an earlier call
  // can't linger.
  zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) throw std::runtime_error("zip_open");
  // The sheet is found in two steps: r:id="rId1" here matches the Id in the relationships part,
  // whose Target is relative to the xl folder.
  addPart(zip, "xl/workbook.xml",
          "<workbook xmlns:r=\"r\"><sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
  addPart(zip, "xl/_rels/workbook.xml.rels",
          "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
  addPart(zip, "xl/worksheets/sheet1.xml", sheetXml);
  // An empty string means the part is left out, not written empty.
  if (!sharedStringsXml.empty()) addPart(zip, "xl/sharedStrings.xml", sharedStringsXml);
  if (!stylesXml.empty()) addPart(zip, "xl/styles.xml", stylesXml);
  if (zip_close(zip) != 0) throw std::runtime_error("zip_close");
}

// The rows are inserted unescaped, so they must be well-formed XML already and may use only the
// office, table and text prefixes declared here.
std::string odsTable(const std::string& rowsXml) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
         "<office:body><office:spreadsheet><table:table table:name=\"Arkusz1\">" +
         rowsXml + "</table:table></office:spreadsheet></office:body></office:document-content>";
}

std::string odsContent(const SheetRows& rows) {
  std::string out;
  for (const auto& row : rows) {
    out += "<table:table-row>";
    for (const SheetValue& v : row) {
      if (const auto* s = std::get_if<std::string>(&v))
        out += "<table:table-cell office:value-type=\"string\">" + odsParagraphs(*s) + "</table:table-cell>";
      else if (const auto* n = std::get_if<double>(&v))
        out += "<table:table-cell office:value-type=\"float\" office:value=\"" + numberText(*n, 15) + "\"><text:p>" +
               numberText(*n, 15) + "</text:p></table:table-cell>";
      else if (const auto* d = std::get_if<Date>(&v))
        out += "<table:table-cell office:value-type=\"date\" office:date-value=\"" + d->iso() + "\"><text:p>" +
               d->display() + "</text:p></table:table-cell>";
      else if (const auto* b = std::get_if<bool>(&v))
        out += std::string("<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"") +
               (*b ? "true" : "false") + "\"><text:p>" + (*b ? "PRAWDA" : "FAŁSZ") + "</text:p></table:table-cell>";
      else
        out += "<table:table-cell/>";
    }
    out += "</table:table-row>";
  }
  return odsTable(out);
}

void writeOdsContent(const std::filesystem::path& file, const std::string& contentXml) {
  int error = 0;
  zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) throw std::runtime_error("zip_open");
  // ODF wants the mimetype entry first and uncompressed, so that the type can be read straight
  // from the start of the file; it must stay ahead of the other parts.
  addPart(zip, "mimetype", "application/vnd.oasis.opendocument.spreadsheet", true);
  addPart(zip, "content.xml", contentXml);
  addPart(zip, "META-INF/manifest.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
          "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"><manifest:file-entry "
          "manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
          "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
          "</manifest:manifest>");
  if (zip_close(zip) != 0) throw std::runtime_error("zip_close");
}

void writeCsv(const std::filesystem::path& file, const SheetRows& rows, bool bom) {
  // Binary mode keeps the "\r\n" below as written on every platform.
  std::ofstream out(file, std::ios::binary);
  if (bom) out << "\xEF\xBB\xBF";
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      // The separator goes before each cell but the first, so an empty cell keeps its place: a
      // text a, nothing and true give "a";;Tak.
      if (c) out << ';';
      const SheetValue& v = row[c];
      if (const auto* s = std::get_if<std::string>(&v)) {
        out << '"';
        // A quote inside a text is doubled, so a"b becomes "a""b"; separators and line breaks need
        // no change within the quotes.
        for (const char ch : *s) out << (ch == '"' ? "\"\"" : std::string(1, ch));
        out << '"';
      } else if (const auto* n = std::get_if<double>(&v)) {
        out << numberText(*n, 15);
      } else if (const auto* d = std::get_if<Date>(&v)) {
        out << d->iso();
      } else if (const auto* b = std::get_if<bool>(&v)) {
        out << (*b ? "Tak" : "Nie");
      }
    }
    out << "\r\n";
  }
}

std::optional<std::filesystem::path> convertWithLibreOffice(const std::filesystem::path& file,
                                                            const std::string& format,
                                                            const std::filesystem::path& folder, std::string& why) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
    why = "soffice (LibreOffice) is not installed";
    return std::nullopt;
  }
  // With a profile of its own, soffice doesn't hand the work to an instance already running under
  // the user's profile.
  const std::filesystem::path profile = folder / "lo-profile";
  // CSV read as UTF-8 with ';' and '"' (filter options 59,34,76).
  const std::string filter = file.extension() == ".csv" ? " --infilter=CSV:59,34,76,1" : "";
  const std::string command = "cd '" + folder.string() + "' && soffice -env:UserInstallation=file://" +
                              profile.string() + " --headless" + filter + " --convert-to " + format + " --outdir '" +
                              folder.string() + "' '" + file.string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    why = "soffice failed to convert the file";
    return std::nullopt;
  }
  // The expected name is built the way soffice names its output: a.csv with format xlsx gives
  // a.xlsx in the folder. The format must therefore be a bare extension.
  std::filesystem::path out = folder / file.filename();
  out.replace_extension("." + format);
  // A zero exit status alone doesn't prove that a file was written.
  if (!std::filesystem::exists(out)) {
    why = "soffice wrote no file";
    return std::nullopt;
  }
  return out;
}

}  // namespace rodo::test
