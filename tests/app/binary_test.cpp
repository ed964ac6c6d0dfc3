// The real `rodo` executable run as a user would run it, offscreen, with a
// fresh home folder: exit codes, messages, the screenshot and the PDF.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <unistd.h>

#include "raw_sql.h"

namespace {

enum class Module { Real, Fake, Missing };

struct Result {
  int exitCode = -1;
  bool crashed = false;
  QString out, err;
};

class RodoBinary : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(home_.isValid()); }

  QString path(const QString& name) const { return home_.filePath(name); }

  Result run(QStringList args, Module module = Module::Real) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home_.path());
    env.insert("XDG_DATA_HOME", path("data"));
    env.insert("XDG_CONFIG_HOME", path("config"));
    env.remove("RODO_PLUGIN");
    if (module == Module::Fake) env.insert("RODO_PLUGIN", RODO_FAKE_MODULE);
    if (module == Module::Missing) env.insert("RODO_PLUGIN", path("brak/librodo.so"));
    p.setProcessEnvironment(env);
    p.start(RODO_BINARY, args);
    Result r;
    if (!p.waitForFinished(60000)) {
      p.kill();
      p.waitForFinished();
      ADD_FAILURE() << "rodo did not finish: " << args.join(' ').toStdString();
    }
    r.crashed = p.exitStatus() == QProcess::CrashExit;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
  }

  QTemporaryDir home_;
};

struct Case {
  const char* name;
  QStringList args;
  Module module;
  int exitCode;
  bool onStdout;  // where the message is expected
  const char* message;
};

TEST_F(RodoBinary, AnswersEachCommandLineWithTheRightExitCodeAndMessage) {
  QFile notADatabase(path("zwykly.txt"));
  ASSERT_TRUE(notADatabase.open(QIODevice::WriteOnly));
  notADatabase.write(QByteArray(4096, 'x'));
  notADatabase.close();

  const Case cases[] = {
      {"help", {"--help"}, Module::Real, 0, true, "Użycie: rodo"},
      {"version", {"--version"}, Module::Real, 0, true, "rodo " RODO_VERSION},
      {"unknown option", {"--kolor"}, Module::Real, 2, false, "Nieznana opcja „--kolor”"},
      {"unknown register", {"--open", "XYZ"}, Module::Real, 2, false, "Nieznany rejestr „XYZ”"},
      {"missing value", {"--db"}, Module::Real, 2, false, "wymaga wartości"},
      {"pdf alone", {"--pdf", path("a.pdf")}, Module::Real, 2, false, "wymaga opcji --print"},
      {"database in a missing folder", {"--db", path("brak/rodo.sqlite")}, Module::Real, 1, false, "nie istnieje"},
      {"database is a folder", {"--db", home_.path()}, Module::Real, 1, false, "jest folderem"},
      {"not a database", {"--db", path("zwykly.txt"), "--screenshot", path("x.png")}, Module::Real, 1, false, "rodo: "},
      {"register not available", {"--print", "RUP", "--pdf", path("a.pdf"), "--db", path("a.sqlite")}, Module::Fake, 2,
       false, "niedostępny"},
      {"open not available", {"--open", "RZP", "--db", path("a.sqlite")}, Module::Fake, 2, false, "niedostępny"},
      {"module missing", {"--print", "RCP", "--pdf", path("a.pdf"), "--db", path("a.sqlite")}, Module::Missing, 1,
       false, "Nie można załadować modułu rejestrów"},
      {"pdf in a missing folder", {"--print", "RCP", "--pdf", path("brak/a.pdf"), "--db", path("a.sqlite")},
       Module::Fake, 1, false, "nie istnieje"},
      {"no server there", {"--pg", "host=" + path("brak") + " dbname=rodo", "--screenshot", path("x.png")},
       Module::Real, 1, false, "Nie można połączyć się z serwerem PostgreSQL"},
      {"password in the description", {"--pg", "host=" + path("brak") + " dbname=rodo password=Tajne-123"},
       Module::Real, 1, false, "zawiera hasło"},
      {"database and server", {"--db", path("a.sqlite"), "--pg", "service=biuro"}, Module::Real, 2, false,
       "nie można łączyć z --pg"},
  };
  for (const Case& c : cases) {
    const Result r = run(c.args, c.module);
    EXPECT_FALSE(r.crashed) << c.name;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err.toStdString();
    const QString& text = c.onStdout ? r.out : r.err;
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.message))) << c.name << ": " << text.toStdString();
    EXPECT_FALSE((r.out + r.err).contains("Tajne-123")) << c.name;  // a password is never quoted back
  }
  EXPECT_FALSE(QFile::exists(path("a.pdf")));
}

TEST_F(RodoBinary, UnreadableDatabaseIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  QFile locked(path("zamknieta.sqlite"));
  ASSERT_TRUE(locked.open(QIODevice::WriteOnly));
  locked.close();
  locked.setPermissions({});
  const Result r = run({"--db", path("zamknieta.sqlite")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("Brak uprawnień")) << r.err.toStdString();
}

TEST_F(RodoBinary, ScreenshotOfTheMainWindowWithTheDefaultDatabase) {
  const Result r = run({"--screenshot", path("main.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_FALSE(r.err.contains("Nie można załadować")) << r.err.toStdString();  // the real module loads
  const QImage shot(path("main.png"), "PNG");
  ASSERT_FALSE(shot.isNull());
  EXPECT_GT(shot.width(), 300);
  // First start: the database is made in the user's data folder.
  EXPECT_TRUE(QFile::exists(path("data/rodo/rodo/rodo.sqlite")));
}

TEST_F(RodoBinary, ScreenshotOfARegisterOpenedAtStart) {
  const Result main = run({"--db", path("nowa.sqlite"), "--screenshot", path("main.png")});
  ASSERT_EQ(main.exitCode, 0) << main.err.toStdString();
  EXPECT_TRUE(QFile::exists(path("nowa.sqlite")));  // a new file at a path the user gave is fine
  const Result reg = run({"--db", path("nowa.sqlite"), "--open", "rcp", "--screenshot", path("rcp.png")});
  ASSERT_EQ(reg.exitCode, 0) << reg.err.toStdString();
  const QImage mainShot(path("main.png"), "PNG"), regShot(path("rcp.png"), "PNG");
  ASSERT_FALSE(regShot.isNull());
  EXPECT_GE(regShot.width(), 780);  // the register's window, not the main one
  EXPECT_NE(regShot.size(), mainShot.size());
}

TEST_F(RodoBinary, PrintWritesTheRegistersPrintoutWithoutAWindow) {
  const Result r = run({"--db", path("a.sqlite"), "--print", "RCP", "--pdf", path("rcp.pdf")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("rcp.pdf")) << r.out.toStdString();
  QFile pdf(path("rcp.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.read(5).startsWith("%PDF-"));
  pdf.close();
  if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext not installed";
  QProcess text;
  text.start("pdftotext", {path("rcp.pdf"), "-"});
  ASSERT_TRUE(text.waitForFinished(30000));
  const QString content = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_TRUE(content.contains("Rejestr czynności przetwarzania danych osobowych")) << content.toStdString();
  EXPECT_TRUE(content.contains("Kategorie"));
  EXPECT_TRUE(content.contains("Strona 1 z 1"));
}

// The registers on the office's server: the first start on an empty
// database makes the tables there, and the printout reads them.
TEST_F(RodoBinary, PrintsARegisterKeptOnAPostgresServer) {
  const auto server = rodo::test::testServer();
  if (!server) GTEST_SKIP() << "PostgreSQL: brak serwera testów (RODO_TEST_PG) - przypadek pominięty, nie zaliczony.";
  rodo::test::PgTestDatabase database(*server, "rodo_app");
  const Result r = run({"--pg", QString::fromStdString(database.conninfo()), "--print", "RZP", "--pdf", path("rzp.pdf")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  QFile pdf(path("rzp.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.read(5).startsWith("%PDF-"));
  EXPECT_EQ(rodo::test::RawPg(database.conninfo()).number("SELECT count(*) FROM RZP"), 0);
  EXPECT_FALSE(QFile::exists(path("data/rodo/rodo/rodo.sqlite")));  // no file on the side
}

}  // namespace
