// CSV as a Polish spreadsheet opens it: UTF-8 with a byte order mark (so
// that the encoding is recognised), fields separated by ';' (the comma is
// the decimal separator), records ended by CRLF, fields quoted as RFC 4180
// says when they hold ';', '"', CR or LF. A text a spreadsheet would take
// for a formula or a value has an apostrophe in front (csv_text.h). Dates
// as YYYY-MM-DD: the one form every spreadsheet reads as a date whatever
// its locale, and unambiguous for a program reading the file back.
#include <string_view>

#include "csv_text.h"
#include "output_file.h"
#include "sheet_writer.h"

namespace rodo::exchange {
namespace {

class CsvWriter : public SheetWriter {
 public:
  explicit CsvWriter(OutputFile& out) : out_(out) {}

  void header(const std::vector<std::string>& titles, const std::vector<int>&) override {
    out_.write("\xEF\xBB\xBF");
    for (std::size_t i = 0; i < titles.size(); ++i) field(i, titles[i]);
    out_.write("\r\n");
  }

  void row(const std::vector<ExportCell>& cells) override {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const ExportCell& c = cells[i];
      if (c.kind == ExportCell::Kind::Text && detail::needsTextMark(c.text)) {
        marked_.assign(1, detail::kTextMark).append(c.text);
        field(i, marked_);
      } else {
        field(i, c.kind == ExportCell::Kind::Text   ? std::string_view(c.text)
                 : c.kind == ExportCell::Kind::Date ? std::string_view(iso_ = c.date.iso())
                                                    : std::string_view());
      }
    }
    out_.write("\r\n");
  }

  void finish() override { out_.flush(); }

 private:
  void field(std::size_t index, std::string_view text) {
    if (index) out_.write(";");
    if (text.find_first_of(";\"\r\n") == std::string_view::npos) {
      out_.write(text);
      return;
    }
    out_.write("\"");
    for (std::size_t from = 0;;) {
      const std::size_t quote = text.find('"', from);
      if (quote == std::string_view::npos) {
        out_.write(text.substr(from));
        break;
      }
      out_.write(text.substr(from, quote + 1 - from));
      out_.write("\"");
      from = quote + 1;
    }
    out_.write("\"");
  }

  OutputFile& out_;
  std::string iso_, marked_;
};

}  // namespace

std::unique_ptr<SheetWriter> csvWriter(OutputFile& out) { return std::make_unique<CsvWriter>(out); }

}  // namespace rodo::exchange
