// "Plik › Otwórz bazę…", "Nowa baza…" and the databases remembered: the file
// dialogs answered as a person would, the new window a real rodo process.
#include <gtest/gtest.h>

#include <signal.h>
#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTest>
#include <QThread>

#include "module_fixture.h"
#include "rodo/app/database_menu.h"
#include "rodo/app/main_window.h"
#include "rodo/app/recent_databases.h"
#include "rodo/app/single_instance.h"

namespace rodo::test {
namespace {

QAction* itemOf(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text() == text) return a;
  return nullptr;
}

TEST(RecentDatabases, MostRecentFirstOnceEachAtMostEightAndOnlyExistingOnesReopen) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QSettings settings(dir.filePath("rodo.conf"), QSettings::IniFormat);
  const auto at = [&](const QString& name) { return (dir.path() + "/" + name).toStdString(); };
  for (const char* name : {"a.sqlite", "b.sqlite"}) QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
  app::rememberDatabase(settings, at("a.sqlite"));
  app::rememberDatabase(settings, at("b.sqlite"));
  app::rememberDatabase(settings, at("sub/../a.sqlite"));  // the same file, named otherwise
  EXPECT_EQ(app::recentDatabases(settings), QStringList({dir.filePath("a.sqlite"), dir.filePath("b.sqlite")}));
  EXPECT_EQ(app::lastDatabase(settings), std::filesystem::path(at("a.sqlite")));
  // A file deleted since is passed over.
  QFile::remove(dir.filePath("a.sqlite"));
  EXPECT_EQ(app::lastDatabase(settings), std::filesystem::path(at("b.sqlite")));
  for (int i = 0; i < 10; ++i) app::rememberDatabase(settings, at(QStringLiteral("n%1.sqlite").arg(i)));
  const QStringList recent = app::recentDatabases(settings);
  ASSERT_EQ(recent.size(), app::kRecentDatabases);
  EXPECT_EQ(recent.front(), dir.filePath("n9.sqlite"));
  // Written for the next run, read back from the file.
  settings.sync();
  EXPECT_EQ(QSettings(dir.filePath("rodo.conf"), QSettings::IniFormat).value("bazy/ostatnie").toStringList(), recent);
}

class DatabaseMenu : public ModuleTest {
 protected:
  void TearDown() override {
    for (qint64 pid : started_) ::kill(static_cast<pid_t>(pid), SIGKILL);
    ModuleTest::TearDown();
  }
  QMenu* fileMenu(app::MainWindow& window) {
    for (QAction* a : window.menuBar()->actions())
      if (a->menu() && a->text() == QStringLiteral("&Plik")) return a->menu();
    return nullptr;
  }
  // Answers the file dialog the item opens with the file's name.
  void choose(QAction* item, const QString& file) {
    modal.next([file](QWidget* dialog) {
      auto* files = qobject_cast<QFileDialog*>(dialog);
      ASSERT_NE(files, nullptr);
      // Typed into the name field and confirmed with Enter.
      auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(file);
      QTest::keyClick(name, Qt::Key_Return);
    });
    item->trigger();
    modal.finish();
  }
  std::vector<qint64> started_;
};

TEST_F(DatabaseMenu, NewDatabaseRefusesAFileThatExists) {
  app::MainWindow window(nullptr, false);
  QMenu* file = fileMenu(window);
  ASSERT_NE(file, nullptr);
  QAction* create = itemOf(file, QStringLiteral("&Nowa baza…"));
  ASSERT_NE(create, nullptr);
  const QString existing = QString::fromStdString((folder() / "istniejaca.sqlite").string());
  {
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("nie baza");
  }
  choose(create, existing);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("już istnieje"), std::string::npos) << messages[0];
  QFile f(existing);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("nie baza"));
}

TEST_F(DatabaseMenu, TheNewWindowOpensTheFileAndASecondOneOnItHandsOver) {
  const QString file = QString::fromStdString((folder() / "nowa.sqlite").string());
  // The new window inherits the environment: its settings stay in the test's folder.
  const QByteArray config = qgetenv("XDG_CONFIG_HOME"), data = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((folder() / "config").string()));
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString((folder() / "data").string()));
  const qint64 pid = app::openInNewWindow(file, QStringLiteral(RODO_BINARY));
  config.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", config);
  data.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", data);
  ASSERT_NE(pid, 0);
  started_.push_back(pid);
  bool answered = false;
  for (int waited = 0; waited < 30000 && !answered; waited += 100) {
    answered = app::handOverTo(app::instanceName(file.toStdString()));
    if (!answered) QThread::msleep(100);
  }
  EXPECT_TRUE(answered) << "no rodo came up on the new file";
  EXPECT_TRUE(QFile::exists(file));
  // It remembered the file where it was told to keep its settings.
  EXPECT_TRUE(QFile::exists(QString::fromStdString((folder() / "config/rodo/rodo.conf").string())));
}

}  // namespace
}  // namespace rodo::test
