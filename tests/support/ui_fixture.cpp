#include "ui_fixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSettings>
#include <QStandardPaths>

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
    if (const auto server = testServer(); !server) {
      skipReason =
          "PostgreSQL: brak serwera testów (zmienna RODO_TEST_PG nie jest ustawiona; scripts/postgres.sh go "
          "uruchamia) - przypadek pominięty, nie zaliczony.";
    } else {
      try {
        pgDatabase_ = std::make_unique<PgTestDatabase>(*server, "rodo_ui");
      } catch (const std::exception& e) {
        // A fatal failure keeps the body from running; the set-up goes on
        // on SQLite so that derived fixtures find a database.
        [&] { FAIL() << "PostgreSQL: " << e.what(); }();
      }
    }
  }
  db_ = pg() ? rodo::data::Database::openPostgres(pgDatabase_->conninfo(), openOptions)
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
    QWidget* active = QApplication::activeModalWidget();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!active || active != openedAt->first) {
      *openedAt = {active, now};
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
  // Sessions a test left open (another user's) go with the database.
  pgDatabase_.reset();
}

std::filesystem::path UiTest::folder() const { return dir_.path().toStdString(); }

std::filesystem::path UiTest::databaseFile() const { return folder() / "rejestry.db"; }

std::unique_ptr<rodo::data::Database> UiTest::otherUser() const {
  if (pg()) return rodo::data::Database::openPostgres(pgDatabase_->conninfo(), openOptions);
  return rodo::data::Database::openSqlite(databaseFile(), openOptions);
}

QStringList UiTest::databaseArguments() const {
  if (pg()) return {QStringLiteral("--pg"), QString::fromStdString(pgDatabase_->conninfo())};
  return {QStringLiteral("--db"), QString::fromStdString(databaseFile().string())};
}

std::string UiTest::query(const std::string& sql) const {
  if (pg()) return RawPg(pgDatabase_->conninfo()).text(sql);
  return RawDb(databaseFile()).text(sql);
}

}  // namespace rodo::test
