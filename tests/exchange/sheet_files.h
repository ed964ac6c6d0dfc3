// Spreadsheet files written by the tests and benchmarks themselves: XLSX
// through libxlsxwriter, ODS as a zip of a hand-written content.xml, CSV as
// text; and LibreOffice's conversion of a CSV, when soffice is there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "rodo/runtime/value.h"

namespace rodo::test {

// A day as a spreadsheet counts it: a number shown as a date (XLSX only).
struct DateSerial {
  double serial;
};
// A cell: nothing, a text, a number, a date, a logical or a date serial.
using SheetValue = std::variant<std::monostate, std::string, double, Date, bool, DateSerial>;
using SheetRows = std::vector<std::vector<SheetValue>>;

// Dates with a date format; texts as shared strings.
void writeXlsx(const std::filesystem::path& file, const SheetRows& rows);
// content.xml as given, with the other parts a spreadsheet has.
void writeOdsContent(const std::filesystem::path& file, const std::string& contentXml);
// An XLSX file of the parts a reader needs: a workbook naming one sheet, the
// sheet part as given and, when given, the shared strings and the styles.
void writeXlsxSheet(const std::filesystem::path& file, const std::string& sheetXml,
                    const std::string& sharedStringsXml = {}, const std::string& stylesXml = {});
// The namespaces and the table around an ODS sheet's rows.
std::string odsTable(const std::string& rowsXml);
// A sheet of the rows, as ODS writes them (dates as office:date-value).
std::string odsContent(const SheetRows& rows);
// CSV with ';', every text quoted.
void writeCsv(const std::filesystem::path& file, const SheetRows& rows, bool bom = false);

// soffice converting a file to `format` ("xlsx", "ods") into `folder`, with
// a profile of its own; the converted file, or nothing (with why) when
// soffice is missing or fails.
std::optional<std::filesystem::path> convertWithLibreOffice(const std::filesystem::path& file,
                                                            const std::string& format,
                                                            const std::filesystem::path& folder, std::string& why);

}  // namespace rodo::test
