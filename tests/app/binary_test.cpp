// The real `rodo` executable run as a user would run it, offscreen, with a
// fresh home folder: exit codes, messages, the screenshot and the PDF.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>

#include "raw_sql.h"
#include "rodo_environment.h"

namespace {

// Given: RODO_PLUGIN set to `givenPlugin_`, run in the home folder.
enum class Module { Real, Fake, Missing, Given };

// Gives the nine permission bits. When stat fails the result is ~0u, which equals no mode, so a
// missing file fails the comparison with 0600.
unsigned modeOf(const QString& file) {
  struct stat st {};
  return ::stat(file.toLocal8Bit().constData(), &st) == 0 ? st.st_mode & 0777 : ~0u;
}

// What run() collected from one process. The exit code stays -1 until run() fills it in.
struct Result {
  int exitCode = -1;
  bool crashed = false;
  QString out, err;
};

class RodoBinary : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without a folder.
  void SetUp() override { ASSERT_TRUE(home_.isValid()); }

  // Only joins the names and creates nothing. The tests use "brak" for a folder that does not
  // exist, so nothing may ever make it.
  QString path(const QString& name) const { return home_.filePath(name); }
  // Replaces the whole mode rather than adding bits, and throws if the file is not there, which
  // fails the test.
  void chmod(const QString& name, int mode) const {
    std::filesystem::permissions(path(name).toStdString(), std::filesystem::perms(mode));
  }
  // The home folder open to another user, with a folder "out" that anyone
  // may write.
  void shareHome() const {
    // QTemporaryDir makes its folder for the owner alone. Without this step another user could not
    // reach any file below it, whatever the file's own mode.
    chmod(".", 0755);
    QDir(home_.path()).mkdir("out");
    // Set separately because the umask takes bits away from the mode a new folder gets.
    chmod("out", 0777);
  }

  // As another user: "nobody" when the tests run as root (root may read and
  // write every file), else the test's own user.
  enum class As { Self, AnotherUser };

  Result run(QStringList args, Module module = Module::Real, As as = As::Self) {
    QProcess p;
    if (as == As::AnotherUser && geteuid() == 0) {
      p.setChildProcessModifier([] {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
      });
    }
    QProcessEnvironment env = rodo::test::rodoEnvironment(home_.path());
    if (module == Module::Fake) env.insert("RODO_PLUGIN", RODO_FAKE_MODULE);
    if (module == Module::Missing) env.insert("RODO_PLUGIN", path("brak/librodo.so"));
    if (module == Module::Given) {
      env.insert("RODO_PLUGIN", givenPlugin_);
      p.setWorkingDirectory(home_.path());
    }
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
  QString givenPlugin_;
};

// One command line with the module it runs with and the answer it must give; name only labels a
// failure.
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
  // 4096 bytes of 'x' lack the header an SQLite file begins with, so the size is plausible but the
  // content is not.
  notADatabase.write(QByteArray(4096, 'x'));
  notADatabase.close();

  // Code 2 stands for a command line that cannot be carried out as given, including a register the
  // module lacks, and 1 for a failure met while carrying it out. The server cases give a folder
  // path as host, which libpq takes as the place of a Unix socket, so they need no network.
  const Case cases[] = {
      {"help", {"--help"}, Module::Real, 0, true, "Użycie: rodo"},
      {"version", {"--version"}, Module::Real, 0, true, "rodo " RODO_VERSION},
      {"unknown option", {"--kolor"}, Module::Real, 2, false, "Nieznana opcja „--kolor”"},
      {"unknown register", {"--open", "XYZ"}, Module::Real, 2, false, "Nieznany rejestr „XYZ”"},
      {"missing value", {"--db"}, Module::Real, 2, false, "wymaga wartości"},
      {"pdf alone", {"--pdf", path("a.pdf")}, Module::Real, 2, false, "wymaga opcji --print"},
      {"database in a missing folder",
       {"--db", path("brak/rodo.sqlite"), "--screenshot", path("x.png")},
       Module::Real,
       1,
       false,
       "nie istnieje"},
      {"database is a folder",
       {"--db", home_.path(), "--screenshot", path("x.png")},
       Module::Real,
       1,
       false,
       "jest folderem"},
      {"not a database", {"--db", path("zwykly.txt"), "--screenshot", path("x.png")}, Module::Real, 1, false, "rodo: "},
      {"register not available",
       {"--print", "RUP", "--pdf", path("a.pdf"), "--db", path("a.sqlite")},
       Module::Fake,
       2,
       false,
       "niedostępny"},
      {"open not available", {"--open", "RZP", "--db", path("a.sqlite")}, Module::Fake, 2, false, "niedostępny"},
      {"module missing",
       {"--print", "RCP", "--pdf", path("a.pdf"), "--db", path("a.sqlite")},
       Module::Missing,
       1,
       false,
       "Nie można załadować modułu rejestrów"},
      {"pdf in a missing folder",
       {"--print", "RCP", "--pdf", path("brak/a.pdf"), "--db", path("a.sqlite")},
       Module::Fake,
       1,
       false,
       "nie istnieje"},
      {"no server there",
       {"--pg", "host=" + path("brak") + " dbname=rodo", "--screenshot", path("x.png")},
       Module::Real,
       1,
       false,
       "Nie można połączyć się z serwerem PostgreSQL"},
      {"password in the description",
       {"--pg", "host=" + path("brak") + " dbname=rodo password=Tajne-123", "--screenshot", path("x.png")},
       Module::Real,
       1,
       false,
       "zawiera hasło"},
      {"database and server",
       {"--db", path("a.sqlite"), "--pg", "service=biuro"},
       Module::Real,
       2,
       false,
       "nie można łączyć z --pg"},
  };
  for (const Case& c : cases) {
    const Result r = run(c.args, c.module);
    EXPECT_FALSE(r.crashed) << c.name;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err.toStdString();
    // The message is looked for only on the stream where it belongs, so a right text on the wrong
    // stream fails.
    const QString& text = c.onStdout ? r.out : r.err;
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.message))) << c.name << ": " << text.toStdString();
    EXPECT_FALSE((r.out + r.err).contains("Tajne-123")) << c.name;  // a password is never quoted back
  }
  // Several refused commands above name this file, and none of them may leave one behind.
  EXPECT_FALSE(QFile::exists(path("a.pdf")));
}

// The file exists but nobody may read it. The picture goes to "out" because the other user cannot
// write in the home folder itself.
TEST_F(RodoBinary, UnreadableDatabaseIsRefused) {
  shareHome();
  QFile locked(path("zamknieta.sqlite"));
  ASSERT_TRUE(locked.open(QIODevice::WriteOnly));
  locked.close();
  // Clears every permission bit, the owner's too, so the case also holds when the tests do not run
  // as root.
  locked.setPermissions({});
  const Result r =
      run({"--db", path("zamknieta.sqlite"), "--screenshot", path("out/x.png")}, Module::Real, As::AnotherUser);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("Brak prawa odczytu")) << r.err.toStdString();
}

// What a file looks like from outside: its bytes (SHA-256), mode and
// modification time, and the names in its folder.
QString look(const QString& file) {
  const QFileInfo info(file);
  // Hidden names are listed as well, so a journal or any other file left beside the database
  // changes the result.
  QString out = QString::number(info.permissions()) + " " + info.lastModified().toString(Qt::ISODateWithMs) + " " +
                QDir(info.absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(',');
  QFile f(file);
  // A folder or an unreadable file gets no hash. It is left out both before and after the run, so
  // the two results can still be compared.
  if (info.isFile() && f.open(QIODevice::ReadOnly))
    out += " " + QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
  return out;
}

// Started from a menu, a database that cannot be used is told in a message
// box (pictured by --screenshot), on stderr as well, the program ends with 1
// and the file is left as it was.
TEST_F(RodoBinary, ABadDatabaseIsToldInAMessageBoxAndLeftAsItWas) {
  shareHome();
  // This run makes the database the copies below start from, and its picture gives the main
  // window's size for comparison with the message box.
  const Result good = run({"--db", path("dobra.sqlite"), "--screenshot", path("okno.png")});
  ASSERT_EQ(good.exitCode, 0) << good.err.toStdString();
  const QSize mainWindow = QImage(path("okno.png"), "PNG").size();
  auto copyOfOurs = [&](const QString& name, const std::string& sql) {
    QFile::copy(path("dobra.sqlite"), path(name));
    // In WAL mode changes may sit in a separate file. With the journal mode set to DELETE the SQL
    // that follows is written into the copy itself, which is what gets cut or compared.
    rodo::test::RawDb(path(name).toStdString()).exec("PRAGMA journal_mode = DELETE; " + sql);
  };
  QDir(home_.path()).mkdir("folder");
  QFile text(path("notatki.txt"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write(QByteArray(5000, 'x'));
  text.close();
  // The query yields the numbers 1 to 50, so 50 rows of 900 bytes add about 45,000 bytes. Half of
  // the file then still holds the SQLite header but lacks pages, so it has to be told as damaged
  // and not as something other than a database.
  copyOfOurs("obcięta.sqlite",
             "CREATE TABLE duza (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
             "INSERT INTO duza SELECT randomblob(900) FROM n");
  QFile::resize(path("obcięta.sqlite"), QFileInfo(path("obcięta.sqlite")).size() / 2);
  // A proper SQLite file whose only table is not one of the registers.
  rodo::test::RawDb(path("obca.sqlite").toStdString(), true).exec("CREATE TABLE faktury (nr INTEGER)");
  copyOfOurs("nowsza.sqlite", "PRAGMA user_version = 99");
  QFile closed(path("zamknieta.sqlite"));
  ASSERT_TRUE(closed.open(QIODevice::WriteOnly));
  closed.close();
  closed.setPermissions({});

  const struct {
    const char* name;
    QString file;
    const char* message;
    As as;
  } cases[] = {
      {"folder", path("folder"), "jest folderem", As::Self},
      {"text file", path("notatki.txt"), "nie jest bazą danych", As::Self},
      {"truncated", path("obcięta.sqlite"), "uszkodzony", As::Self},
      {"another program's", path("obca.sqlite"), "innego programu", As::Self},
      {"newer version", path("nowsza.sqlite"), "nowszej wersji", As::Self},
      {"missing folder", path("brak/rodo.sqlite"), "nie istnieje", As::Self},
      {"no permission", path("zamknieta.sqlite"), "Brak prawa odczytu", As::AnotherUser},
  };
  for (const auto& c : cases) {
    // Taken anew for each case, just before the run. The picture goes to "out", since a new name
    // in the home folder would change the listing look() makes there.
    const QString before = look(c.file);
    // Otherwise a run that shows no box would pass on the picture of the case before.
    QFile::remove(path("out/pudelko.png"));
    const Result r = run({"--db", c.file, "--screenshot", path("out/pudelko.png")}, Module::Real, c.as);
    EXPECT_EQ(r.exitCode, 1) << c.name << "\n" << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << c.name << ": " << r.err.toStdString();
    const QImage box(path("out/pudelko.png"), "PNG");
    EXPECT_FALSE(box.isNull()) << c.name << ": no message box was shown";
    // The two bounds tell the box from an empty picture and from the full main window.
    EXPECT_GT(box.width(), 100) << c.name;
    EXPECT_LT(box.height(), mainWindow.height()) << c.name;  // the box, not a window
    EXPECT_EQ(look(c.file), before) << c.name;
  }
}

// A printout only reads: a database the user may read but not write (nor
// its folder) is printed, and left as it was.
TEST_F(RodoBinary, PrintsADatabaseTheUserMayOnlyRead) {
  shareHome();
  QDir(home_.path()).mkdir("f");
  const QString file = path("f/rejestry.sqlite");
  ASSERT_EQ(run({"--db", file, "--screenshot", path("okno.png")}).exitCode, 0);
  rodo::test::RawDb(file.toStdString()).exec("INSERT INTO RCP (NAZWA) VALUES ('Kadry i płace')");
  // As root the reader is another user, so the bits for others decide: 0644 and 0755 let it read
  // but not write. Otherwise the reader is the owner, and 0400 and 0500 do the same.
  const bool root = geteuid() == 0;
  chmod("f/rejestry.sqlite", root ? 0644 : 0400);
  chmod("f", root ? 0755 : 0500);
  // Must come after the modes are set, because look() includes them.
  const QString before = look(file);
  const Result r = run({"--db", file, "--print", "RCP", "--pdf", path("out/rcp.pdf")}, Module::Real, As::AnotherUser);
  // Done before the assertion, which may leave the test early: a folder without write permission
  // would keep the temporary home from being removed.
  chmod("f", 0755);
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(look(file), before);
  // The exit code and the unchanged file are checked by now; only the look into the printed text
  // is skipped.
  if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext not installed";
  QProcess text;
  text.start("pdftotext", {path("out/rcp.pdf"), "-"});
  ASSERT_TRUE(text.waitForFinished(30000));
  EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains("Kadry i płace"));
}

TEST_F(RodoBinary, ScreenshotOfTheMainWindowWithTheDefaultDatabase) {
  // No --db is given, so the program chooses the place itself, below the XDG_DATA_HOME that run()
  // sets; the last check looks there.
  const Result r = run({"--screenshot", path("main.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_FALSE(r.err.contains("Nie można załadować")) << r.err.toStdString();  // the real module loads
  const QImage shot(path("main.png"), "PNG");
  ASSERT_FALSE(shot.isNull());
  EXPECT_GT(shot.width(), 300);
  EXPECT_EQ(modeOf(path("main.png")), 0600u);  // a picture of personal data
  // First start: the database is made in the user's data folder.
  EXPECT_TRUE(QFile::exists(path("data/rodo/rodo/rodo.sqlite")));
}

// The first run makes the database and pictures the main window, the second opens the same file
// with a register. The name is given as "rcp" in small letters and has to be found all the same.
TEST_F(RodoBinary, ScreenshotOfARegisterOpenedAtStart) {
  const Result main = run({"--db", path("nowa.sqlite"), "--screenshot", path("main.png")});
  ASSERT_EQ(main.exitCode, 0) << main.err.toStdString();
  EXPECT_TRUE(QFile::exists(path("nowa.sqlite")));  // a new file at a path the user gave is fine
  const Result reg = run({"--db", path("nowa.sqlite"), "--open", "rcp", "--screenshot", path("rcp.png")});
  ASSERT_EQ(reg.exitCode, 0) << reg.err.toStdString();
  const QImage mainShot(path("main.png"), "PNG"), regShot(path("rcp.png"), "PNG");
  ASSERT_FALSE(regShot.isNull());
  // Width and size together show that the picture is of another window than the one taken in the
  // first run.
  EXPECT_GE(regShot.width(), 780);  // the register's window, not the main one
  EXPECT_NE(regShot.size(), mainShot.size());
}

// Checks the PDF in two steps: its signature and mode in any case, its text only where pdftotext
// is installed.
TEST_F(RodoBinary, PrintWritesTheRegistersPrintoutWithoutAWindow) {
  const Result r = run({"--db", path("a.sqlite"), "--print", "RCP", "--pdf", path("rcp.pdf")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("rcp.pdf")) << r.out.toStdString();
  QFile pdf(path("rcp.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.read(5).startsWith("%PDF-"));
  pdf.close();
  EXPECT_EQ(modeOf(path("rcp.pdf")), 0600u);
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
  const Result r =
      run({"--pg", QString::fromStdString(database.conninfo()), "--print", "RZP", "--pdf", path("rzp.pdf")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  QFile pdf(path("rzp.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.read(5).startsWith("%PDF-"));
  // Counting needs the table to exist, so a result of 0 shows that the run made it and put no
  // record in.
  EXPECT_EQ(rodo::test::RawPg(database.conninfo()).number("SELECT count(*) FROM RZP"), 0);
  EXPECT_FALSE(QFile::exists(path("data/rodo/rodo/rodo.sqlite")));  // no file on the side
}

// rodo --verify on a file another process wrote, before and after the
// sqlite3 shell alters one entry; and on the office's server after psql
// deletes one. A file that is not there is not made.
TEST_F(RodoBinary, VerifySaysWhetherTheHistoryIsWholeAndWhereItIsNot) {
  const QString file = path("historia.sqlite");
  {
    // The block ends the writer before the file is verified. Its three "add" lines must become the
    // three entries counted below.
    QProcess writer;
    writer.start(RODO_DB_WRITER, {file});
    ASSERT_TRUE(writer.waitForStarted(10000));
    writer.write("add Kadry\nadd Płace\nadd Rekrutacja\n");
    // Gives the writer the end of its input, so that it does not wait for more commands.
    writer.closeWriteChannel();
    ASSERT_TRUE(writer.waitForFinished(30000));
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
  }
  Result r = run({"--verify", "--db", file});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("Historia zmian jest kompletna: 3 wpisy")) << r.out.toStdString();

  // Changes a single letter in the second entry, past the program. The exit code must turn to 1
  // and the message must name entry 2, not merely say that something is wrong.
  QProcess shell;
  shell.start("sqlite3",
              {file, "UPDATE rodo_historia_tresc SET ZMIANY = replace(ZMIANY, 'Płace', 'Place') WHERE NR = 2"});
  ASSERT_TRUE(shell.waitForFinished(10000));
  ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
  r = run({"--verify", "--db", file});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.contains("Zmieniono treść wpisu nr 2")) << r.out.toStdString();

  // SQLite may create a missing file when opening it, so both the refusal and the absence of the
  // file are checked.
  r = run({"--verify", "--db", path("brak.sqlite")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("nie istnieje")) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(path("brak.sqlite")));

  const auto server = rodo::test::testServer();
  if (!server) GTEST_SKIP() << "PostgreSQL: brak serwera testów (RODO_TEST_PG) - przypadek pominięty, nie zaliczony.";
  rodo::test::PgTestDatabase database(*server, "rodo_app");
  const QString conninfo = QString::fromStdString(database.conninfo());
  // An empty history counts as whole and ends with 0, unlike a history that does not hold
  // together.
  r = run({"--pg", conninfo, "--verify"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("Historia zmian jest pusta")) << r.out.toStdString();
  rodo::test::RawPg pg(database.conninfo());
  // Puts entry number 1 straight into the table, not through the program; the next run has to end
  // with 1 and name that entry.
  pg.exec("INSERT INTO rodo_historia VALUES (1, 0, 'ktos', 'RCP', 1, 'nowy', 0, '" + std::string(64, '0') + "', '" +
          std::string(64, '0') + "')");
  r = run({"--pg", conninfo, "--verify"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.contains("nr 1")) << r.out.toStdString();
}

// "Karta naruszenia" from the command line: every field of the form and of
// the handling, the descriptions whole however long, and who the controller
// is under the title; without the controller's data the card says so.
TEST_F(RodoBinary, PrintRecordWritesTheBreachCardWithTheControllerUnderItsTitle) {
  // Comes first because nearly every check here reads the text of a PDF.
  if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext not installed";
  // Local times of Warsaw, whatever the machine's zone.
  const QByteArray zone = qgetenv("TZ");
  // Has to precede the runs: run() copies this process's environment, and so the child gets the
  // zone.
  qputenv("TZ", "Europe/Warsaw");
  // The destructor runs on each way out, also when an assertion returns early. qgetenv gives a
  // null value for a variable that was not set, so it is removed again rather than left empty.
  struct Restore {
    QByteArray zone;
    ~Restore() {
      if (zone.isNull())
        qunsetenv("TZ");
      else
        qputenv("TZ", zone);
    }
  } restore{zone};
  const QString file = path("rejestry.sqlite");
  // Run only so that the program makes the tables the inserts below write to.
  ASSERT_EQ(run({"--db", file, "--screenshot", path("okno.png")}).exitCode, 0);
  std::string longText = "Początek opisu.";
  // Adds "zdanie0" to "zdanie399", which brings the text to about 3,900 characters. Finding the
  // first words, the last number and the closing words shows that neither end was cut.
  for (int i = 0; i < 400; ++i) longText += " zdanie" + std::to_string(i);
  longText += " Koniec opisu.";
  rodo::test::RawDb raw(file.toStdString());
  raw.exec(
      "INSERT INTO RNP (DATA, RODZAJ, OB_NAD, OB_OS, OPIS, ZAKRES, SKUTKI, AKCJA) VALUES ('2024-06-13', "
      "'Utrata laptopa', 1, 0, '" +
      longText + "', 'Kadry', 'Możliwe ujawnienie', 'Zdalne zablokowanie')");
  // Discovered 13.06.2024 14:00 in Warsaw (12:00 UTC), notified three days later.
  raw.exec(
      "INSERT INTO rodo_obsluga_naruszen (RNP, WYKRYTO, ZGLOSZONO, ZGLOSZONO_KIEDY, NR_ZGLOSZENIA, OPOZNIENIE, "
      "LICZBA_OSOB, PROWADZACY) VALUES (1, 1718280000, 1, 1718546400, 'UODO/77', 'Weekend', 1200, 'Anna Nowak')");
  // simplified() turns line breaks into single spaces, so a phrase wrapped in the PDF still
  // matches when searched for whole.
  auto textOf = [&](const QString& pdf) {
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    EXPECT_TRUE(text.waitForFinished(30000));
    return QString::fromUtf8(text.readAllStandardOutput()).simplified();
  };
  Result r = run({"--db", file, "--print-record", "RNP", "1", "--pdf", path("karta.pdf")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(modeOf(path("karta.pdf")), 0600u);
  QString card = textOf(path("karta.pdf"));
  EXPECT_TRUE(card.contains("Karta naruszenia ochrony danych osobowych nr 1")) << card.toStdString();
  // No row is in rodo_administrator yet; the same command is run again once there is one.
  EXPECT_TRUE(card.contains("nie uzupełniono danych administratora"));
  EXPECT_TRUE(card.contains("Początek opisu.") && card.contains("zdanie399 Koniec opisu."));
  EXPECT_TRUE(card.contains("UODO/77"));
  // From 1718280000 to 1718546400 is 266,400 seconds, or 74 hours, two more than the limit. The
  // later time is 14:00 UTC, which is 16:00 in Warsaw in summer.
  EXPECT_TRUE(card.contains("Zgłoszono 16.06.2024 16:00 (po upływie 72 godzin)")) << card.toStdString();
  EXPECT_TRUE(card.contains("Weekend"));
  EXPECT_TRUE(card.contains("Anna Nowak"));

  raw.exec(
      "INSERT INTO rodo_administrator (ID, NAZWA, ADRES, NIP, KONTAKT) VALUES (1, 'Biuro „Żuraw” sp. z o.o.', "
      "'ul. Długa 1, Warszawa', '5260001246', 'iod@example.pl')");
  r = run({"--db", file, "--print-record", "RNP", "1", "--pdf", path("karta.pdf")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  card = textOf(path("karta.pdf"));
  EXPECT_TRUE(card.contains("Administrator danych: Biuro „Żuraw” sp. z o.o., ul. Długa 1, Warszawa; NIP 5260001246"))
      << card.toStdString();
  EXPECT_TRUE(card.contains("Inspektor ochrony danych / osoba kontaktowa: iod@example.pl"));
  // The register's printout: the controller under its title, the clock after the four columns.
  r = run({"--db", file, "--print", "RNP", "--pdf", path("rnp.pdf")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QString reg = textOf(path("rnp.pdf"));
  EXPECT_TRUE(reg.contains("Administrator danych: Biuro „Żuraw”")) << reg.toStdString();
  EXPECT_TRUE(reg.contains("(termin 72 godz.)"));
  EXPECT_TRUE(reg.contains("zgłoszono po terminie"));
  // Searched and sorted as the window would, the printout keeps the header and the clock.
  raw.exec("INSERT INTO RNP (DATA, RODZAJ, OB_NAD, OB_OS) VALUES ('2024-05-02', 'Błędna wysyłka', 0, 0)");
  // "LAPTOP" has to match "Utrata laptopa" in RODZAJ despite the capitals, while the record just
  // added must drop out. For RNP, tables.cpp lists only RODZAJ to find and only DATA to sort by.
  r = run({"--db", file, "--print", "RNP", "--pdf", path("rnp-szukane.pdf"), "--find", "LAPTOP", "--sort", "DATA",
           "--desc"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QString found = textOf(path("rnp-szukane.pdf"));
  EXPECT_TRUE(found.contains("Administrator danych: Biuro „Żuraw”")) << found.toStdString();
  EXPECT_TRUE(found.contains("Utrata laptopa") && found.contains("zgłoszono po terminie")) << found.toStdString();
  EXPECT_FALSE(found.contains("Błędna wysyłka")) << found.toStdString();

  // A record that does not exist ends with 1, because it shows only in the data. The other three
  // are wrong as command lines and end with 2.
  const struct {
    QStringList args;
    int exitCode;
    const char* message;
  } refused[] = {
      {{"--db", file, "--print-record", "RNP", "9", "--pdf", path("x.pdf")}, 1, "Nie ma naruszenia nr 9"},
      {{"--db", file, "--print-record", "RCP", "1", "--pdf", path("x.pdf")}, 2, "tylko z rejestru naruszeń"},
      {{"--db", file, "--print-record", "RNP", "--pdf", path("x.pdf")}, 2, "wymaga rejestru i numeru rekordu"},
      {{"--db", file, "--print-record", "RNP", "1"}, 2, "wymaga opcji --pdf"},
  };
  for (const auto& c : refused) {
    const Result bad = run(c.args);
    EXPECT_EQ(bad.exitCode, c.exitCode) << c.message;
    EXPECT_TRUE(bad.err.contains(QString::fromUtf8(c.message))) << bad.err.toStdString();
  }
  // Three of the refused commands name this file, and a refusal must not leave even an empty one.
  EXPECT_FALSE(QFile::exists(path("x.pdf")));
}

// Every file the program writes that can hold personal data is its owner's
// only, also where it replaces a file others could read and whatever the
// umask of who started it.
TEST_F(RodoBinary, FilesOfPersonalDataAreTheOwnersOnlyAlsoOverFilesOthersCouldRead) {
  const QString db = path("a.sqlite");
  ASSERT_EQ(run({"--db", db, "--screenshot", path("pierwszy.png")}).exitCode, 0);
  const struct {
    const char* file;
    QStringList args;
  } cases[] = {
      {"okno.png", {"--db", db, "--screenshot", path("okno.png")}},
      {"rejestr.png", {"--db", db, "--open", "RCP", "--screenshot", path("rejestr.png")}},
      {"rcp.pdf", {"--db", db, "--print", "RCP", "--pdf", path("rcp.pdf")}},
      {"rcp.xlsx", {"--db", db, "--export", "RCP", "--xlsx", path("rcp.xlsx")}},
      {"rcp.csv", {"--db", db, "--export", "RCP", "--csv", path("rcp.csv")}},
  };
  const mode_t umask = ::umask(022);
  for (const auto& c : cases) {
    QFile old(path(c.file));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("stary");
    old.close();
    chmod(c.file, 0666);
    const Result r = run(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.file << "\n" << r.err.toStdString();
    EXPECT_GT(QFileInfo(path(c.file)).size(), 5) << c.file;  // written over
    EXPECT_EQ(modeOf(path(c.file)), 0600u) << c.file;
  }
  ::umask(umask);
  EXPECT_EQ(modeOf(db), 0600u);
}

// No output replaces the database it was made from or its journals, by
// whatever path named; none is written through a link: a link in the
// output's place is replaced by the file, a link to a folder that another
// user owns is refused, and the file it pointed to is left as it was.
TEST_F(RodoBinary, OutputsNeverReplaceTheDatabaseNorGoThroughLinks) {
  shareHome();
  const QString db = path("a.sqlite");
  ASSERT_EQ(run({"--db", db, "--screenshot", path("x.png")}).exitCode, 0);
  rodo::test::RawDb(db.toStdString())
      .exec(
          "INSERT INTO RCP (NAZWA) VALUES ('Kadry'); INSERT INTO RNP (DATA, RODZAJ, OB_NAD, OB_OS) VALUES "
          "('2024-05-02', 'Błędna wysyłka', 0, 0)");
  QDir(home_.path()).mkdir("inny");
  QFile::link(home_.path(), path("inny/dom"));  // another path to the same folder
  const struct {
    const char* name;
    QStringList args;
  } toTheDatabase[] = {
      {"export", {"--db", db, "--export", "RUP", "--csv", db}},
      {"printout", {"--db", db, "--print", "RCP", "--pdf", db}},
      {"card", {"--db", db, "--print-record", "RNP", "1", "--pdf", db}},
      {"through another path", {"--db", db, "--print", "RCP", "--pdf", path("inny/dom/a.sqlite")}},
      {"its journal", {"--db", db, "--export", "RCP", "--csv", db + "-wal"}},
      {"its lock file", {"--db", db, "--export", "RCP", "--csv", db + ".locks"}},
      {"screenshot", {"--db", db, "--screenshot", path("inny/dom/a.sqlite-shm")}},
  };
  for (const auto& c : toTheDatabase) {
    const Result r = run(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.name << "\n" << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("plik bazy w użyciu")) << c.name << ": " << r.err.toStdString();
    EXPECT_FALSE(r.out.contains("Zapisano")) << c.name << ": " << r.out.toStdString();
    EXPECT_EQ(rodo::test::RawDb(db.toStdString()).text("SELECT group_concat(NAZWA) FROM RCP"), "Kadry") << c.name;
  }

  // Links in the output's place, in a folder others may write.
  QFile victim(path("cudzy.txt"));
  ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
  victim.write("nie ruszać");
  victim.close();
  chmod("cudzy.txt", 0644);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path("cudzy.txt").toLocal8Bit().constData(), 65534, 65534), 0);
  }
  const struct {
    const char* file;
    QStringList args;
  } overLinks[] = {
      {"out/rcp.pdf", {"--db", db, "--print", "RCP", "--pdf", path("out/rcp.pdf")}},
      {"out/karta.pdf", {"--db", db, "--print-record", "RNP", "1", "--pdf", path("out/karta.pdf")}},
      {"out/okno.png", {"--db", db, "--screenshot", path("out/okno.png")}},
      {"out/rcp.csv", {"--db", db, "--export", "RCP", "--csv", path("out/rcp.csv")}},
  };
  for (const auto& c : overLinks) {
    ASSERT_TRUE(QFile::link(path("cudzy.txt"), path(c.file)));
    if (root) {
      ASSERT_EQ(::lchown(path(c.file).toLocal8Bit().constData(), 65534, 65534), 0);
    }
    const Result r = run(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.file << "\n" << r.err.toStdString();
    EXPECT_FALSE(QFileInfo(path(c.file)).isSymLink()) << c.file;
    EXPECT_EQ(modeOf(path(c.file)), 0600u) << c.file;
    EXPECT_EQ(modeOf(path("cudzy.txt")), 0644u) << c.file;
    QFile left(path("cudzy.txt"));
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    EXPECT_EQ(left.readAll(), "nie ruszać") << c.file;
  }

  if (!root) GTEST_SKIP() << "another user's link: needs root to make one";
  QDir(home_.path()).mkdir("cel");
  ASSERT_TRUE(QFile::link(path("cel"), path("out/folder")));
  ASSERT_EQ(::lchown(path("out/folder").toLocal8Bit().constData(), 65534, 65534), 0);
  const QStringList throughForeignLink[] = {
      {"--db", db, "--print", "RCP", "--pdf", path("out/folder/rcp.pdf")},
      {"--db", db, "--export", "RCP", "--csv", path("out/folder/rcp.csv")},
      {"--db", db, "--screenshot", path("out/folder/okno.png")},
      {"--db", db, "--backup", path("out/folder/kopia.sqlite")},
  };
  for (const QStringList& args : throughForeignLink) {
    const Result r = run(args);
    EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString() << "\n" << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("dowiązanie innego użytkownika")) << r.err.toStdString();
  }
  EXPECT_TRUE(QDir(path("cel")).isEmpty());
}

// A file made private keeps the rights its owner gave: only the others'
// are taken away, none added.
TEST_F(RodoBinary, MakingADatabasePrivateAddsNoRights) {
  const QString db = path("a.sqlite");
  ASSERT_EQ(run({"--db", db, "--screenshot", path("x.png")}).exitCode, 0);
  const struct {
    const char* name;
    QStringList args;
    int mode, after;
  } cases[] = {
      {"printout of a read-only file", {"--db", db, "--print", "RCP", "--pdf", path("rcp.pdf")}, 0444, 0400},
      {"export of a read-only file", {"--db", db, "--export", "RCP", "--csv", path("rcp.csv")}, 0444, 0400},
      {"window", {"--db", db, "--screenshot", path("x.png")}, 0640, 0600},
  };
  for (const auto& c : cases) {
    chmod("a.sqlite", c.mode);
    const Result r = run(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("mogli czytać lub zmieniać inni")) << c.name << ": " << r.err.toStdString();
    EXPECT_EQ(modeOf(db), unsigned(c.after)) << c.name;
  }
}

// A database file others may read or write (one made by an older program,
// copied, or an empty file made with touch), with its -wal and -shm that
// follow its mode: told on stderr and in the window, and made private when
// the user owns it; another user's file is told only.
TEST_F(RodoBinary, ADatabaseOthersCouldReadIsToldAndMadePrivateWhenOurs) {
  const QString db = path("luzna.sqlite");
  ASSERT_EQ(run({"--db", db, "--screenshot", path("x.png")}).exitCode, 0);
  QFile touched(path("pusta.sqlite"));
  ASSERT_TRUE(touched.open(QIODevice::WriteOnly));
  touched.close();
  chmod("pusta.sqlite", 0644);
  chmod("luzna.sqlite", 0644);
  {
    // Another program holds the database open: its -wal and -shm are there,
    // made with the database's mode.
    rodo::test::RawDb other(db.toStdString());
    other.exec("PRAGMA journal_mode = WAL; INSERT INTO RCP (NAZWA) VALUES ('Kadry')");
    chmod("luzna.sqlite-wal", 0644);
    chmod("luzna.sqlite-shm", 0666);
    const Result r = run({"--db", db, "--screenshot", path("x.png")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("mogli czytać lub zmieniać inni")) << r.err.toStdString();
    for (const char* name : {"luzna.sqlite", "luzna.sqlite-wal", "luzna.sqlite-shm"}) {
      EXPECT_TRUE(r.err.contains(name)) << name << ": " << r.err.toStdString();
      EXPECT_EQ(modeOf(path(name)), 0600u) << name;
    }
    EXPECT_EQ(other.number("SELECT count(*) FROM RCP"), 1);  // the other program works on
  }
  const Result again = run({"--db", db, "--screenshot", path("x.png")});
  EXPECT_FALSE(again.err.contains("inni")) << again.err.toStdString();  // told once, when found
  const Result empty = run({"--db", path("pusta.sqlite"), "--screenshot", path("x.png")});
  EXPECT_EQ(empty.exitCode, 0) << empty.err.toStdString();
  EXPECT_TRUE(empty.err.contains("mogli czytać lub zmieniać inni")) << empty.err.toStdString();
  EXPECT_EQ(modeOf(path("pusta.sqlite")), 0600u);

  if (geteuid() != 0) GTEST_SKIP() << "another user's file: needs root to make one";
  QFile::copy(db, path("obcy.sqlite"));
  ASSERT_EQ(::chown(path("obcy.sqlite").toLocal8Bit().constData(), 65534, 65534), 0);
  chmod("obcy.sqlite", 0666);
  const Result foreign = run({"--db", path("obcy.sqlite"), "--screenshot", path("x.png")});
  EXPECT_EQ(foreign.exitCode, 0) << foreign.err.toStdString();
  EXPECT_TRUE(foreign.err.contains("nie należą do Ciebie")) << foreign.err.toStdString();
  EXPECT_EQ(modeOf(path("obcy.sqlite")), 0666u);
}

// The module is code run with the user's rights: taken only from a full path
// (never looked for in the working folder or along the library path) and
// never when others than its owner may change it.
TEST_F(RodoBinary, TheModuleIsLoadedOnlyFromAFullPathNobodyElseMayChange) {
  const QString real = QFileInfo(QString::fromUtf8(RODO_BINARY)).absolutePath() + "/librodo.so";
  ASSERT_TRUE(QFile::copy(real, path("librodo.so")));
  // A copy in a folder anyone may write, and one in a folder anyone may
  // write but only the owner of a file may rename or remove it (sticky).
  for (const char* folder : {"wspolny", "lepki"}) {
    QDir(home_.path()).mkdir(folder);
    ASSERT_TRUE(QFile::copy(real, path(folder) + "/librodo.so"));
  }
  chmod("wspolny", 0777);
  chmod("lepki", 01777);
  ASSERT_TRUE(QFile::link(path("librodo.so"), path("moj.so")));
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_TRUE(QFile::copy(real, path("cudzy.so")));
    ASSERT_EQ(::chown(path("cudzy.so").toLocal8Bit().constData(), 65534, 65534), 0);
    ASSERT_TRUE(QFile::link(path("librodo.so"), path("cudzy-link.so")));
    ASSERT_EQ(::lchown(path("cudzy-link.so").toLocal8Bit().constData(), 65534, 65534), 0);
  }
  const struct {
    const char* name;
    QString plugin;
    int mode;
    int exitCode;
    const char* message;
    bool needsRoot;
  } cases[] = {
      {"bare name in the working folder", "librodo.so", 0755, 1, "pełną ścieżkę", false},
      {"relative path", "./librodo.so", 0755, 1, "pełną ścieżkę", false},
      {"group may write", path("librodo.so"), 0775, 1, "prawo zapisu dla grupy lub innych", false},
      {"others may write", path("librodo.so"), 0757, 1, "prawo zapisu dla grupy lub innych", false},
      {"owner only writes", path("librodo.so"), 0755, 0, "Zapisano wydruk", false},
      {"in a folder others may write", path("wspolny/librodo.so"), 0755, 1, "mogą zmieniać inni użytkownicy", false},
      {"in a sticky shared folder", path("lepki/librodo.so"), 0755, 0, "Zapisano wydruk", false},
      {"the user's own link", path("moj.so"), 0755, 0, "Zapisano wydruk", false},
      {"another user's file", path("cudzy.so"), 0755, 1, "należy do innego użytkownika", true},
      {"another user's link", path("cudzy-link.so"), 0755, 1, "dowiązanie innego użytkownika", true},
  };
  for (const auto& c : cases) {
    if (c.needsRoot && !root) continue;
    chmod("librodo.so", c.mode);
    givenPlugin_ = c.plugin;
    const Result r = run({"--print", "RCP", "--pdf", path("rcp.pdf"), "--db", path("a.sqlite")}, Module::Given);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err.toStdString();
    EXPECT_TRUE((r.out + r.err).contains(QString::fromUtf8(c.message))) << c.name << ": " << r.err.toStdString();
  }
}

// Without /proc (a sandbox, a chroot) the program's own folder is unknown:
// the module is then not loaded at all, never taken from the working folder.
TEST_F(RodoBinary, WithoutProcTheModuleIsNotTakenFromTheWorkingFolder) {
  const QString hide = "mount -t tmpfs none /proc";
  QProcess probe;
  probe.start("unshare", {"-m", "sh", "-c", hide});
  if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
    GTEST_SKIP() << "no mount namespace here (unshare -m needs root)";
  const QString bin = QFileInfo(QString::fromUtf8(RODO_BINARY)).absolutePath();
  ASSERT_TRUE(QFile::copy(bin + "/librodo.so", path("librodo.so")));
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", home_.path());
  env.remove("RODO_PLUGIN");
  env.insert("LD_LIBRARY_PATH", bin);  // $ORIGIN is found through /proc too
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(home_.path());
  p.start("unshare", {"-m", "sh", "-c", hide + " && exec \"$0\" \"$@\"", RODO_BINARY, "--print", "RCP", "--pdf",
                      path("rcp.pdf"), "--db", path("a.sqlite")});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
  EXPECT_TRUE(err.contains("Nie można ustalić folderu programu")) << err.toStdString();
  EXPECT_FALSE(QFile::exists(path("rcp.pdf")));
}

// The folder of the automatic copies is checked as the database is: a link
// or another user's folder is not used, one that others may read or write
// is made the owner's only; each is told.
TEST_F(RodoBinary, TheFolderOfCopiesIsUsedOnlyWhenItIsTheUsersOwnAndPrivate) {
  const bool root = geteuid() == 0;
  QDir(home_.path()).mkdir("gdzie_indziej");
  const struct {
    const char* name;
    const char* database;
    std::function<void(const QString& folder)> make;
    const char* message;
    unsigned mode;  // of the folder after the start
    int copies;     // daily copies in it
    bool needsRoot;
  } cases[] = {
      {"a link", "link.sqlite", [&](const QString& f) { QFile::link(path("gdzie_indziej"), f); }, "jest dowiązaniem",
       ~0u, 0, false},
      {"open to others", "otwarty.sqlite",
       [&](const QString& f) {
         QDir().mkdir(f);
         std::filesystem::permissions(f.toStdString(), std::filesystem::perms(0777));
       },
       "ustawiono prawa dostępu tylko dla właściciela", 0700u, 1, false},
      {"another user's", "obcy.sqlite",
       [&](const QString& f) {
         QDir().mkdir(f);
         EXPECT_EQ(::chown(f.toLocal8Bit().constData(), 65534, 65534), 0);
       },
       "należy do innego użytkownika", 0755u, 0, true},  // left as it was
  };
  for (const auto& c : cases) {
    if (c.needsRoot && !root) continue;
    const QString folder = path(c.database) + ".kopie";
    c.make(folder);
    const Result r = run({"--db", path(c.database), "--screenshot", path("x.png")});
    EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << c.name << ": " << r.err.toStdString();
    if (c.mode != ~0u) {
      EXPECT_EQ(modeOf(folder), c.mode) << c.name;
    }
    EXPECT_EQ(QDir(folder).entryList({"*-dzienna.sqlite"}, QDir::Files).size(), c.copies) << c.name;
  }
  EXPECT_TRUE(QDir(path("gdzie_indziej")).isEmpty());
}

// rodo --backup: a copy of a database another program is writing, holding
// what was committed; private; refused for a missing database or folder and
// for PostgreSQL (pg_dump). The first start of the day keeps a copy of its
// own beside the database.
TEST_F(RodoBinary, BackupFromTheCommandLineAndTheCopyOfTheDay) {
  const QString db = path("a.sqlite");
  ASSERT_EQ(run({"--db", db, "--screenshot", path("x.png")}).exitCode, 0);
  ASSERT_EQ(run({"--db", db, "--screenshot", path("x.png")}).exitCode, 0);
  const QDir copies(db + ".kopie");
  EXPECT_EQ(modeOf(copies.path()), 0700u);
  const QStringList daily = copies.entryList({"*-dzienna.sqlite"}, QDir::Files);
  ASSERT_EQ(daily.size(), 1) << daily.join(' ').toStdString();  // once a day
  EXPECT_EQ(modeOf(copies.filePath(daily[0])), 0600u);

  rodo::test::RawDb other(db.toStdString());
  other.exec("INSERT INTO RCP (NAZWA) VALUES ('Kadry')");
  other.exec("BEGIN IMMEDIATE; INSERT INTO RCP (NAZWA) VALUES ('Niezatwierdzona')");
  const Result r = run({"--backup", path("kopia.sqlite"), "--db", db});
  other.exec("COMMIT");
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("Zapisano kopię zapasową")) << r.out.toStdString();
  EXPECT_EQ(modeOf(path("kopia.sqlite")), 0600u);
  rodo::test::RawDb copy(path("kopia.sqlite").toStdString());
  EXPECT_EQ(copy.text("SELECT group_concat(NAZWA) FROM RCP"), "Kadry");
  EXPECT_EQ(copy.text("PRAGMA integrity_check"), "ok");

  const struct {
    const char* name;
    QStringList args;
    int exitCode;
    const char* message;
  } refused[] = {
      {"missing folder", {"--backup", path("brak/k.sqlite"), "--db", db}, 1, "folder nie istnieje"},
      {"missing database", {"--backup", path("k.sqlite"), "--db", path("brak.sqlite")}, 1, "nie istnieje"},
      {"postgres", {"--backup", path("k.sqlite"), "--pg", "service=biuro"}, 2, "pg_dump"},
  };
  for (const auto& c : refused) {
    const Result bad = run(c.args);
    EXPECT_EQ(bad.exitCode, c.exitCode) << c.name << "\n" << bad.err.toStdString();
    EXPECT_TRUE(bad.err.contains(QString::fromUtf8(c.message))) << c.name << ": " << bad.err.toStdString();
  }
  EXPECT_FALSE(QFile::exists(path("brak.sqlite")));
  EXPECT_FALSE(QFile::exists(path("k.sqlite")));
}

}  // namespace
