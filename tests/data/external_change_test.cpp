// Another program (the sqlite3 shell, a process of its own) committing to
// the file between two screens of a register: the next screen shows what it
// committed, whatever it was, also after it checkpointed the log and the log
// started over, and after this session saved something of its own.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace rodo::data::testing {
namespace {

constexpr long long kRows = 40;

class SqliteExternalChangeTest : public DataTest {
 protected:
  void SetUp() override {
    RODO_DATA_SETUP();
    fillSources(db(), kRows);
  }
  std::filesystem::path file() const { return *store_->file(); }

  std::string paint(WorkArea& a) { return screenTexts(a, "ZRODLO"); }
  // The same rows as the other program reads them.
  std::string stored() { return sqliteShell(file(), "SELECT ZRODLO FROM ZRODLO ORDER BY RECNO;"); }
};

TEST_F(SqliteExternalChangeTest, TheNextScreenShowsWhatTheShellCommitted) {
  const struct {
    const char* what;
    bool ownSaveFirst;  // this session commits a record of its own before
    const char* sql;
  } rounds[] = {
      {"a field changed", false, "UPDATE ZRODLO SET ZRODLO = 'Zmienione w powłoce' WHERE RECNO = 5;"},
      {"a record added", false, "INSERT INTO ZRODLO (ZRODLO) VALUES ('Dopisane w powłoce');"},
      {"a record removed", false, "DELETE FROM ZRODLO WHERE RECNO = 7;"},
      {"after a save of this session", true, "UPDATE ZRODLO SET ZRODLO = 'Po zapisie sesji' WHERE RECNO = 9;"},
      // The log emptied and begun again: from the second time on as many
      // frames as before it, so that only its salts and checksums differ.
      {"the log started over", false,
       "PRAGMA wal_checkpoint(TRUNCATE); UPDATE ZRODLO SET ZRODLO = 'Od nowa 1' WHERE RECNO = 3;"},
      {"the log started over again", false,
       "PRAGMA wal_checkpoint(TRUNCATE); UPDATE ZRODLO SET ZRODLO = 'Od nowa 2' WHERE RECNO = 3;"},
      {"the log started over a third time", false,
       "PRAGMA wal_checkpoint(TRUNCATE); UPDATE ZRODLO SET ZRODLO = 'Od nowa 3' WHERE RECNO = 3;"},
      {"a checkpoint only", false, "PRAGMA wal_checkpoint(TRUNCATE);"},
  };
  WorkArea& a = db().open("ZRODLO");
  for (const auto& round : rounds) {
    SCOPED_TRACE(round.what);
    if (round.ownSaveFirst) appendText(db(), a, "ZRODLO", "Zapis tej sesji");
    ASSERT_EQ(paint(a), stored());
    const std::string printed = sqliteShell(file(), round.sql);
    // A checkpoint that could not finish would leave the log as it was.
    if (std::string(round.sql).starts_with("PRAGMA")) {
      ASSERT_TRUE(printed.starts_with("0|0|0")) << printed;
    }
    EXPECT_EQ(paint(a), stored());
    EXPECT_EQ(paint(a), stored());  // and again, with nothing new
  }
}

}  // namespace
}  // namespace rodo::data::testing
