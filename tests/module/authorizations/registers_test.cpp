// The authorizations and breaches registers: their delete questions, colours,
// columns and printouts; and all the registers together (the columns each
// adds, the main window that offers them).
#include <QAction>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <optional>

#include "recording_browser.h"
#include "register_driver.h"
#include "rodo/app/main_window.h"
#include "rodo/app/registers.h"
#include "rodo/print/print.h"

namespace rodo::test {
namespace {


using Registers = RegisterTest;

// The question names the highlighted record by its stored values, trimmed;
// "no" keeps it, "yes" deletes it for good. With no record nothing is asked.
TEST_F(Registers, DeleteQuestionsNameTheHighlightedRecord) {
  // One record to add and the whole question F8 must ask about it. The text is compared in full,
  // so a changed space or punctuation mark fails the test.
  struct Case {
    Fields fields;
    const char* question;
  };
  struct Register {
    const char* classFunction;
    const char* table;
    std::vector<Case> cases;
  };
  // The expected texts pin where the spaces come from. Surname and first name are each trimmed and
  // joined by one space, which stays even when a side is empty: "Nowak   " with no first name
  // gives "Nowak ?", and two empty values leave two spaces before the question mark. The breach
  // question uses RODZAJ alone, so the OPIS of its first record must not turn up in it.
  const Register registers[] = {
      {kAuthorizations,
       "RUP",
       {{{{"NAZWISKO", Value("  Kowalski  ")}, {"IMIE", Value(" Jan \t")}},
         "Czy jesteś pewien, że chcesz usunąć wybraną pozycję Kowalski Jan?"},
        {{{"NAZWISKO", Value("")}, {"IMIE", Value("")}}, "Czy jesteś pewien, że chcesz usunąć wybraną pozycję  ?"},
        {{{"NAZWISKO", Value("Nowak   ")}, {"IMIE", Value("")}},
         "Czy jesteś pewien, że chcesz usunąć wybraną pozycję Nowak ?"}}},
      {kBreaches,
       "RNP",
       {{{{"RODZAJ", Value("  Utrata nośnika \r\n")}, {"OPIS", Value("Zgubiony pendrive")}},
         "Czy jesteś pewien, że chcesz usunąć wybrane naruszenie Utrata nośnika?"},
        {{{"RODZAJ", Value("")}}, "Czy jesteś pewien, że chcesz usunąć wybrane naruszenie ?"}}},
  };
  for (const Register& r : registers) {
    SCOPED_TRACE(r.table);
    open(r.classFunction);
    // Cleared right before the key, so that the check sees only what this F8 asks. The table is
    // still empty here because each register has its own table and its records are added further
    // down. The front() after the check is evaluated only on failure, when the list has an
    // element.
    questions.clear();
    press(Qt::Key_F8);
    EXPECT_TRUE(questions.empty()) << "asked with an empty table: " << questions.front();
    // Added while the register is open. Each add refreshes the browser, so row i shows case i,
    // which the loop below relies on when it highlights by index.
    for (const Case& c : r.cases) add(r.table, c.fields);
    const std::string count = "SELECT count(*) FROM " + std::string(r.table);
    for (std::size_t i = 0; i < r.cases.size(); ++i) {
      questions.clear();
      highlight(static_cast<int>(i));
      // The reply has to be set before the key is pressed, because the question comes up and is
      // answered while F8 is being handled.
      answer(false);
      press(Qt::Key_F8);
      EXPECT_EQ(questions, std::vector<std::string>{r.cases[i].question});
      // Read from the database and not from the browser: after each "no" the count must still be
      // the full one, 3 for RUP and 2 for RNP.
      EXPECT_EQ(query(count), std::to_string(r.cases.size()));
    }
    // Yes on the first record deletes that one only.
    highlight(0);
    // Record numbers start at 1, so a smallest RECNO of 2 proves that the highlighted first record
    // went. The count alone would also drop by one if a different row had been deleted. The
    // browser must show the same number of rows without a refresh from the test.
    answer(true);
    press(Qt::Key_F8);
    EXPECT_EQ(query(count), std::to_string(r.cases.size() - 1));
    EXPECT_EQ(query("SELECT min(RECNO) FROM " + std::string(r.table)), "2");
    EXPECT_EQ(view->model()->rowCount(), static_cast<int>(r.cases.size() - 1));
    window->close();
  }
}

// Neither register colours rows: an authorization that has ended and a breach
// with both duties look like every other row.
TEST_F(Registers, EveryRowKeepsTheDefaultColours) {
  struct Register {
    const char* classFunction;
    const char* table;
    std::vector<Fields> rows;
  };
  // The authorizations cover two past end dates, a later one and none at all. The breaches cover
  // both duty flags set and neither flag given.
  const Register registers[] = {
      {kAuthorizations,
       "RUP",
       {{{"NAZWISKO", Value("Dawny")}, {"UP_DO", Value(Date::fromYmd(2020, 1, 31))}},
        {{"NAZWISKO", Value("Wczorajszy")}, {"UP_DO", Value(Date::fromYmd(2024, 5, 16))}},
        {{"NAZWISKO", Value("Przyszły")}, {"UP_DO", Value(Date::fromYmd(2030, 1, 1))}},
        {{"NAZWISKO", Value("Bezterminowy")}}}},
      {kBreaches,
       "RNP",
       {{{"RODZAJ", Value("Oba")}, {"OB_NAD", Value(true)}, {"OB_OS", Value(true)}}, {{"RODZAJ", Value("Żaden")}}}},
  };
  for (const Register& r : registers) {
    SCOPED_TRACE(r.table);
    // Here the records are stored before the register opens, so its browser reads them on opening.
    for (const Fields& f : r.rows) add(r.table, f);
    open(r.classFunction);
    QAbstractItemModel* model = view->model();
    // Without this check an empty model would skip both loops below and the test would pass having
    // looked at no cell.
    ASSERT_EQ(model->rowCount(), static_cast<int>(r.rows.size()));
    for (int row = 0; row < model->rowCount(); ++row)
      for (int column = 0; column < model->columnCount(); ++column) {
        SCOPED_TRACE(testing::Message() << "row " << row << ", column " << column);
        // An invalid variant means that the model names no colour for the role, so the view paints
        // the cell from its own palette. Returning even the default colour explicitly would fail
        // here.
        EXPECT_FALSE(model->index(row, column).data(Qt::ForegroundRole).isValid());
        EXPECT_FALSE(model->index(row, column).data(Qt::BackgroundRole).isValid());
      }
    window->close();
  }
}

// Each record sets only one of the two duties. The field left out must read as "Nie", not as an
// empty cell, and the date 2024-03-05 must appear as 05.03.2024.
TEST_F(Registers, BreachDutiesAreShownAsYesOrNo) {
  add("RNP", {{"DATA", Value(Date::fromYmd(2024, 3, 5))}, {"RODZAJ", Value("Włamanie")}, {"OB_NAD", Value(true)}});
  add("RNP", {{"RODZAJ", Value("Pomyłka")}, {"OB_OS", Value(true)}});
  open(kBreaches);
  EXPECT_EQ(cell(0, 0), QStringLiteral("05.03.2024"));
  EXPECT_EQ(cell(0, 1), QStringLiteral("Włamanie"));
  EXPECT_EQ(cell(0, 2), QStringLiteral("Tak"));
  EXPECT_EQ(cell(0, 3), QStringLiteral("Nie"));
  EXPECT_EQ(cell(1, 2), QStringLiteral("Nie"));
  EXPECT_EQ(cell(1, 3), QStringLiteral("Tak"));
}

// The arguments one column must be added with. An empty sort stands for a nil sixth argument,
// meaning a column with no sort number.
struct ColumnCase {
  const char* header;
  int width;
  const char* type;
  std::optional<int> sort;
  bool logical;  // passed with a seventh argument, true
};

// Checks the recorded calls against the expected columns, argument by argument: a block, the
// width, the header, the type, nil, the sort number or nil, and true for a logical column. A
// failed ASSERT leaves only this helper, so the calling test goes on with its next step.
void expectColumns(const std::vector<std::vector<Value>>& calls, const std::vector<ColumnCase>& expected) {
  // Asserted first because the loop uses one index for both lists.
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const std::vector<Value>& a = calls[i];
    const ColumnCase& e = expected[i];
    SCOPED_TRACE(testing::Message() << "column " << i + 1 << " " << e.header);
    // Guards the fixed indexes below: a shorter call would otherwise be read past its end.
    ASSERT_EQ(a.size(), e.logical ? 7u : 6u);
    EXPECT_TRUE(a[0].isBlock());
    EXPECT_EQ(a[1], Value(e.width));
    EXPECT_EQ(a[2], Value(e.header));
    EXPECT_EQ(a[3], Value(e.type));
    EXPECT_TRUE(a[4].isNil());
    EXPECT_EQ(a[5], e.sort ? Value(*e.sort) : Value());
    if (e.logical) {
      EXPECT_EQ(a[6], Value(true));
    }
  }
}

TEST_F(Registers, AuthorizationsAndBreachesAddTheirColumns) {
  // Must exist before open(), since a register adds its columns while it is being opened.
  RecordingBrowser browser;
  open(kAuthorizations);
  expectColumns(browser.columns, {
                                     {"Nazwisko", 25, "C", 1, false},
                                     {"Imię", 25, "C", {}, false},
                                     {"Data\rnadania", 10, "D", 2, false},
                                     {"Upoważnienie\rod", 10, "D", 3, false},
                                     {"Upoważnienie\rdo", 10, "D", 4, false},
                                     {"Użytkownik", 25, "C", {}, false},
                                     {"Stanowisko", 25, "C", {}, false},
                                     {"Zakres", 50, "C", {}, false},
                                 });
  EXPECT_EQ(reg.get("Przegladarka").get("wiersze"), Value(2));
  // The recorded calls pile up, so they are dropped before the next register opens; otherwise its
  // first column would be compared with "Nazwisko".
  browser.columns.clear();
  open(kBreaches);
  expectColumns(browser.columns, {
                                     {"Data\rnaruszenia", 10, "D", 1, false},
                                     {"Rodzaj\rnaruszenia", 25, "C", {}, false},
                                     {"Obowiązek zgłoszenia\rorganowi nadzorczemu", 25, "L", {}, true},
                                     {"Obowiązek zawiadomienia osoby,\rktórej dane dotyczą", 25, "L", {}, true},
                                 });
  EXPECT_EQ(reg.get("Przegladarka").get("wiersze"), Value(3));
}

// Only the breaches' two logical columns pass a seventh argument.
TEST_F(Registers, NoOtherColumnOfAnyRegisterPassesASeventhArgument) {
  RecordingBrowser browser;
  for (const app::RegisterInfo& info : app::registers()) {
    SCOPED_TRACE(std::string(info.code));
    browser.columns.clear();
    // The temporary string lives until the end of this statement, so the pointer from c_str()
    // stays valid for the whole of open().
    open(std::string(info.classFunction).c_str());
    // A register that recorded nothing would otherwise pass as one without any seventh argument.
    ASSERT_FALSE(browser.columns.empty());
    std::vector<std::size_t> seventh;
    for (std::size_t i = 0; i < browser.columns.size(); ++i) {
      ASSERT_GE(browser.columns[i].size(), 6u);
      ASSERT_LE(browser.columns[i].size(), 7u);
      // Positions are counted from 1: the breaches' logical columns have indexes 2 and 3, so they
      // are noted as 3 and 4.
      if (browser.columns[i].size() == 7) seventh.push_back(i + 1);
    }
    const std::vector<std::size_t> expected =
        info.code == "RNP" ? std::vector<std::size_t>{3, 4} : std::vector<std::size_t>{};
    EXPECT_EQ(seventh, expected);
  }
}

// F5 prints through the print preview; here the preview writes a PDF. The
// authorizations and breaches stay at the default orientation, portrait;
// only the processing activities ask for landscape.
TEST_F(Registers, PrintoutsKeepTheDefaultPortraitPage) {
  if (!canReadPrintouts()) GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) read the printouts";
  add("RUP", {{"NAZWISKO", Value("Wiśniewska")}, {"IMIE", Value("Zofia")}, {"ZAKRES", Value("Księgowość")}});
  add("RNP", {{"RODZAJ", Value("Włamanie do skrzynki")}, {"OB_NAD", Value(true)}});
  add("RCP", {{"NAZWA", Value("Płace")}});
  struct Case {
    const char* classFunction;
    const char* title;
    const char* value;  // a stored value the printout shows
    bool portrait;
  };
  const Case cases[] = {
      {kAuthorizations, "Rejestr upoważnień przetwarzania danych osobowych", "Wiśniewska", true},
      {kBreaches, "Rejestr naruszeń przetwarzania danych osobowych", "Włamanie do skrzynki", true},
      {"REJESTRCZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH", "Rejestr czynności przetwarzania danych osobowych", "Płace",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    open(c.classFunction);
    // The key is pressed inside the callback because the printout goes to a PDF only while
    // printed() runs it.
    const Printout out = printed(folder(), [&] { press(Qt::Key_F5); });
    // This must stop the test before the orientation is looked at: landscape starts as false, so a
    // printout that was never made would pass for a portrait one.
    ASSERT_TRUE(out.made) << out.error;
    EXPECT_EQ(!out.landscape, c.portrait);
    EXPECT_TRUE(out.text.contains(QString::fromUtf8(c.title))) << out.text.toStdString();
    EXPECT_TRUE(out.text.contains(QString::fromUtf8(c.value))) << out.text.toStdString();
    window->close();
  }
}

// With the plugin loaded the main window offers every register, none of
// them "niedostępny", and each button opens its register.
TEST_F(Registers, MainWindowOffersEveryRegister) {
  app::MainWindow main;
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  for (const app::RegisterInfo& info : app::registers()) {
    // The title is converted with its explicit length, so it need not end in a null character.
    const QString title = QString::fromUtf8(info.title.data(), static_cast<qsizetype>(info.title.size()));
    SCOPED_TRACE(title.toStdString());
    QPushButton* button = main.buttonOf(info);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), title);
    EXPECT_TRUE(main.actionOf(info)->isEnabled());
    EXPECT_FALSE(main.actionOf(info)->text().contains(QStringLiteral("niedostępny")));
    button->click();
    // The click hands back no window, so the register is looked up among the top-level widgets by
    // its title. The visibility test leaves out windows that are already closed but not yet
    // destroyed.
    QWidget* opened = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == title) opened = w;
    ASSERT_NE(opened, nullptr) << "no window opened";
    opened->close();
  }
  EXPECT_TRUE(messages.empty()) << messages.front();
}

}  // namespace
}  // namespace rodo::test
