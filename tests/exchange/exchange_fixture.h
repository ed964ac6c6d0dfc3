// What the export's tests share: a fresh database on the engine ctest names
// (RODO_TEST_ENGINE: a SQLite file, or a database of its own on the server
// of RODO_TEST_PG), filled with plain SQL; a reader of CSV files as RFC 4180
// has them; LibreOffice converting a spreadsheet back to CSV.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "raw_sql.h"
#include "rodo/data/database.h"

namespace rodo::test {

// One field of a CSV file and whether it was quoted (LibreOffice quotes
// text cells only when told to, which tells them from numbers and dates).
struct CsvField {
  std::string text;
  bool quoted = false;
};
using CsvRow = std::vector<CsvField>;

// The records of a CSV file: separator ';', '"' quoting with doubled quotes,
// records ended by CRLF or LF; a UTF-8 byte order mark skipped.
std::vector<CsvRow> readCsv(const std::string& bytes);
std::string readFile(const std::filesystem::path& file);

// The rows' texts without the quoting flags.
std::vector<std::vector<std::string>> textsOf(const std::vector<CsvRow>& rows);

// soffice, or empty when LibreOffice is not installed.
QString sofficeProgram();
// How Calc opens a CSV file: as the export writes it, formulas not evaluated;
// or as a user in Poland opens it, with the Polish locale and formulas
// evaluated, the dialog's defaults.
enum class CsvOpening { AsWritten, AsAUserOpensIt };
// The spreadsheet converted to CSV by LibreOffice (';', '"', UTF-8, text
// cells quoted, cells as shown), in a profile of its own; a CSV file is
// opened as `opening` says. Fails the test and answers nothing when the
// conversion fails.
std::optional<std::vector<CsvRow>> convertedByCalc(const std::filesystem::path& file, const std::filesystem::path& work,
                                                   CsvOpening opening = CsvOpening::AsWritten);

// A text as an SQL literal.
std::string sqlText(const std::string& text);

class ExchangeTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  bool onPostgres() const { return pg_ != nullptr; }

 public:
  // Runs plain SQL on the database (several statements at once).
  void execSql(const std::string& sql) const { exec(sql); }

 protected:
  std::filesystem::path path(const std::string& name) const {
    return dir_.filePath(QString::fromStdString(name)).toStdString();
  }
  // Runs plain SQL on the database.
  void exec(const std::string& sql) const;
  // The database as rodo's command line names it.
  QStringList databaseArgs() const;
  // A session of the data layer on the database.
  std::unique_ptr<data::Database> open() const;

  QTemporaryDir dir_;

 private:
  std::filesystem::path file_;
  std::unique_ptr<PgTestDatabase> pg_;
};

}  // namespace rodo::test
