// The register of processing activities as a person uses it: adding with F2,
// cloning with F3, editing four ways, deleting with F8 and "Usuń", printing
// with F5; and what the register hands to the host's browser and Plan.
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include "activity_fixture.h"
#include "recording_browser.h"
#include "rodo/print/print.h"
#include "rodo/ui/ui.h"

namespace rodo::test {
namespace {

// Works the register through key presses, button clicks and messages, then compares three things:
// the records in the RCP table, the rows of the browser and the texts shown to the user. A typical
// test stores records with addActivity, opens the window with openRegister and triggers an action
// with press or clickButton. The callback handed to these works on the form while it is open, so
// whatever must be checked later is copied into locals it captures. Texts the user would see
// collect in messages and questions. The last tests turn to what lies behind the window: the
// printout, the refusal of a second window and the column definitions given to the browser.
constexpr const char* kEditTitle = "Edycja czynności przetwarzania danych osobowych";

TEST_F(Activities, F2OpensAnEmptyFormAndTheActivityTypedIsInTheFile) {
  openRegister();
  const Activity typedIn = sampleActivity("Ewidencja kadrowa – zażółć gęślą jaźń");
  press(Qt::Key_F2, [&](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Nowa czynność przetwarzania danych osobowych"));
    const std::vector<QWidget*> pole = controlsOf(form);
    ASSERT_EQ(pole.size(), kFormControls);
    // An empty date may still show its separators and blanks, so these are stripped before the
    // comparison. A filled one such as 01.02.2023 would leave 01022023 and fail.
    EXPECT_EQ(shown(pole[2]).remove(QRegularExpression("[._ ]")), QString());  // both dates empty
    EXPECT_EQ(shown(pole[3]).remove(QRegularExpression("[._ ]")), QString());
    fillByKeys(form, typedIn);
    // The key goes to whichever control fillByKeys left in focus, so Ctrl+Enter has to save from
    // there without the form itself being addressed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(form->isVisible());
  });
  // The streamed part of an expectation is evaluated only when it fails, so front() is not called
  // on an empty list.
  EXPECT_TRUE(messages.empty()) << messages.front();
  ASSERT_EQ(storedCount(), 1);
  EXPECT_EQ(stored(1), typedIn);
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(highlighted(), 1);
}

// Runs the same check over four ways of opening the form. Title and name start empty in each
// round, so a way that opens no form fails both comparisons.
TEST_F(Activities, EveryWayOfEditingOpensTheHighlightedActivityUnderTheEditTitle) {
  addActivity(sampleActivity("Pierwsza"));
  addActivity(sampleActivity("Druga"));
  addActivity(sampleActivity("Trzecia"));
  openRegister();
  enum class Way { F4, Enter, DoubleClick, Button };
  const std::pair<const char*, Way> ways[] = {
      {"F4", Way::F4}, {"Enter", Way::Enter}, {"double-click", Way::DoubleClick}, {"Edytuj", Way::Button}};
  int row = 0;
  for (const auto& [wayName, way] : ways) {
    SCOPED_TRACE(wayName);
    // Three records serve four ways: the rows taken are 0, 1, 2 and then 0 again.
    highlight(row % 3);
    const long long record = highlighted();
    QString title, name;
    const auto inForm = [&](QDialog* form) {
      title = form->windowTitle();
      name = shown(controlsOf(form).at(0));
      QTest::keyClick(form, Qt::Key_Escape);  // untouched: closes without a question
    };
    switch (way) {
      case Way::F4:
        press(Qt::Key_F4, inForm);
        break;
      case Way::Enter:
        press(Qt::Key_Return, inForm);
        break;
      case Way::DoubleClick:
        // The callback is registered before the double click, because the click is sent straight
        // to the view and not through a helper that takes the callback, as press and clickButton
        // do.
        expectForm(inForm);
        // Item views receive mouse events on their viewport, and visualRect answers in the
        // viewport's coordinates, so the two fit together.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->currentIndex()).center());
        break;
      case Way::Button:
        clickButton(QStringLiteral("Edytuj"), inForm);
        break;
    }
    EXPECT_EQ(title, QString::fromUtf8(kEditTitle));
    EXPECT_EQ(name.toStdString(), stored(record).at("NAZWA").asText());
    ++row;
  }
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(storedCount(), 3);
}

// Changes three fields and compares the whole record, so a field that was lost or altered on the
// way through the form fails the test too. The other record must stay as it was.
TEST_F(Activities, EditSavesEveryFieldIntoTheSameRecord) {
  addActivity(sampleActivity("Monitoring wizyjny"));
  const long long record = addActivity(sampleActivity("Newsletter"));
  openRegister();
  highlight(1);
  Activity changed = sampleActivity("Newsletter");
  changed["CEL"] = Value("Wysyłka informacji handlowych");
  // An empty Date is what the record must hold after the end date is cleared in the form with an
  // empty string.
  changed["PRZE_DO"] = Value(Date());
  changed["POD_PRZ"] = Value("Poczta Śląska S.A.");
  press(Qt::Key_F4, [&](QDialog* form) {
    const std::vector<QWidget*> pole = controlsOf(form);
    // Compared before anything is typed, so that a field loaded wrongly is noticed here and not
    // only after the save.
    EXPECT_EQ(shownFields(form), asTexts(stored(record)));
    retype(pole[1], QStringLiteral("Wysyłka informacji handlowych"));
    retype(pole[3], QString());
    retype(pole[9], QStringLiteral("Poczta Śląska S.A."));
    save(form);
    EXPECT_FALSE(form->isVisible());
  });
  EXPECT_EQ(storedCount(), 2);
  EXPECT_EQ(stored(record), changed);
  EXPECT_EQ(stored(1), sampleActivity("Monitoring wizyjny"));
  EXPECT_EQ(highlighted(), record);
}

// The refused save and the successful one happen in the same open form: the first leaves it
// visible and the file unchanged, and only the name is retyped in between.
TEST_F(Activities, ACloneMustGetANewNameBeforeItIsSaved) {
  const long long original = addActivity(sampleActivity("Rekrutacja"));
  openRegister();
  press(Qt::Key_F3, [&](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Klonowanie czynności przetwarzania danych osobowych"));
    const std::vector<QWidget*> pole = controlsOf(form);
    EXPECT_EQ(shown(pole[0]), QStringLiteral("Rekrutacja"));
    EXPECT_EQ(shown(pole[9]), QStringLiteral("Biuro Rachunkowe Łukasz Gęślak"));
    save(form);
    EXPECT_TRUE(form->isVisible());
    // Stops before messages[0] is read from an empty list. Inside the callback an ASSERT leaves
    // only the callback; the checks after press still run.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Pozycja o takim kluczu już istnieje. Wprowadź inną wartość klucza.");
    EXPECT_EQ(storedCount(), 1);
    retype(pole[0], QStringLiteral("Rekrutacja 2025"));
    save(form);
    EXPECT_FALSE(form->isVisible());
  });
  ASSERT_EQ(storedCount(), 2);
  Activity expected = sampleActivity("Rekrutacja 2025");
  // A PostgreSQL sequence never gives a number twice, so there the clone gets original + 1 only if
  // the refused save used up no number.
  EXPECT_EQ(stored(original + 1), expected);
  EXPECT_EQ(stored(original), sampleActivity("Rekrutacja"));
  EXPECT_EQ(highlighted(), original + 1);
}

// One deletion: stored keeps the blanks around the name, while question holds the full text
// expected with them trimmed. The flag yes is both the answer given and whether the record must be
// gone afterwards.
struct DeleteCase {
  const char* name;
  const char* stored;  // NAZWA of the record
  bool byButton;
  bool yes;
  const char* question;
};

// Each case adds its own record after "Zostaje" and ends with that record removed, so every case
// starts from one row and "Zostaje" must be all that is left.
TEST_F(Activities, DeleteAsksAboutTheTrimmedNameAndRemovesOnlyAfterYes) {
  const DeleteCase cases[] = {
      {"F8, yes", "  Monitoring wizyjny \t", false, true,
       "Czy jesteś pewien, że chcesz usunąć wybraną czynność Monitoring wizyjny?"},
      {"Usuń, yes", "Newsletter", true, true, "Czy jesteś pewien, że chcesz usunąć wybraną czynność Newsletter?"},
      {"F8, no", "Kadry   ", false, false, "Czy jesteś pewien, że chcesz usunąć wybraną czynność Kadry?"},
      {"Usuń, no", "Kadry", true, false, "Czy jesteś pewien, że chcesz usunąć wybraną czynność Kadry?"},
      {"empty name", "", false, true, "Czy jesteś pewien, że chcesz usunąć wybraną czynność ?"},
      {"blanks only", "   ", true, true, "Czy jesteś pewien, że chcesz usunąć wybraną czynność ?"},
  };
  addActivity(sampleActivity("Zostaje"));
  openRegister();
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    Activity a = sampleActivity("x");
    a["NAZWA"] = Value(c.stored);
    const long long record = addActivity(a);
    // The record was added behind the open browser, which has to read the file again before its
    // last row can be the new record.
    reg.get("Przegladarka").send("RefreshAll");
    highlight(static_cast<int>(rows() - 1));
    // Makes sure the deletion is aimed at the new record and not at "Zostaje".
    ASSERT_EQ(highlighted(), record);
    // Counted after the refresh, so it includes the new record: 2 before, then 1 after a yes or
    // still 2 after a no.
    const long long before = rows();
    questions.clear();
    // Set before the key or click, because the question is asked while that action is being
    // handled.
    answer(c.yes);
    if (c.byButton)
      clickButton(QStringLiteral("Usuń"), nullptr);
    else
      press(Qt::Key_F8, nullptr);
    EXPECT_EQ(questions, std::vector<std::string>{c.question});
    EXPECT_EQ(stored(record).empty(), c.yes);
    EXPECT_EQ(rows(), c.yes ? before - 1 : before);
    if (!c.yes) reg.send("usun");  // a yes now, so that the next case starts alike
  }
  EXPECT_EQ(storedCount(), 1);
  EXPECT_EQ(stored(1).at("NAZWA"), Value("Zostaje"));
}

// Tries the key, the button and the message sent directly to the register, so the check for an
// empty register has to hold on all three paths.
TEST_F(Activities, DeleteInAnEmptyRegisterAsksNothing) {
  openRegister();
  press(Qt::Key_F8, nullptr);
  clickButton(QStringLiteral("Usuń"), nullptr);
  reg.send("usun");
  EXPECT_TRUE(questions.empty());
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(storedCount(), 0);
}

// Runs a command-line program and returns its standard output as UTF-8, or nullopt if it is not
// installed. It waits at most 30 seconds. The exit code is not passed on, so callers judge by the
// text alone.
std::optional<QString> tool(const char* name, const QStringList& args) {
  const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(name));
  if (exe.isEmpty()) return std::nullopt;
  QProcess p;
  p.start(exe, args);
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(Activities, F5PrintsTheRegisterInLandscapeWithItsValues) {
  if (QStandardPaths::findExecutable("pdftotext").isEmpty() || QStandardPaths::findExecutable("pdfinfo").isEmpty())
    GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) read the printout";
  addActivity(sampleActivity("Ewidencja kadrowa"));
  addActivity(sampleActivity("Monitoring wizyjny"));
  openRegister();
  const QString pdf = QString::fromStdString((folder() / "rcp.pdf").string());
  {
    // The redirect covers only this block: the print started by F5 goes to the file, and the
    // redirect has ended before the file is read.
    print::PdfRedirect redirect(pdf.toStdString());
    press(Qt::Key_F5, nullptr);
    ASSERT_TRUE(redirect.printed());
    ASSERT_TRUE(redirect.ok()) << redirect.error();
  }
  const QString info = tool("pdfinfo", {pdf}).value_or(QString());
  // Captures width and height; a line such as "Page size: 842 x 595 pts" gives 842 and 595, and
  // the greater width means landscape.
  const auto size = QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+))").match(info);
  ASSERT_TRUE(size.hasMatch()) << info.toStdString();
  EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble());  // landscape
  // A cell's lines come one after another: read as one text, wrapped values
  // read as they were typed.
  const QString text =
      tool("pdftotext", {QStringLiteral("-raw"), pdf, QStringLiteral("-")}).value_or(QString()).simplified();
  // simplified() has turned line ends and runs of blanks into single spaces, so a phrase wrapped
  // inside a cell is still found as one piece.
  for (const char* expected :
       {"Rejestr czynności przetwarzania danych osobowych", "17.05.2024", "Strona 1 z 1", "Współadministrator",
        "Ewidencja kadrowa", "Monitoring wizyjny", "01.02.2023", "Biuro Rachunkowe Łukasz Gęślak", "Podstawa prawna",
        "art. 6 ust. 1 lit. b, art. 6 ust. 1 lit. c, art. 9 ust. 2 lit. b", "Chmura Żółta Ltd., Stany Zjednoczone",
        "Standardowe klauzule umowne szyfrowanie w spoczynku"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
  // The register is where it was: the first row highlighted and current.
  EXPECT_EQ(highlighted(), 1);
  // Printing must also leave the register's own work area selected, not just its row highlighted.
  EXPECT_EQ(db().currentNumber(), reg.get("WorkSpace").asInt());
}

// The preview of a large register opens with no progress dialog in front of
// it and tells its page count once it has counted them (that it shows the
// first page before is shown by the print tests, on the dialog itself).
TEST_F(Activities, F5OpensThePreviewOfALargeRegisterWithNoProgressDialogAndCountsItsPages) {
  {
    // One transaction spans all 3000 appends, and it is committed before the register opens and
    // reads them.
    data::Database::Transaction t(db());
    for (int i = 1; i <= 3000; ++i) addActivity(sampleActivity("Czynność nr " + std::to_string(i)));
    t.commit();
  }
  openRegister();
  bool sawProgressDialog = false;
  int previewPages = 0;
  // press returns only after the preview is closed, so a timer firing inside the preview's event
  // loop has to do the watching and the closing.
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible()) sawProgressDialog = true;
    QWidget* preview = QApplication::activeModalWidget();
    // The dialog is recognised by its class name at run time, so its type need not be declared
    // here. Until it is the active modal window, a tick only looks for progress dialogs.
    if (!preview || !preview->inherits("rodo::print::PreviewDialog")) return;
    for (QLabel* label : preview->findChildren<QLabel*>())
      if (const auto m = QRegularExpression(QStringLiteral("^z (\\d+)$")).match(label->text()); m.hasMatch()) {
        // The label matches only once it holds a number: "z 128" gives 128. Closing the preview
        // then lets press return.
        previewPages = m.captured(1).toInt();
        preview->close();
      }
  });
  poll.start();
  press(Qt::Key_F5, nullptr);
  poll.stop();
  EXPECT_FALSE(sawProgressDialog);
  // The exact count depends on the layout, so the test asks only for clearly more than a few
  // pages.
  EXPECT_GT(previewPages, 10);
}

// Tries both routes to a second window, init on a bare object and the class's new. Each must leave
// an object without window, browser or frame.
TEST_F(Activities, ASecondRegisterWindowIsRefusedAndBuildsNothing) {
  openRegister();
  const Value cls = classOf("REJESTRCZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH");
  // init itself answers empty once Plan's Init refuses the window.
  const Value bare(std::make_shared<Object>(cls.asClass()));
  EXPECT_TRUE(bare.send("init", ui::wrapArea(&mainWindow())).isNil());
  const Value second = cls.send("new", ui::wrapArea(&mainWindow()));
  for (const Value& refused : {bare, second}) {
    EXPECT_EQ(ui::windowOf(refused), nullptr);
    EXPECT_TRUE(refused.get("Przegladarka").isNil());
    EXPECT_TRUE(refused.get("Ramka").isNil());
  }
  // Counts over all visible top-level windows, with buttons searched at any depth, so a window or
  // button left behind by either attempt would raise a count above one.
  int windows = 0, nowy = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    if (w->windowTitle() == QStringLiteral("Rejestr czynności przetwarzania danych osobowych")) ++windows;
    for (QPushButton* b : w->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Nowy")) ++nowy;
  }
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(nowy, 1);
  // The first window still works.
  press(Qt::Key_F2, [](QDialog* form) { cancel(form); });
}

TEST_F(Activities, TheBrowserGetsItsColumnsWithTheirHeadersWidthsAndSortNumbers) {
  const long long record = addActivity(sampleActivity("Ewidencja"));
  // Must exist before the register opens, since the columns are handed over while the window is
  // being built.
  RecordingBrowser browser;
  openRegister();
  // One column as the browser should receive it. A '\r' in header starts a new header line, and an
  // empty sort means nil is expected in that place.
  struct Expected {
    const char* field;
    int width;
    const char* header;
    const char* type;
    std::optional<int> sort;
  };
  const Expected expected[] = {
      {"NAZWA", 25, "Nazwa czynności\rprzetwarzania", "C", 1},
      {"CEL", 25, "Cel\rprzetwarzania", "C", {}},
      {"PRZE_OD", 10, "Data rozpoczęcia\rprzetwarzania danych", "D", 2},
      {"PRZE_DO", 10, "Data zakończenia\rprzetwarzania danych", "D", 3},
      {"KAT_OSOB", 25, "Kategorie osób,\rktórych dane są przetwarzane", "C", {}},
      {"KAT_DANYCH", 25, "Kategorie\rdanych", "C", {}},
      {"ZRODLO", 25, "Źródło\rdanych", "C", {}},
      {"P_USUN", 25, "Planowany termin\rusunięcia danych", "C", {}},
      {"WSP_ADM", 25, "Współadministrator", "C", {}},
      {"POD_PRZ", 25, "Podmiot przetwarzający", "C", {}},
      {"KAT_ODB", 25, "Kategorie odbiorców\r(innych niż podmiot przetwarzający)", "C", {}},
      {"SYSTEM", 20, "Nazwa systemu\rprzetwarzania danych", "C", {}},
      {"OPIS_T", 20, "Ogólny opis\rtechniczny i organizacyjny\rśrodków bezpieczeństwa", "C", {}},
      {"DPIA", 20, "Ocena skutków\rdla ochrony danych", "C", {}},
      // After the fourteen: the legal basis and the transfer.
      {"PODSTAWA", 25, "Podstawa\rprawna", "C", {}},
      {"PODST_UW", 20, "Uwagi do\rpodstawy prawnej", "C", {}},
      {"PRZEKAZ", 25, "Przekazanie do państwa\rtrzeciego (komu, dokąd)", "C", {}},
      {"PRZ_ZABEZ", 20, "Zabezpieczenia\rprzekazania", "C", {}},
  };
  // Guards the loop below, which indexes the recorded columns by the position of the expected
  // ones.
  ASSERT_EQ(browser.columns.size(), std::size(expected));
  const Value shownBrowser = reg.get("Przegladarka");
  // Three is also the line count of the tallest header, that of OPIS_T.
  EXPECT_EQ(shownBrowser.get("wiersze"), Value(3));
  // Every row keeps the browser's default colours.
  ASSERT_TRUE(shownBrowser.get("ColorBlock").isBlock());
  EXPECT_TRUE(shownBrowser.get("ColorBlock").call().isNil());
  // The accessors read from the current record, so the register's area is selected and placed on
  // the known record before any of them is called.
  db().select(static_cast<int>(reg.get("WorkSpace").asInt()));
  db().current().goTo(record);
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Expected& e = expected[i];
    const std::vector<Value>& got = browser.columns[i];
    SCOPED_TRACE(e.field);
    ASSERT_EQ(got.size(), 6u);  // no logical columns here
    // The accessor reads its own field of the current record.
    const Value field = db().current().field(e.field);
    EXPECT_EQ(got[0].call(), field);
    EXPECT_EQ(got[1], Value(e.width));
    EXPECT_EQ(got[2], Value(e.header));
    EXPECT_EQ(got[3], Value(e.type));
    EXPECT_TRUE(got[4].isNil());
    EXPECT_EQ(got[5], e.sort ? Value(*e.sort) : Value());
    const std::string header = got[2].asText();
    // Lines are separators plus one: "Cel\rprzetwarzania" has one '\r' and so two lines.
    const auto lines = std::count(header.begin(), header.end(), '\r') + 1;
    // Indexes 8 and 9 are WSP_ADM and POD_PRZ with one line, 12 is OPIS_T with three; the others
    // have two. Inserting or moving a column shifts these numbers.
    EXPECT_EQ(lines, i == 8 || i == 9 ? 1 : i == 12 ? 3 : 2);
    EXPECT_EQ(header.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace rodo::test
