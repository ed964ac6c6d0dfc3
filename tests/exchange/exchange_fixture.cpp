/*
 * Gives the export's tests a database on either engine and the means to read back what was
 * exported. SetUp chooses the engine once, and whether pg_ is set then decides where exec,
 * databaseArgs and open go, so all three reach the same database. On the reading side,
 * convertedByCalc runs a file through LibreOffice and hands the resulting CSV to readFile and
 * readCsv, the same parser that can take an export's bytes directly.
 */
#include "exchange_fixture.h"

#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace rodo::test {

// Binary mode keeps each "\r\n" and the byte order mark as written; a file that cannot be opened
// reads as an empty string.
std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Splits on ';' and keeps whether each field was quoted. Inside quotes, ';' and line breaks are
// text and a doubled quote is one: "a;""b""";c gives the fields a;"b" and c. An empty line gives a
// row of one empty field.
std::vector<CsvRow> readCsv(const std::string& bytes) {
  std::vector<CsvRow> rows;
  std::size_t i = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  CsvRow row;
  while (i < bytes.size()) {
    CsvField field;
    if (bytes[i] == '"') {
      field.quoted = true;
      ++i;
      while (i < bytes.size()) {
        if (bytes[i] == '"') {
          if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
            field.text += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field.text += bytes[i++];
      }
    } else {
      while (i < bytes.size() && bytes[i] != ';' && bytes[i] != '\r' && bytes[i] != '\n') field.text += bytes[i++];
    }
    row.push_back(std::move(field));
    if (i < bytes.size() && bytes[i] == ';') {
      ++i;
      continue;
    }
    // Either "\r\n", or one of the two alone, ends the row.
    if (i < bytes.size() && bytes[i] == '\r') ++i;
    if (i < bytes.size() && bytes[i] == '\n') ++i;
    rows.push_back(std::move(row));
    row.clear();
  }
  return rows;
}

std::vector<std::vector<std::string>> textsOf(const std::vector<CsvRow>& rows) {
  std::vector<std::vector<std::string>> out;
  for (const CsvRow& r : rows) {
    out.emplace_back();
    for (const CsvField& f : r) out.back().push_back(f.text);
  }
  return out;
}

QString sofficeProgram() { return QStandardPaths::findExecutable(QStringLiteral("soffice")); }

std::optional<std::vector<CsvRow>> convertedByCalc(const std::filesystem::path& file, const std::filesystem::path& work,
                                                   CsvOpening opening) {
  const std::filesystem::path out = work / "calc";
  std::filesystem::create_directories(out);
  // Export tokens: ';', '"', UTF-8, from line 1, (no formats), (language),
  // text cells quoted, special numbers, cells as shown.
  QStringList args = {
      "--headless",   "-env:UserInstallation=file://" + QString::fromStdString((work / "profile").string()),
      "--convert-to", "csv:Text - txt - csv (StarCalc):59,34,76,1,,0,true,true,true",
      "--outdir",     QString::fromStdString(out.string())};
  // A CSV is read as written: ';', '"', UTF-8, from line 1, special numbers
  // (dates) recognised, quoted fields not forced to text, formulas not
  // evaluated; or in Polish (1045), formulas evaluated.
  if (file.extension() == ".csv")
    args << (opening == CsvOpening::AsWritten
                 ? "--infilter=Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,false,false,false,-1,false"
                 : "--infilter=Text - txt - csv (StarCalc):59,34,76,1,,1045,false,true,false,false,false,-1,true");
  args << QString::fromStdString(file.string());
  QProcess p;
  p.start(sofficeProgram(), args);
  // Waits up to two minutes; the wait also fails when the program could not start, so the exit
  // code is read only after a finished run.
  if (!p.waitForFinished(120000) || p.exitCode() != 0) {
    p.kill();
    ADD_FAILURE() << "soffice failed on " << file << ": " << p.readAllStandardError().toStdString();
    return std::nullopt;
  }
  // The result keeps the input's base name: register.xlsx becomes calc/register.csv.
  const std::filesystem::path csv = out / file.filename().replace_extension(".csv");
  // A zero exit code alone is not taken as proof that a file was written.
  if (!std::filesystem::exists(csv)) {
    ADD_FAILURE() << "soffice wrote no " << csv << ": " << p.readAllStandardOutput().toStdString();
    return std::nullopt;
  }
  return readCsv(readFile(csv));
}

// Doubles each apostrophe: O'Brien becomes 'O''Brien'.
std::string sqlText(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

void ExchangeTest::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  const char* engine = std::getenv("RODO_TEST_ENGINE");
  if (engine && std::string(engine) == "pg") {
    const auto server = testServer();
    // The skip returns from SetUp, so open() below is not reached without a server.
    if (!server) GTEST_SKIP() << "PostgreSQL: brak serwera testów (RODO_TEST_PG) - przypadek pominięty, nie zaliczony.";
    pg_ = std::make_unique<PgTestDatabase>(*server, "rodo_exchange");
  } else {
    file_ = path("rodo.sqlite");
  }
  // The returned handle is dropped at once, so the fixture itself keeps no Database open during
  // the test.
  open();  // the schema
}

void ExchangeTest::TearDown() {}

// Each call makes its own RawPg or RawDb, destroyed when the statement ends.
void ExchangeTest::exec(const std::string& sql) const {
  if (pg_)
    RawPg(pg_->conninfo()).exec(sql);
  else
    RawDb(file_).exec(sql);
}

QStringList ExchangeTest::databaseArgs() const {
  if (pg_) return {"--pg", QString::fromStdString(pg_->conninfo())};
  return {"--db", QString::fromStdString(file_.string())};
}

std::unique_ptr<data::Database> ExchangeTest::open() const {
  return pg_ ? data::Database::openPostgres(pg_->conninfo()) : data::Database::openSqlite(file_);
}

}  // namespace rodo::test
