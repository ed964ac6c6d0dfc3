// A test of the Qt host on a real database: an offscreen QApplication, a
// temporary folder, a fresh database, the host classes installed on it (ui,
// print parameters, client picker), the answers to questions given by the
// test, the messages shown to the user captured.
//
// The engine comes from RODO_TEST_ENGINE, set by ctest's registration:
// "pg" makes a fresh database per test on the server named by RODO_TEST_PG
// (dropped afterwards); anything else a fresh SQLite file in the temporary
// folder. Without a server the PostgreSQL cases are skipped, saying why.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "modal_driver.h"
#include "raw_sql.h"
#include "rodo/data/database.h"

namespace rodo {
// Values in test failures: kind and text.
void PrintTo(const Value& value, std::ostream* os);
}  // namespace rodo

namespace rodo::test {

// The one QApplication of the test process, made on first use with the
// offscreen platform unless QT_QPA_PLATFORM says otherwise.
QApplication& application();

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  rodo::data::Database& db() { return *db_; }
  // True when this test runs on PostgreSQL.
  bool pg() const { return pgDatabase_ != nullptr; }
  std::filesystem::path folder() const;
  // The SQLite database file (with PostgreSQL: where it would be; no file).
  std::filesystem::path databaseFile() const;
  // A second session on the same database, as another user would have.
  std::unique_ptr<rodo::data::Database> otherUser() const;
  // How another process opens the same database, the way rodo is told:
  // {"--db", FILE} or {"--pg", CONNINFO}.
  QStringList databaseArguments() const;
  // The first column of the first row of an SQL query (written so that both
  // engines understand it), run on the test's database through a connection
  // of its own, as text ("" for a null or no row); throws, failing the
  // test, when the engine refuses it.
  std::string query(const std::string& sql) const;
  // How the database is opened (FORCERECLOCK's wait); a fixture sets it in
  // its constructor, before SetUp opens the file.
  rodo::data::OpenOptions openOptions;

  // The answers Pytanie and the discard question will get, in order; once
  // they are used up every question is answered `defaultAnswer`.
  void answer(bool yes) { answers_.push_back(yes); }
  bool defaultAnswer = true;
  // Every question asked and every message shown, in order.
  std::vector<std::string> questions;
  std::vector<std::string> messages;

  // The window that registers open under (the main parent).
  QWidget& mainWindow() { return *main_; }
  ModalDriver modal;

 private:
  QTemporaryDir dir_;
  std::unique_ptr<QTimer> watchdog_;
  std::unique_ptr<rodo::data::Database> db_;
  std::unique_ptr<QWidget> main_;
  std::deque<bool> answers_;
  // The test's own database on the server (none with SQLite).
  std::unique_ptr<PgTestDatabase> pgDatabase_;
};

}  // namespace rodo::test
