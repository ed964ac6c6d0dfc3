#include "ui_fixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSettings>
#include <QStandardPaths>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "rodo/client/client.h"
#include "rodo/print/print.h"
#include "rodo/runtime/functions.h"
#include "rodo/ui/ui.h"

namespace rodo {
void PrintTo(const Value& value, std::ostream* os) {
  *os << value.kindName();
  if (!value.isNil()) *os << " \"" << value.toText() << "\"";
}
}  // namespace rodo

namespace rodo::test {

namespace {

bool pgRequested() {
  const char* e = std::getenv("RODO_TEST_ENGINE");
  return e && std::strcmp(e, "pg") == 0;
}

std::string environment(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// One statement on the test server's maintenance database; throws with the
// server's message when it fails.
void serverExec(const std::string& conninfo, const std::string& sql) {
  std::unique_ptr<PGconn, void (*)(PGconn*)> conn(PQconnectdb(conninfo.c_str()), PQfinish);
  if (PQstatus(conn.get()) != CONNECTION_OK) throw std::runtime_error("connect: " + std::string(PQerrorMessage(conn.get())));
  std::unique_ptr<PGresult, void (*)(PGresult*)> r(PQexec(conn.get(), sql.c_str()), PQclear);
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
    throw std::runtime_error(sql + ": " + std::string(PQerrorMessage(conn.get())));
}

}  // namespace

QApplication& application() {
  static int argc = 1;
  static char name[] = "rodo-tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setOrganizationName(QStringLiteral("rodo-tests"));
    QCoreApplication::setApplicationName(QStringLiteral("rodo-tests"));
    QStandardPaths::setTestModeEnabled(true);
    return new QApplication(argc, argv);  // lives as long as the process
  }();
  return *app;
}

void UiTest::SetUp() {
  application();
  ASSERT_TRUE(dir_.isValid());
  // Window sizes and places are remembered in the test's own folder.
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
  rodo::setToday(Date::fromYmd(2024, 5, 17));
  // Without a server the case still sets up on SQLite (derived fixtures rely
  // on a database) and is then skipped, never run and reported as passed.
  std::string skipReason;
  if (pgRequested()) {
    pgServer_ = environment("RODO_TEST_PG");
    if (pgServer_.empty()) {
      skipReason =
          "PostgreSQL: brak serwera testów (zmienna RODO_TEST_PG nie jest ustawiona; scripts/postgres.sh go "
          "uruchamia) - przypadek pominięty, nie zaliczony.";
    } else {
      static std::atomic<int> made{0};
      pgName_ = "rodo_ui_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
      try {
        serverExec(pgServer_, "CREATE DATABASE " + pgName_);
        pgConninfo_ = pgServer_ + " dbname=" + pgName_;
      } catch (const std::exception& e) {
        // A fatal failure keeps the body from running; the set-up goes on
        // on SQLite so that derived fixtures find a database.
        [&] { FAIL() << "PostgreSQL: could not create " << pgName_ << ": " << e.what(); }();
        pgName_.clear();
      }
    }
  }
  db_ = pg() ? rodo::data::Database::openPostgres(pgConninfo_, openOptions)
             : rodo::data::Database::openSqlite(databaseFile(), openOptions);
  db_->announceFunctions([this](const std::string& text) { messages.push_back(text); });
  ui::install(*db_);
  print::install();
  client::install(*db_);
  ui::setAnswerer([this](const std::string& question) {
    questions.push_back(question);
    if (answers_.empty()) return defaultAnswer;
    const bool yes = answers_.front();
    answers_.pop_front();
    return yes;
  });
  ui::setMessageSink([this](const std::string& text) { messages.push_back(text); });
  // A dialog that a failed test left waiting would hang the run: close it
  // after a while and fail the test instead.
  watchdog_ = std::make_unique<QTimer>();
  watchdog_->setInterval(200);
  auto openedAt = std::make_shared<std::pair<QPointer<QWidget>, qint64>>();
  QObject::connect(watchdog_.get(), &QTimer::timeout, [openedAt] {
    QWidget* modal = QApplication::activeModalWidget();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!modal || modal != openedAt->first) {
      *openedAt = {modal, now};
      return;
    }
    if (now - openedAt->second > 20000) {
      ADD_FAILURE() << "a modal dialog stayed open for 20 s: closed by the watchdog";
      ModalDriver::closeAll();
    }
  });
  watchdog_->start();
  main_ = std::make_unique<QWidget>();
  main_->setWindowTitle(QStringLiteral("Rejestry (test)"));
  main_->resize(400, 300);
  ui::setMainParent(main_.get());
  if (!skipReason.empty()) GTEST_SKIP() << skipReason;
}

void UiTest::TearDown() {
  modal.finish();
  EXPECT_EQ(ModalDriver::closeAll(), 0) << "a modal dialog was left open";
  watchdog_.reset();
  client::uninstall();
  print::uninstall();
  ui::uninstall();
  ui::setMainParent(nullptr);
  ui::setAnswerer({});
  ui::setMessageSink({});
  main_.reset();
  QApplication::processEvents();
  if (db_) db_->withdrawFunctions();
  db_.reset();
  rodo::setToday(std::nullopt);
  if (!pgName_.empty()) {
    // Sessions a test left open (another user's) go with the database.
    try {
      serverExec(pgServer_, "DROP DATABASE IF EXISTS " + pgName_ + " WITH (FORCE)");
    } catch (const std::exception& e) {
      ADD_FAILURE() << "could not drop " << pgName_ << ": " << e.what();
    }
    pgName_.clear();
    pgConninfo_.clear();
  }
}

std::filesystem::path UiTest::folder() const { return dir_.path().toStdString(); }

std::filesystem::path UiTest::databaseFile() const { return folder() / "rejestry.db"; }

std::unique_ptr<rodo::data::Database> UiTest::otherUser() const {
  if (pg()) return rodo::data::Database::openPostgres(pgConninfo_, openOptions);
  return rodo::data::Database::openSqlite(databaseFile(), openOptions);
}

QStringList UiTest::databaseArguments() const {
  if (pg()) return {QStringLiteral("--pg"), QString::fromStdString(pgConninfo_)};
  return {QStringLiteral("--db"), QString::fromStdString(databaseFile().string())};
}

std::string UiTest::query(const std::string& sql) const {
  if (pg()) {
    std::unique_ptr<PGconn, void (*)(PGconn*)> conn(PQconnectdb(pgConninfo_.c_str()), PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK) {
      ADD_FAILURE() << "cannot connect: " << PQerrorMessage(conn.get());
      return "";
    }
    PQsetClientEncoding(conn.get(), "UTF8");
    // Dates as the SQLite file keeps them: YYYY-MM-DD.
    PQclear(PQexec(conn.get(), "SET DateStyle = ISO"));
    std::unique_ptr<PGresult, void (*)(PGresult*)> r(PQexec(conn.get(), sql.c_str()), PQclear);
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
      ADD_FAILURE() << PQerrorMessage(conn.get()) << " in " << sql;
      return "";
    }
    if (PQntuples(r.get()) == 0) return "";
    return PQgetisnull(r.get(), 0, 0) ? "NULL" : PQgetvalue(r.get(), 0, 0);
  }
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(databaseFile().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> connection(raw, sqlite3_close);
  if (opened != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << databaseFile();
    return "";
  }
  sqlite3_stmt* rawStatement = nullptr;
  if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &rawStatement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(raw) << " in " << sql;
    return "";
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(rawStatement, sqlite3_finalize);
  if (sqlite3_step(rawStatement) != SQLITE_ROW) return "";
  if (sqlite3_column_type(rawStatement, 0) == SQLITE_NULL) return "NULL";
  return reinterpret_cast<const char*>(sqlite3_column_text(rawStatement, 0));
}

}  // namespace rodo::test
