// The consents register in the real host: its columns and form titles, the
// delete question, withdrawn consents painted in the withdrawal colour,
// colorBlock reading one field of the current record, the printout.
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

#include "consent_fixture.h"
#include "rodo/print/print.h"
#include "rodo/runtime/host.h"
#include "rodo/ui/ui.h"

namespace rodo::test {
namespace {

// Stores consents with addConsent, opens the register over them with openRegister, and then works
// it as a user would, by highlighting rows and pressing function keys. The fixture's window, view
// and questions carry the results from the keys to the checks. Colours are tested twice: as pixels
// in a grab of the view, found through rowOf, and as the answer of the ColorBlock itself while a
// FunctionSpy records its calls. The printout goes to a PDF file whose page box is then read back.
const QColor kWithdrawal(240, 173, 78);

class ConsentsRegister : public Consents {
 protected:
  // Stored names may carry blanks, so the cell is trimmed and callers pass trimmed text: "
  // Kowalski  " is found as "Kowalski", a blank surname as "". The first match wins, so the
  // surnames in a test must differ.
  int rowOf(const QString& surname) const {
    for (int row = 0; row < view->model()->rowCount(); ++row)
      if (view->model()->data(view->model()->index(row, 1)).toString().trimmed() == surname) return row;
    return -1;
  }
  // The background of a row as painted: a point in the first-name cell away
  // from its text.
  QColor paintedBackground(const QString& surname) const {
    const int row = rowOf(surname);
    // A default QColor is invalid and equals none of the expected colours, so a missing row fails
    // the check.
    if (row < 0) return {};
    const QImage image = view->viewport()->grab().toImage();
    // visualRect answers in viewport coordinates, which fit the grabbed image directly while one
    // logical pixel is one image pixel. The row must be on screen.
    const QRect cell = view->visualRect(view->model()->index(row, 2));
    return image.pixelColor(cell.right() - 3, cell.center().y());
  }
};

TEST_F(ConsentsRegister, ShowsSevenColumnsAndOpensTheFormWithItsThreeTitles) {
  addConsent({"Nowak", "Anna", "Telefon", "Marketing"});
  openRegister();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Rejestr zgód przetwarzania danych osobowych"));
  const QStringList headers = {
      QStringLiteral("Data\nwyrażenia"),    QStringLiteral("Nazwisko"), QStringLiteral("Imię"),
      QStringLiteral("Źródło\npozyskania"), QStringLiteral("Zgoda"),    QStringLiteral("Data\nwycofania"),
      QStringLiteral("Źródło\nwycofania"),
  };
  // The loop walks only the expected headers, so without this count an eighth column would go
  // unnoticed.
  ASSERT_EQ(view->model()->columnCount(), headers.size());
  for (int i = 0; i < headers.size(); ++i)
    EXPECT_EQ(view->model()->headerData(i, Qt::Horizontal).toString(), headers[i]) << "column " << i + 1;
  EXPECT_EQ(view->model()->data(view->model()->index(0, 3)).toString(), QStringLiteral("Telefon"));

  const std::pair<Qt::Key, const char*> titles[] = {
      {Qt::Key_F2, "Nowa zgoda przetwarzania danych osobowych"},
      {Qt::Key_F3, "Klonowanie zgody przetwarzania danych osobowych"},
      {Qt::Key_F4, "Edycja zgody przetwarzania danych osobowych"},
  };
  for (const auto& [key, title] : titles) {
    SCOPED_TRACE(title);
    highlight(0);
    // Copied out while the form is there. If no form comes up the title stays empty and the
    // comparison fails.
    QString shownTitle;
    press(key, [&](QDialog* form) { shownTitle = form->windowTitle(); });
    EXPECT_EQ(shownTitle, QString::fromUtf8(title));
  }
}

TEST_F(ConsentsRegister, DeleteAsksAboutTheTrimmedSurnameAndFirstName) {
  struct Case {
    const char* name;
    const char* surname;
    const char* firstName;
    const char* question;
  };
  // With both names blank, two blanks remain before the question mark: the one after "dla" and the
  // one between the names.
  const Case cases[] = {
      {"plain", "Nowak", "Anna", "Czy jesteś pewien, że chcesz usunąć wybraną zgodę dla Nowak Anna?"},
      {"blanks around", "  Kowalski  ", " Jan   ",
       "Czy jesteś pewien, że chcesz usunąć wybraną zgodę dla Kowalski Jan?"},
      {"both blank", "   ", "", "Czy jesteś pewien, że chcesz usunąć wybraną zgodę dla  ?"},
  };
  for (const Case& c : cases) addConsent({c.surname, c.firstName, "Telefon", "Marketing"});
  openRegister();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Read again for each case, since the case before deleted a record: the counts start at 3, 2
    // and 1.
    const long long before = storedCount("RZP");
    const int row = rowOf(QString::fromUtf8(c.surname).trimmed());
    ASSERT_GE(row, 0);
    // "No" comes first: the record has to survive it for "yes" to have something to delete, and
    // the row number stays valid for both.
    for (bool yes : {false, true}) {
      questions.clear();
      highlight(row);
      // Given before the key, because the question is asked while F8 is being handled.
      answer(yes);
      press(Qt::Key_F8);
      EXPECT_EQ(questions, std::vector<std::string>{c.question});
      EXPECT_EQ(storedCount("RZP"), yes ? before - 1 : before);
    }
  }
  questions.clear();
  press(Qt::Key_F8);  // an empty register asks nothing
  EXPECT_TRUE(questions.empty());
}

TEST_F(ConsentsRegister, WithdrawnConsentsArePaintedInTheWithdrawalColourAndStandingOnesInTheDefault) {
  struct Case {
    Consent consent;
    bool coloured;
  };
  // The date alone decides: Wiśniewska has a withdrawal source and reason but no date and stays
  // plain, while Zieliński has only a date and is coloured.
  const Case cases[] = {
      {{"Adamska", "Ola", "Telefon", "Marketing"}, false},  // highlighted: not looked at
      {{"Nowak", "Anna", "Telefon", "Marketing"}, false},
      {{"Kowalski", "Jan", "Poczta", "Newsletter", Date::fromYmd(2024, 2, 10), "Telefon", "Rezygnacja"}, true},
      {{"Wiśniewska", "Ewa", "Poczta", "Marketing", Date(), "Telefon", "Zostaje"}, false},
      {{"Zieliński", "Piotr", "Telefon", "Newsletter", Date::fromYmd(2031, 1, 1), "", ""}, true},
      {{"Wójcik", "Tomasz", "Telefon", "Marketing"}, false},
  };
  for (const Case& c : cases) addConsent(c.consent);
  openRegister();
  highlight(rowOf(QStringLiteral("Adamska")));
  // Either colour will do, so the check doesn't depend on which row a surname lands in.
  const QColor base = view->palette().color(QPalette::Base);
  const QColor alternate = view->palette().color(QPalette::AlternateBase);
  for (std::size_t i = 1; i < std::size(cases); ++i) {
    const QString surname = QString::fromStdString(cases[i].consent.surname);
    SCOPED_TRACE(surname.toStdString());
    const QColor painted = paintedBackground(surname);
    if (cases[i].coloured)
      EXPECT_EQ(painted, kWithdrawal) << painted.name().toStdString();
    else
      EXPECT_TRUE(painted == base || painted == alternate) << painted.name().toStdString();
  }
  shot(window, "zgody-rejestr");

  // Reinstated through the form: the row returns to the default colours.
  const int row = rowOf(QStringLiteral("Kowalski"));
  highlight(row);
  press(Qt::Key_F4, [](QDialog* form) {
    QTest::mouseClick(qobject_cast<QCheckBox*>(controlsOf(form)[5]), Qt::LeftButton);
    save(form);
  });
  // The highlight has to leave Kowalski before its background is read, as a highlighted row is
  // painted in the selection's colours.
  highlight(rowOf(QStringLiteral("Adamska")));
  const QColor painted = paintedBackground(QStringLiteral("Kowalski"));
  EXPECT_TRUE(painted == base || painted == alternate) << painted.name().toStdString();
}

TEST_F(ConsentsRegister, ColorBlockReadsOnlyTheWithdrawalDateOfTheCurrentRecord) {
  addConsent({"Nowak", "Anna", "Telefon", "Marketing", Date(), "Telefon", "Powód bez daty"});
  addConsent({"Kowalski", "Jan", "Poczta", "Newsletter", Date::fromYmd(2024, 2, 10), "", ""});
  openRegister();
  const Value colours = reg.get("Przegladarka").get("ColorBlock");
  ASSERT_TRUE(colours.isBlock());
  // Another work area on the consents is current, not the register's: the
  // colours follow the current record wherever it is.
  data::WorkArea& elsewhere = db().open("RZP");
  struct Case {
    long long record;
    bool withdrawn;
  };
  // Record numbers follow the order of adding: 1 has a withdrawal source and reason without a
  // date, 2 a date without either.
  for (const Case c : {Case{1, false}, Case{2, true}}) {
    SCOPED_TRACE(c.record);
    elsewhere.goTo(c.record);
    // Made after goTo and anew in each pass, so that it records the block's own call and nothing
    // of the preparation.
    FunctionSpy spy(
        {"FIELDGET", "SELECTAREA", "GOTORECORD", "WORKAREA", "RECORDNUMBER", "ATEND", "XQL", "XQLCOUNT", "RGB"});
    const Value answer = colours.call();
    // The exact list also shows that the block neither moves nor queries, and that even for a
    // withdrawn consent it answers a colour without calling RGB.
    EXPECT_EQ(spy.calls, std::vector<std::string>{"FIELDGET DATA_W"});
    EXPECT_EQ(db().currentNumber(), elsewhere.number());
    if (!c.withdrawn) {
      EXPECT_TRUE(answer.isNil());
      continue;
    }
    ASSERT_TRUE(answer.isArray());
    ASSERT_EQ(answer.size(), 2u);
    // Value arrays count from 1: the first slot stays nil and the second holds the colour.
    EXPECT_TRUE(answer[1].isNil());
    EXPECT_EQ(answer[2], rgb(240, 173, 78));
  }
}

TEST_F(ConsentsRegister, PrintsInTheDefaultOrientation) {
  addConsent({"Nowak", "Anna", "Telefon", "Marketing"});
  openRegister();
  const std::string file = (folder() / "zgody.pdf").string();
  {
    print::PdfRedirect redirect(file);
    press(Qt::Key_F5);
    ASSERT_TRUE(redirect.printed());
    ASSERT_TRUE(redirect.ok()) << redirect.error();
  }
  QFile pdf(QString::fromStdString(file));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  // Latin-1 turns each byte into one character, so the binary parts of the PDF can't upset the
  // search.
  const QString content = QString::fromLatin1(pdf.readAll());
  const QRegularExpressionMatch box =
      QRegularExpression(QStringLiteral("/MediaBox \\[\\s*0 0 ([0-9.]+) ([0-9.]+)")).match(content);
  ASSERT_TRUE(box.hasMatch());
  // Width is captured first, then height: a page of 595 by 842 passes, the same page turned on its
  // side doesn't.
  EXPECT_LT(box.captured(1).toDouble(), box.captured(2).toDouble()) << "portrait: narrower than tall";
}

}  // namespace
}  // namespace rodo::test
