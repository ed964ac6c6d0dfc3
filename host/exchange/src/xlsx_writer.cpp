// An XLSX workbook through libxlsxwriter, in its constant-memory mode (each
// row goes to a temporary file as it is written, so a register of a hundred
// thousand rows is never held in memory). Dates are date cells shown
// DD.MM.YYYY (but the first two months of 1900 and earlier dates: texts as
// shown); line breaks are LF, as the format has them in a cell.
#include <xlsxwriter.h>

#include "output_file.h"
#include "sheet_writer.h"

namespace rodo::exchange {
namespace {

// What a cell of the format holds at most.
constexpr std::size_t kCellLimit = 32767;

// The first day a date cell means the same in every spreadsheet: the format
// counts days from 1900 with a 29 February 1900 that never was (serial 60),
// which some spreadsheets count and others (Calc) do not, so serials below
// 61 show a day apart. Days before it go out as texts, as shown.
const Date kFirstSerialDate = Date::fromYmd(1900, 3, 1);

class XlsxWriter : public SheetWriter {
 public:
  XlsxWriter(OutputFile& out, const std::string& sheetName) : out_(out) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    book_ = workbook_new_opt(out_.temporary().c_str(), &options);
    if (!book_) throw WriteError(out_.failure(ENOMEM));
    sheet_ = workbook_add_worksheet(book_, sheetName.c_str());
    if (!sheet_) throw WriteError("Nie można utworzyć arkusza XLSX.");
    date_ = workbook_add_format(book_);
    format_set_num_format(date_, "dd.mm.yyyy");
    wrap_ = workbook_add_format(book_);
    format_set_text_wrap(wrap_);
    format_set_align(wrap_, LXW_ALIGN_VERTICAL_TOP);
    header_ = workbook_add_format(book_);
    format_set_bold(header_);
    format_set_text_wrap(header_);
  }

  ~XlsxWriter() override {
    if (book_) lxw_workbook_free(book_);  // not closed: nothing is written
  }

  std::size_t cellLimit() const override { return kCellLimit; }

  void header(const std::vector<std::string>& titles, const std::vector<int>& widths) override {
    // Column widths are set before the first row, as constant-memory mode needs.
    for (std::size_t i = 0; i < widths.size(); ++i)
      check(worksheet_set_column(sheet_, column(i), column(i), widths[i] + 1.0, nullptr));
    worksheet_freeze_panes(sheet_, 1, 0);
    for (std::size_t i = 0; i < titles.size(); ++i)
      check(worksheet_write_string(sheet_, 0, column(i), titles[i].c_str(), header_));
    row_ = 1;
  }

  void row(const std::vector<ExportCell>& cells) override {
    if (row_ >= LXW_ROW_MAX)
      throw WriteError("Arkusz XLSX mieści najwyżej 1 048 576 wierszy; wyeksportuj rejestr do pliku CSV.");
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const ExportCell& c = cells[i];
      if (c.kind == ExportCell::Kind::Date) {
        if (c.date < kFirstSerialDate) {
          check(worksheet_write_string(sheet_, row_, column(i), c.date.display().c_str(), nullptr));
          continue;
        }
        lxw_datetime dt{c.date.year(), c.date.month(), c.date.day(), 0, 0, 0};
        check(worksheet_write_datetime(sheet_, row_, column(i), &dt, date_));
      } else if (c.kind == ExportCell::Kind::Text && !c.text.empty()) {
        if (c.text.find('\r') == std::string::npos) {
          check(worksheet_write_string(sheet_, row_, column(i), c.text.c_str(),
                                       c.text.find('\n') == std::string::npos ? nullptr : wrap_));
        } else {
          lf_.clear();
          for (std::size_t k = 0; k < c.text.size(); ++k) {
            if (c.text[k] != '\r') {
              lf_ += c.text[k];
            } else if (k + 1 >= c.text.size() || c.text[k + 1] != '\n') {
              lf_ += '\n';
            }
          }
          check(worksheet_write_string(sheet_, row_, column(i), lf_.c_str(), wrap_));
        }
      }
    }
    ++row_;
  }

  void finish() override {
    lxw_workbook* book = book_;
    book_ = nullptr;  // closing frees it, whatever the outcome
    if (const lxw_error rc = workbook_close(book); rc != LXW_NO_ERROR)
      throw WriteError("Nie można zapisać pliku " + out_.target().string() + " jako XLSX: " + lxw_strerror(rc) + ".");
  }

 private:
  static lxw_col_t column(std::size_t i) { return static_cast<lxw_col_t>(i); }

  void check(lxw_error rc) const {
    if (rc != LXW_NO_ERROR) throw WriteError(std::string("Błąd zapisu arkusza XLSX: ") + lxw_strerror(rc) + ".");
  }

  OutputFile& out_;
  lxw_workbook* book_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
  lxw_format* date_ = nullptr;
  lxw_format* wrap_ = nullptr;
  lxw_format* header_ = nullptr;
  lxw_row_t row_ = 0;
  std::string lf_;
};

}  // namespace

std::unique_ptr<SheetWriter> xlsxWriter(OutputFile& out, const std::string& sheetName) {
  return std::make_unique<XlsxWriter>(out, sheetName);
}

}  // namespace rodo::exchange
