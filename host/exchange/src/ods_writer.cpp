// An OpenDocument spreadsheet: a zip holding "mimetype" first and stored,
// META-INF/manifest.xml, styles.xml and content.xml, the last written row by
// row as the export goes. Dates are date cells shown DD.MM.YYYY (those
// before the Gregorian calendar: texts as shown); a text's lines are
// paragraphs of its cell, its spaces kept.
#include <string_view>

#include "output_file.h"
#include "sheet_writer.h"
#include "zip_writer.h"

namespace rodo::exchange {
namespace {

// The format's dates are Gregorian all the way back, but Calc shows a date
// before the calendar began (15 October 1582) in the Julian calendar, days
// apart: those go out as texts, as shown.
const Date kFirstGregorianDate = Date::fromYmd(1582, 10, 15);

constexpr std::string_view kMimeType = "application/vnd.oasis.opendocument.spreadsheet";

constexpr std::string_view kManifest =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">
 <manifest:file-entry manifest:full-path="/" manifest:version="1.2" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>
 <manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
 <manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>
</manifest:manifest>
)";

constexpr std::string_view kStyles =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-styles xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" office:version="1.2"><office:styles/></office:document-styles>
)";

// The date style, the header's bold, wrapped multi-line texts; column
// styles follow, one per column.
constexpr std::string_view kContentStart =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" office:version="1.2"><office:automatic-styles><number:date-style style:name="N1"><number:day number:style="long"/><number:text>.</number:text><number:month number:style="long"/><number:text>.</number:text><number:year number:style="long"/></number:date-style><style:style style:name="ceD" style:family="table-cell" style:data-style-name="N1"/><style:style style:name="ceH" style:family="table-cell"><style:table-cell-properties fo:wrap-option="wrap"/><style:text-properties fo:font-weight="bold"/></style:style><style:style style:name="ceW" style:family="table-cell"><style:table-cell-properties fo:wrap-option="wrap"/></style:style>)";

// Bytes XML 1.0 cannot hold: control characters other than the tab (line
// breaks never reach here). U+FFFE and U+FFFF are dropped in paragraph().
bool isXmlChar(unsigned char c) { return c >= 0x20 || c == '\t'; }

class OdsWriter : public SheetWriter {
 public:
  OdsWriter(OutputFile& out, const std::string& sheetName) : zip_(out), sheet_(sheetName) {
    zip_.addStored("mimetype", kMimeType);
    zip_.begin("META-INF/manifest.xml");
    zip_.write(kManifest);
    zip_.begin("styles.xml");
    zip_.write(kStyles);
    zip_.begin("content.xml");
    buffer_.reserve(kFlushAt + 4096);
  }

  void header(const std::vector<std::string>& titles, const std::vector<int>& widths) override {
    buffer_ += kContentStart;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      // About 2.2 mm per character of the browser's width (whole millimetres:
      // no decimal separator of the locale gets into the file).
      buffer_ += "<style:style style:name=\"co" + std::to_string(i) +
                 "\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"" +
                 std::to_string(widths[i] * 22 / 10 + 3) + "mm\"/></style:style>";
    }
    buffer_ += "</office:automatic-styles><office:body><office:spreadsheet><table:table table:name=\"";
    escapeAttribute(sheet_);
    buffer_ += "\">";
    for (std::size_t i = 0; i < widths.size(); ++i)
      buffer_ += "<table:table-column table:style-name=\"co" + std::to_string(i) + "\"/>";
    buffer_ += "<table:table-row>";
    for (const std::string& t : titles) {
      buffer_ += "<table:table-cell table:style-name=\"ceH\" office:value-type=\"string\">";
      paragraphs(t);
      buffer_ += "</table:table-cell>";
    }
    buffer_ += "</table:table-row>";
    flushIfFull();
  }

  void row(const std::vector<ExportCell>& cells) override {
    buffer_ += "<table:table-row>";
    for (const ExportCell& c : cells) {
      if (c.kind == ExportCell::Kind::Date && c.date < kFirstGregorianDate) {
        buffer_ += "<table:table-cell office:value-type=\"string\"><text:p>";
        buffer_ += c.date.display();
        buffer_ += "</text:p></table:table-cell>";
      } else if (c.kind == ExportCell::Kind::Date) {
        const std::string iso = c.date.iso();
        buffer_ += "<table:table-cell table:style-name=\"ceD\" office:value-type=\"date\" office:date-value=\"";
        buffer_ += iso;
        buffer_ += "\"><text:p>";
        buffer_ += c.date.display();
        buffer_ += "</text:p></table:table-cell>";
      } else if (c.kind == ExportCell::Kind::Text && !c.text.empty()) {
        buffer_ += c.text.find_first_of("\r\n") == std::string::npos
                       ? "<table:table-cell office:value-type=\"string\">"
                       : "<table:table-cell table:style-name=\"ceW\" office:value-type=\"string\">";
        paragraphs(c.text);
        buffer_ += "</table:table-cell>";
      } else {
        buffer_ += "<table:table-cell/>";
      }
    }
    buffer_ += "</table:table-row>";
    flushIfFull();
  }

  void finish() override {
    buffer_ += "</table:table></office:spreadsheet></office:body></office:document-content>";
    zip_.write(buffer_);
    buffer_.clear();
    zip_.finish();
  }

 private:
  static constexpr std::size_t kFlushAt = 1 << 16;

  void flushIfFull() {
    if (buffer_.size() < kFlushAt) return;
    zip_.write(buffer_);
    buffer_.clear();
  }

  // One character of a text or an attribute, escaped for XML; what XML
  // cannot hold is left out.
  void escaped(char ch) {
    switch (ch) {
      case '&':
        buffer_ += "&amp;";
        break;
      case '<':
        buffer_ += "&lt;";
        break;
      case '>':
        buffer_ += "&gt;";
        break;
      case '"':
        buffer_ += "&quot;";
        break;
      default:
        if (isXmlChar(static_cast<unsigned char>(ch))) buffer_ += ch;
    }
  }

  void escapeAttribute(std::string_view text) {
    for (char ch : text) escaped(ch);
  }

  // One paragraph per line (CRLF, CR and LF each end one). A space is
  // written as is only between two other characters; at a line's ends and
  // after another space it is <text:s/>, which OpenDocument does not fold
  // away. Characters XML cannot hold (control characters but the tab) are
  // left out: no XML reader would open the file otherwise.
  void paragraphs(std::string_view text) {
    std::size_t start = 0;
    while (true) {
      std::size_t end = text.find_first_of("\r\n", start);
      const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
      buffer_ += "<text:p>";
      paragraph(line);
      buffer_ += "</text:p>";
      if (end == std::string_view::npos) break;
      if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
      start = end + 1;
    }
  }

  void paragraph(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size()) {
      const char ch = line[i];
      if (ch == ' ') {
        std::size_t run = 1;
        while (i + run < line.size() && line[i + run] == ' ') ++run;
        const bool inside = i > 0 && i + run < line.size();
        if (inside) buffer_ += ' ';
        if (const std::size_t coded = inside ? run - 1 : run; coded == 1)
          buffer_ += "<text:s/>";
        else if (coded > 1)
          buffer_ += "<text:s text:c=\"" + std::to_string(coded) + "\"/>";
        i += run;
        continue;
      }
      if (ch == '\xEF' && i + 2 < line.size() && line[i + 1] == '\xBF' &&
          (line[i + 2] == '\xBE' || line[i + 2] == '\xBF')) {
        i += 3;  // U+FFFE, U+FFFF: not characters XML allows
        continue;
      }
      if (ch == '\t')
        buffer_ += "<text:tab/>";
      else
        escaped(ch);
      ++i;
    }
  }

  ZipWriter zip_;
  std::string sheet_;
  std::string buffer_;
};

}  // namespace

std::unique_ptr<SheetWriter> odsWriter(OutputFile& out, const std::string& sheetName) {
  return std::make_unique<OdsWriter>(out, sheetName);
}

}  // namespace rodo::exchange
