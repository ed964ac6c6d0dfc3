// The printouts of the history, read back from their PDFs: a record's and a
// register's history from their windows' "Drukuj", and "Potwierdzenie
// zgody" from the consent register, the consent form and the command line
// (rodo --print-record RZP N, a second process on the same database): the
// person, the date, the source, the wording agreed to as it stood then
// (not as the kind reads now), the withdrawal and the entries behind it;
// on each, the controller's identity whole under the title.
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "history_fixture.h"
#include "long_controller.h"
#include "rodo/print/print.h"
#include "rodo/ui/ui.h"

namespace rodo::test {
namespace {

constexpr const char* kAgreed = "Wyrażam zgodę na otrzymywanie informacji handlowych pocztą elektroniczną.";
constexpr const char* kReworded = "Wyrażam zgodę na telefoniczny kontakt w celach marketingowych.";

class HistoryPrint : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext not installed";
    // A controller whose identity takes more than a line of the page: every
    // printout prints it whole.
    const data::Controller c = longController();
    data::Controller stored = c;
    ASSERT_TRUE(data::saveController(db(), stored));
    identity = headingText(c);
  }
  QString identity;  // as the printouts' text reads it
  // A consent given, its kind reworded, then the consent withdrawn: the
  // withdrawal's entry keeps the new wording, the person agreed to the old.
  long long withdrawnConsent() {
    const long long kind = add("ZGODA", {{"ZGODA", Value("Newsletter")}, {"TRESC", Value(kAgreed)}});
    add("ZRODLO", {{"ZRODLO", Value("Strona internetowa")}});
    add("ZRODLO", {{"ZRODLO", Value("List polecony")}});
    const long long recno = add("RZP", {{"NAZWISKO", Value("Nowak")},
                                        {"IMIE", Value("Jan")},
                                        {"DATA", Value(Date::fromYmd(2024, 6, 1))},
                                        {"ZRODLO", Value("Strona internetowa")},
                                        {"ZGODA", Value("Newsletter")}});
    setNow(local(2024, 6, 18, 9, 0));
    change("ZGODA", kind, {{"TRESC", Value(kReworded)}});
    setNow(local(2024, 6, 20, 16, 45));
    change("RZP", recno,
           {{"DATA_W", Value(Date::fromYmd(2024, 6, 20))},
            {"ZRODLO_W", Value("List polecony")},
            {"POWOD_W", Value("Nie chcę więcej wiadomości.")}});
    return recno;
  }
  void expectConfirmation(const QString& text, long long recno) {
    for (const QString& part :
         {QStringLiteral("Potwierdzenie zgody na przetwarzanie danych osobowych nr %1").arg(recno),
          QStringLiteral("Nowak"), QStringLiteral("Jan"), QStringLiteral("01.06.2024"),
          QStringLiteral("Strona internetowa"), QStringLiteral("Newsletter"), QString::fromUtf8(kAgreed),
          QStringLiteral("20.06.2024"), QStringLiteral("List polecony"), QStringLiteral("Nie chcę więcej wiadomości."),
          QStringLiteral("Powód wycofania"), QStringLiteral("20.06.2024 16:45"), QStringLiteral("14.06.2024 12:00")})
      EXPECT_TRUE(text.contains(part)) << part.toStdString() << " missing in:\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Treść zgody, na którą osoba wyraziła zgodę %1 (brzmienie zapisane "
                                             "14.06.2024 12:00)")
                                  .arg(QString::fromUtf8(kAgreed))))
        << "not the wording agreed to:\n"
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Stan zgody wycofana")));
    EXPECT_TRUE(text.contains(identity)) << text.toStdString();
  }
  QString pdf(const char* name) const { return QString::fromStdString((folder() / name).string()); }
};

TEST_F(HistoryPrint, TheRecordsAndTheRegistersHistoryPrintWhatTheirWindowsShow) {
  const long long recno = add("RZP", {{"NAZWISKO", Value("Nowak")}, {"IMIE", Value("Jan")}});
  setNow(local(2024, 6, 15, 9, 30));
  change("RZP", recno, {{"NAZWISKO", Value("Nowakowska")}});
  add("RZP", {{"NAZWISKO", Value("Zieliński")}, {"IMIE", Value("Piotr")}});
  open(kConsents);
  ui::highlightRecord(reg, recno);
  const struct {
    Qt::KeyboardModifiers modifiers;
    const char* file;
    QStringList expected, absent;
  } cases[] = {
      {Qt::NoModifier,
       "rekord.pdf",
       {QStringLiteral("Historia rekordu nr %1").arg(recno), "15.06.2024 09:30", "Nazwisko: Nowak → Nowakowska",
        "14.06.2024 12:00", "Strona 1 z 1"},
       {"Zieliński"}},
      {Qt::ControlModifier,
       "rejestr.pdf",
       {"Historia rejestru", "Nazwisko: Nowak → Nowakowska", "Zieliński", QStringLiteral("rekord nr %1").arg(recno),
        "Strona 1 z 1"},
       {}},
  };
  for (const auto& c : cases) {
    print::PdfRedirect redirect(pdf(c.file).toStdString());
    inHistory(Qt::Key_F9, c.modifiers, [&](QDialog* d) {
      QTest::mouseClick(child<QPushButton>(d, QStringLiteral("drukuj")), Qt::LeftButton);
      QTest::keyClick(d, Qt::Key_Escape);
    });
    ASSERT_TRUE(redirect.printed() && redirect.ok()) << c.file << ": " << redirect.error();
    const QString text = pdfText(pdf(c.file)).simplified();
    for (const QString& part : c.expected)
      EXPECT_TRUE(text.contains(part)) << c.file << ": " << part.toStdString() << " missing in " << text.toStdString();
    EXPECT_TRUE(text.contains(identity)) << c.file << ": " << text.toStdString();
    for (const QString& part : c.absent) EXPECT_FALSE(text.contains(part)) << c.file << ": " << part.toStdString();
  }
}

TEST_F(HistoryPrint, TheConfirmationOfAConsentFromTheRegisterAndTheForm) {
  const long long recno = withdrawnConsent();
  open(kConsents);
  ui::highlightRecord(reg, recno);
  {
    // The block ends this redirect before the form's one starts, and the different file name keeps
    // the second check from passing on the first printout.
    print::PdfRedirect redirect(pdf("z-rejestru.pdf").toStdString());
    // Ctrl+F5 opens no window, so no handler is queued for it.
    keyOnRegister(Qt::Key_F5, Qt::ControlModifier);
    ASSERT_TRUE(redirect.printed() && redirect.ok()) << redirect.error();
  }
  expectConfirmation(pdfText(pdf("z-rejestru.pdf")).simplified(), recno);
  {
    print::PdfRedirect redirect(pdf("z-formularza.pdf").toStdString());
    // The form opens on the highlighted record and prints while still open; Esc then closes it so
    // that press can return.
    press(Qt::Key_F4, [](QDialog* form) {
      QTest::keyClick(form, Qt::Key_F5, Qt::ControlModifier);
      QTest::keyClick(form, Qt::Key_Escape);
    });
    ASSERT_TRUE(redirect.printed() && redirect.ok()) << redirect.error();
  }
  expectConfirmation(pdfText(pdf("z-formularza.pdf")).simplified(), recno);
}

TEST_F(HistoryPrint, TheConfirmationFromTheCommandLine) {
  // Written before the other process starts, and the only consent added, so 99 names no record.
  const long long recno = withdrawnConsent();
  const struct {
    QStringList args;
    int exitCode;
    const char* said;  // on standard output, or on standard error when refused
  } cases[] = {
      {{"--print-record", "RZP", QString::number(recno), "--pdf", pdf("cli.pdf")}, 0, "Zapisano potwierdzenie zgody"},
      {{"--print-record", "RZP", "99", "--pdf", pdf("brak.pdf")}, 1, "Nie ma zgody nr 99"},
  };
  for (const auto& c : cases) {
    QProcess rodo;
    // The test's own database arguments come first, so the child process reads what was written
    // just above.
    rodo.start(QStringLiteral(RODO_BINARY), databaseArguments() + c.args);
    ASSERT_TRUE(rodo.waitForFinished(60000));
    // The two streams are joined because success is told on one and refusal on the other; the exit
    // code tells them apart.
    const QString out = QString::fromUtf8(rodo.readAllStandardOutput() + rodo.readAllStandardError());
    EXPECT_EQ(rodo.exitCode(), c.exitCode) << out.toStdString();
    EXPECT_TRUE(out.contains(QString::fromUtf8(c.said))) << out.toStdString();
  }
  expectConfirmation(pdfText(pdf("cli.pdf")).simplified(), recno);
  // A refused print must not leave a file behind, not even an empty one.
  EXPECT_FALSE(QFile::exists(pdf("brak.pdf")));
}

}  // namespace
}  // namespace rodo::test
