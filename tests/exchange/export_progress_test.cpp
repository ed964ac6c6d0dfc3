// The export as the register window calls it: progress told every few
// hundred rows, not per row; a cancel leaves no file and the one that was
// there as it was.
#include <fstream>

#include "activities.h"
#include "exchange_fixture.h"
#include "rodo/exchange/export.h"
#include "rodo/runtime/object.h"

namespace rodo::test {
namespace {

// The job's blocks read whatever record area_ stands on, so the export moves the area and the
// columns follow. The members are destroyed before those of the base, which closes the session
// before the database and its folder go.
class ExportProgress : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    // A skip in the base leaves no engine chosen, and open() would then take the SQLite branch
    // with an empty path.
    if (IsSkipped()) return;
    // Both statements make the same 1200 rows, each dated n days after 2024-01-01: row 1 gets
    // 2024-01-02 and row 1200 gets 2027-04-15.
    execSql(onPostgres() ? "INSERT INTO RCP (NAZWA, PRZE_OD) SELECT 'Czynność ' || n, DATE '2024-01-01' + n "
                           "FROM generate_series(1, 1200) AS n"
                         : "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 1200) "
                           "INSERT INTO RCP (NAZWA, PRZE_OD) SELECT 'Czynność ' || n, date('2024-01-01', '+' || n || "
                           "' days') FROM s");
    db_ = open();
    area_ = &db_->open("RCP");
    // Columns as a register gives them: blocks reading the current record.
    auto accessor = [this](const char* field) {
      // The block keeps its own copy of the field name but reaches area_ through this, so it must
      // not outlive the fixture.
      return makeBlock([this, name = std::string(field)](Args) { return area_->field(name); });
    };
    job_.title = "Rejestr czynności";
    job_.area = area_;
    // The carriage return in the first title is expected as a space in the file. The third column
    // has width 0.
    job_.columns = {{"Nazwa\rczynności", 25, 'C', false, accessor("NAZWA"), 1},
                    {"Data", 10, 'D', false, accessor("PRZE_OD"), 2},
                    {"Ukryta", 0, 'C', false, accessor("CEL"), 0}};
  }

  std::unique_ptr<data::Database> db_;
  // Belongs to db_ and is valid only while that session is open.
  data::WorkArea* area_ = nullptr;
  print::PrintJob job_;
};

TEST_F(ExportProgress, IsToldEveryFewHundredRowsAndTheFileHoldsEveryRow) {
  for (exchange::Format format : {exchange::Format::Xlsx, exchange::Format::Ods, exchange::Format::Csv}) {
    std::vector<std::pair<long long, long long>> told;
    const auto file = path("a." + std::string(exchange::extensionOf(format)));
    const exchange::ExportResult r = exchange::exportRows(job_, format, file, [&](long long done, long long total) {
      told.emplace_back(done, total);
      return true;
    });
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.rows, 1200);
    ASSERT_GE(told.size(), 2u);
    // At most 12 calls for 1200 rows, the first and the last included; a call per row would make
    // at least 1200.
    EXPECT_LE(told.size(), 1200u / 100);
    EXPECT_EQ(told.front(), std::make_pair(0LL, 1200LL));
    EXPECT_EQ(told.back(), std::make_pair(1200LL, 1200LL));
  }
  // The loop wrote one file per format; only the CSV is read back, to check the rows themselves.
  const std::vector<CsvRow> rows = readCsv(readFile(path("a.csv")));
  ASSERT_EQ(rows.size(), 1201u);
  EXPECT_EQ(textsOf(rows)[0], (std::vector<std::string>{"Nazwa czynności", "Data"}));  // the hidden column is left out
  // The header takes index 0, so index 1200 is the last record.
  EXPECT_EQ(textsOf(rows)[1200], (std::vector<std::string>{"Czynność 1200", "2027-04-15"}));
}

TEST_F(ExportProgress, ACancelLeavesNoFileAndTheOneThatWasThereAsItWas) {
  for (exchange::Format format : {exchange::Format::Xlsx, exchange::Format::Ods, exchange::Format::Csv}) {
    const std::string ext(exchange::extensionOf(format));
    std::filesystem::create_directories(path(ext));
    // A folder for each format, so the file count below sees only what these two exports leave.
    const auto fresh = path(ext + "/nowy." + ext), existing = path(ext + "/stary." + ext);
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the export starts.
    std::ofstream(existing) << "poprzedni";
    const long long before = area_->recno();
    for (const auto& target : {fresh, existing}) {
      // The callback agrees at 0 rows and refuses at the first report of 500 or more, so the
      // cancel comes after rows have been processed.
      const exchange::ExportResult r =
          exchange::exportRows(job_, format, target, [](long long done, long long) { return done < 500; });
      EXPECT_TRUE(r.cancelled) << ext;
      EXPECT_FALSE(r.ok);
    }
    EXPECT_FALSE(std::filesystem::exists(fresh)) << ext;
    EXPECT_EQ(readFile(existing), "poprzedni") << ext;
    // Only the old file may remain; a partial or temporary file left by either export would raise
    // the count.
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(path(ext))) files += e.is_regular_file() ? 1u : 0u;
    EXPECT_EQ(files, 1u) << ext;
    EXPECT_EQ(area_->recno(), before) << "the area is back where it was";
  }
}

}  // namespace
}  // namespace rodo::test
