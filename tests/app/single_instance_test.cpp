// One window per database file on a desktop, with real rodo processes: a
// second rodo on the same file brings the first to the front and ends; with
// --new-instance, or after the first crashed leaving its socket, it starts.
#include <gtest/gtest.h>

#include <signal.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include "rodo/app/single_instance.h"
#include "rodo_environment.h"

namespace rodo::app {
namespace {

// Each test has its own home directory, and the rodo processes get their environment from it, so
// settings and default database start out empty. The instance name is worked out here as well,
// which lets the test knock on the socket itself.
class SingleInstance : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    file_ = home_.filePath(QStringLiteral("rejestry.sqlite"));
    name_ = instanceName(file_.toStdString());
  }
  // Ends whatever a test left running, before the home directory is removed from under it.
  void TearDown() override {
    for (auto& p : running_) {
      p->kill();
      p->waitForFinished();
    }
  }

  // The fixture keeps ownership. The returned pointer stays good when running_ grows, because the
  // vector moves the unique_ptrs and not the processes.
  QProcess* start(QStringList args) {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(test::rodoEnvironment(home_.path()));
    p->start(RODO_BINARY, args);
    EXPECT_TRUE(p->waitForStarted());
    running_.push_back(std::move(p));
    return running_.back().get();
  }
  // Until a rodo answers on the file's socket (as a second rodo asks).
  bool answers(int withinMs = 30000) const {
    // Only the pauses are counted: the default of 30000 gives up to 300 attempts 100 ms apart, and
    // the time the attempts take comes on top.
    for (int waited = 0; waited < withinMs; waited += 100) {
      if (handOverTo(name_)) return true;
      QThread::msleep(100);
    }
    return false;
  }
  QString socketFile() const { return QDir::temp().filePath(name_); }

  QTemporaryDir home_;
  QString file_, name_;
  std::vector<std::unique_ptr<QProcess>> running_;
};

TEST_F(SingleInstance, TheNameIsOfTheUserAndTheFileWhateverPathNamesIt) {
  ASSERT_TRUE(QDir(home_.path()).mkdir("sub"));
  ASSERT_TRUE(QFile::link(file_, home_.filePath("link.sqlite")));
  struct Case {
    QString other;
    bool same;
  } const cases[] = {
      {home_.filePath("sub/../rejestry.sqlite"), true},
      {home_.filePath("link.sqlite"), true},
      {home_.filePath("inne.sqlite"), false},
      {home_.filePath("sub/rejestry.sqlite"), false},
  };
  // Made only now, after name_ was taken in SetUp and the link was set up dangling. The name must
  // therefore be the same before and after the database file exists.
  QFile(file_).open(QIODevice::WriteOnly);
  for (const Case& c : cases) EXPECT_EQ(instanceName(c.other.toStdString()) == name_, c.same) << c.other.toStdString();
  EXPECT_TRUE(name_.contains(QString::number(::getuid())));
}

TEST_F(SingleInstance, ASecondRodoOnTheSameFileBringsTheFirstToTheFrontAndEnds) {
  QProcess* first = start({"--db", file_});
  // Without this wait the second process could get there before the first listens, and would open
  // a window of its own.
  ASSERT_TRUE(answers()) << first->readAllStandardError().toStdString();
  QProcess* second = start({"--db", file_});
  ASSERT_TRUE(second->waitForFinished(30000));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_TRUE(QString::fromUtf8(second->readAllStandardOutput()).contains(QStringLiteral("przywołano to okno")));
  EXPECT_EQ(first->state(), QProcess::Running);
  // Another file is another window.
  QProcess* other = start({"--db", home_.filePath("inne.sqlite")});
  // Still running after three seconds counts as having opened its own window; a rodo that hands
  // over ends by itself.
  EXPECT_FALSE(other->waitForFinished(3000)) << other->readAllStandardOutput().toStdString();
}

TEST_F(SingleInstance, NewInstanceOpensASecondWindowOnTheSameFile) {
  start({"--db", file_});
  ASSERT_TRUE(answers());
  QProcess* second = start({"--db", file_, "--new-instance"});
  EXPECT_FALSE(second->waitForFinished(3000)) << second->readAllStandardOutput().toStdString();
}

TEST_F(SingleInstance, TheSocketOfACrashedRodoDoesNotBlockTheNext) {
  QProcess* first = start({"--db", file_});
  ASSERT_TRUE(answers());
  ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
  ASSERT_TRUE(first->waitForFinished());
  // SIGKILL leaves no time for tidying up, so the socket file should remain; without it the rest
  // would pass and prove nothing.
  ASSERT_TRUE(QFile::exists(socketFile())) << "the crash left no socket behind: nothing tested";
  QProcess* second = start({"--db", file_});
  // The first process is dead, so an answer can come only from the second.
  EXPECT_TRUE(answers()) << "the next rodo does not take the socket over";
  EXPECT_EQ(second->state(), QProcess::Running);
}

// A window started without --db opens the database last opened in one,
// while that file exists; else the default one.
TEST_F(SingleInstance, AStartWithoutDbOpensTheLastDatabaseWhileItExists) {
  const QString defaultFile = home_.filePath("data/rodo/rodo/rodo.sqlite");
  const auto finishes = [&](QStringList args) {
    QProcess* p = start(std::move(args));
    EXPECT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
  };
  // Runs with --screenshot end by themselves. The first makes file_ the last database, the second
  // must pick it up without --db, and the third, after its removal, must fall back to the default
  // file.
  finishes({"--db", file_, "--screenshot", home_.filePath("a.png")});
  finishes({"--screenshot", home_.filePath("b.png")});
  EXPECT_FALSE(QFile::exists(defaultFile)) << "the default database was opened, not the last one";
  ASSERT_TRUE(QFile::remove(file_));
  finishes({"--screenshot", home_.filePath("c.png")});
  EXPECT_TRUE(QFile::exists(defaultFile));
  EXPECT_FALSE(QFile::exists(file_)) << "a database deleted since was made again";
}

// The main window and a register window open when the program ends (here
// by a logout's SIGTERM) keep their size for the next run, in the user's
// settings.
TEST_F(SingleInstance, WindowsOpenAtTheEndKeepTheirSizeForTheNextRun) {
  QProcess* first = start({"--db", file_, "--open", "RZP"});
  ASSERT_TRUE(answers());
  ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
  ASSERT_TRUE(first->waitForFinished(30000));
  const QString conf = home_.filePath("config/rodo/rodo.conf");
  QString registerKey;
  {
    QSettings settings(conf, QSettings::IniFormat);
    EXPECT_FALSE(settings.value("okno_glowne/geometria").toByteArray().isEmpty())
        << "the main window was not remembered";
    settings.beginGroup("okna");
    const QStringList windows = settings.childGroups();
    // The register window's group name is read back rather than written into the test; this works
    // because only one register window was open.
    ASSERT_EQ(windows.size(), 1) << "the register's window was not remembered";
    registerKey = "okna/" + windows.front() + "/geometria";
  }
  struct Case {
    QString key;
    QSize size;  // a person left it at
    QStringList open;
  } const cases[] = {
      {registerKey, QSize(1180, 530), {"--open", "RZP"}},
      {"okno_glowne/geometria", QSize(700, 620), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.toStdString());
    {
      // The widget is never shown; it serves to produce a geometry in Qt's own format. The block
      // ends before the next rodo starts, as the QSettings destructor writes the value to the file
      // that rodo will read.
      QWidget shaped;
      shaped.resize(c.size);
      QSettings settings(conf, QSettings::IniFormat);
      settings.setValue(c.key, shaped.saveGeometry());
    }
    // Named by width, okno1180.png and okno700.png, so the second case cannot pass on the first
    // one's picture.
    const QString shot = home_.filePath(QStringLiteral("okno%1.png").arg(c.size.width()));
    QProcess* next = start(QStringList{"--db", file_} + c.open + QStringList{"--screenshot", shot});
    ASSERT_TRUE(next->waitForFinished(60000));
    EXPECT_EQ(next->exitCode(), 0) << next->readAllStandardError().toStdString();
    // The screenshot's size stands for the window's size: 1180 by 530 for the register, 700 by 620
    // for the main window.
    EXPECT_EQ(QImage(shot).size(), c.size);
  }
}

}  // namespace
}  // namespace rodo::app
