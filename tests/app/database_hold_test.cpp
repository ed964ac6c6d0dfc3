// The running program keeps its hold on its database whatever else in the
// process opens and closes the database's files, and leaves a complete
// database file when the session ends it by a signal. Real processes on real
// files: the writer (a second program on the real data layer, driven from
// here), the sqlite3 shell, and the real rodo with the real plugin.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <string>

#include "raw_sql.h"
#include "rodo_environment.h"

namespace {

// SQLite's lock bytes: the database's shared range and the -shm file's
// dead-man byte, held by every session that has the database open.
constexpr off_t kSharedFirst = 0x40000000 + 2;
constexpr off_t kSharedSize = 510;
constexpr off_t kShmDeadMan = 128;

// The lock another process holds on the range, as a program asks with `how`
// (F_GETLK: a classic POSIX program such as the sqlite3 shell; F_OFD_GETLK);
// F_UNLCK when none.
int heldBy(const QString& file, off_t start, off_t len, int how) {
  const int fd = ::open(file.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  const int rc = ::fcntl(fd, how, &fl);
  ::close(fd);
  return rc == 0 ? fl.l_type : -1;
}

QProcessEnvironment environment(const QTemporaryDir& home) { return rodo::test::rodoEnvironment(home.path()); }

// rodo_db_writer on the file: one command, one answer.
class Writer {
 public:
  explicit Writer(const QString& file) {
    process_.start(RODO_DB_WRITER, {file});
    EXPECT_TRUE(process_.waitForStarted(10000));
  }
  ~Writer() { end(SIGKILL); }

  std::string say(const std::string& command) {
    process_.write((command + "\n").c_str());
    while (!process_.canReadLine())
      if (!process_.waitForReadyRead(20000)) return "no answer: " + process_.readAllStandardError().toStdString();
    return process_.readLine().trimmed().toStdString();
  }

  // 0: closes its input, so that it closes the database and exits; else the
  // signal that ends it.
  void end(int signal) {
    if (process_.state() == QProcess::NotRunning) return;
    if (signal == 0)
      process_.closeWriteChannel();
    else
      ::kill(static_cast<pid_t>(process_.processId()), signal);
    if (!process_.waitForFinished(20000)) process_.kill();
    process_.waitForFinished();
  }

 private:
  QProcess process_;
};

struct Finished {
  int exitCode = -1;
  QString out, err;
};

Finished run(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  Finished r;
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    ADD_FAILURE() << program.toStdString() << " did not finish";
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

QString pdfText(const QString& pdf) {
  QProcess text;
  text.start("pdftotext", {pdf, "-"});
  text.waitForFinished(30000);
  return QString::fromUtf8(text.readAllStandardOutput());
}

class DatabaseHold : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    ASSERT_FALSE(QStandardPaths::findExecutable("sqlite3").isEmpty()) << "the sqlite3 shell is not installed";
    ASSERT_FALSE(QStandardPaths::findExecutable("pdftotext").isEmpty()) << "pdftotext is not installed";
  }
  QString path(const QString& name) const { return home_.filePath(name); }
  QTemporaryDir home_;
};

// The files are opened and closed inside the writer after its first commit;
// then other programs use the database while the writer goes on writing,
// and the writer ends in each of the ways a program ends.
TEST_F(DatabaseHold, OpeningAndClosingTheFilesInsideTheProgramLosesNothing) {
  const struct {
    const char* name;
    int signal;
  } endings[] = {{"closed", 0}, {"SIGTERM", SIGTERM}, {"SIGKILL", SIGKILL}};
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.name);
    const QString db = path(QString("biuro-%1.sqlite").arg(ending.name));
    Writer writer(db);
    ASSERT_EQ(writer.say("add Wpis-przed"), "ok");
    ASSERT_EQ(writer.say("touch"), "ok");

    // Still held, whichever kind of lock another program asks about.
    for (const int how : {F_GETLK, F_OFD_GETLK}) {
      EXPECT_EQ(heldBy(db, kSharedFirst, kSharedSize, how), F_RDLCK) << how;
      EXPECT_EQ(heldBy(db + "-shm", kShmDeadMan, 1, how), F_RDLCK) << how;
    }

    // The sqlite3 shell reads and leaves: it must not checkpoint the journal
    // away from under the writer ...
    const Finished shell = run("sqlite3", {db, "SELECT count(*) FROM RCP;"}, QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(shell.exitCode, 0) << shell.err.toStdString();
    EXPECT_EQ(shell.out.trimmed(), "1");
    EXPECT_TRUE(QFile::exists(db + "-wal"));
    EXPECT_TRUE(QFile::exists(db + "-shm"));
    // ... and writes into the same journal, seen by the writer's next commit.
    const Finished change =
        run("sqlite3", {db, "UPDATE RCP SET NAZWA = 'Wpis-z-powloki' WHERE trim(NAZWA) = 'Wpis-przed';"},
            QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(change.exitCode, 0) << change.err.toStdString();

    ASSERT_EQ(writer.say("add Wpis-po"), "ok");
    const QString pdf = path(QString("rcp-%1.pdf").arg(ending.name));
    const Finished print = run(RODO_BINARY, {"--print", "RCP", "--pdf", pdf, "--db", db}, environment(home_));
    ASSERT_EQ(print.exitCode, 0) << print.err.toStdString();
    const QString printed = pdfText(pdf);
    EXPECT_TRUE(printed.contains("Wpis-z-powloki")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("Wpis-po")) << printed.toStdString();
    EXPECT_TRUE(QFile::exists(db + "-wal"));

    ASSERT_EQ(writer.say("add Wpis-ostatni"), "ok");
    writer.end(ending.signal);
    rodo::test::RawDb after(db.toStdString());
    EXPECT_EQ(after.text("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(after.text("SELECT group_concat(trim(NAZWA), ' ') FROM (SELECT NAZWA FROM RCP ORDER BY RECNO)"),
              "Wpis-z-powloki Wpis-po Wpis-ostatni");
  }
}

// A logout (SIGTERM), Ctrl+C in a terminal (SIGINT) or a closed terminal
// (SIGHUP) ends rodo as "Zakończ" does: exit code 0, the journal moved into
// the database file and removed, so that a copy of the .sqlite file alone
// holds everything committed.
TEST_F(DatabaseHold, ASignalClosesTheDatabaseAsZakonczDoes) {
  const struct {
    const char* name;
    int signal;
    QStringList args;
  } cases[] = {
      {"SIGTERM, main window", SIGTERM, {}},
      {"SIGTERM, register open", SIGTERM, {"--open", "RCP"}},
      {"SIGINT", SIGINT, {"--open", "RCP"}},
      {"SIGHUP", SIGHUP, {}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString db = path(QString("wylogowanie-%1.sqlite").arg(++n));
    QProcess rodo;
    rodo.setProcessEnvironment(environment(home_));
    // As a session starts it: no signal ignored (a shell's background job
    // would start with SIGINT ignored).
    rodo.setChildProcessModifier([] {
      for (const int s : {SIGTERM, SIGINT, SIGHUP}) std::signal(s, SIG_DFL);
    });
    rodo.start(RODO_BINARY, QStringList{"--db", db} + c.args);
    ASSERT_TRUE(rodo.waitForStarted(10000));
    // Up once it holds its database.
    for (int i = 0; i < 200 && heldBy(db, kSharedFirst, kSharedSize, F_OFD_GETLK) != F_RDLCK; ++i) QThread::msleep(50);
    ASSERT_EQ(heldBy(db, kSharedFirst, kSharedSize, F_OFD_GETLK), F_RDLCK) << rodo.readAllStandardError().toStdString();

    {
      Writer writer(db);
      ASSERT_EQ(writer.say("add Przed-wylogowaniem"), "ok");
      writer.end(0);
    }
    ASSERT_TRUE(QFile::exists(db + "-wal"));  // rodo is still there: the record waits in the journal

    ::kill(static_cast<pid_t>(rodo.processId()), c.signal);
    ASSERT_TRUE(rodo.waitForFinished(20000));
    EXPECT_EQ(rodo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(rodo.exitCode(), 0) << rodo.readAllStandardError().toStdString();
    EXPECT_FALSE(QFile::exists(db + "-wal"));

    const QString copy = path(QString("kopia-%1.sqlite").arg(n));
    ASSERT_TRUE(QFile::copy(db, copy));
    rodo::test::RawDb alone(copy.toStdString());
    EXPECT_EQ(alone.number("SELECT count(*) FROM RCP WHERE trim(NAZWA) = 'Przed-wylogowaniem'"), 1);
  }
}

}  // namespace
