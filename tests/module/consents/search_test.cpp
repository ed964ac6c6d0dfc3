// The search strip of the consents register and of the dictionary pickers,
// driven by keys: Ctrl+F, typing in the list, Esc, the count of what was
// found in Polish, the filters of standing and withdrawn consents, text that
// would mean something to a query matched as it is typed; the pickers in
// Polish order, opening on the entry the field holds.
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QToolButton>
#include <cstdio>

#include "browser_strip.h"
#include "consent_fixture.h"
#include "other_writer.h"
#include "rodo/ui/ui.h"

namespace rodo::test {
namespace {

constexpr int kSurnameColumn = 1;  // the register's column of NAZWISKO

class ConsentSearch : public Consents {
 protected:
  void addSurnames(const QStringList& surnames, Date withdrawn = {}) {
    for (const QString& s : surnames) addConsent({s.toStdString(), "Anna", "Strona", "Marketing", withdrawn});
  }
  // Appends `n` sources in one transaction, named from the pattern with
  // their number ("Źródło %04d").
  void addSources(int n, const char* pattern) {
    data::Database& d = db();
    const int previous = d.currentNumber();
    data::WorkArea& area = d.open("ZRODLO");
    const int number = area.number();
    {
      data::Database::Transaction transaction(d);
      char name[64];
      for (int i = 1; i <= n; ++i) {
        const long long record = area.append();
        ASSERT_TRUE(d.tryLock("ZRODLO", record));
        std::snprintf(name, sizeof name, pattern, i);
        area.setField("ZRODLO", Value(name));
        d.unlock("ZRODLO", record);
      }
      transaction.commit();
    }
    d.close(number);
    if (previous != 0 && d.area(previous)) d.select(previous);
  }
  QWidget* focused() const { return QApplication::focusWidget(); }
  QStringList surnames() const { return shownColumn(view, kSurnameColumn); }
};

TEST_F(ConsentSearch, CtrlFTypingInTheListAndEscDriveTheSearch) {
  addSurnames({"Kowalski", "Łódzki", "Nowak", "Żółwik", "Zając"});
  openRegister();
  const QStringList all = surnames();
  ASSERT_EQ(all.size(), 5);
  QLineEdit* field = searchField(window);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(focused(), view);
  EXPECT_EQ(countShown(window), QString());

  // Ctrl+F puts the cursor in the field.
  pressWhereTheCursorIs(Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(focused(), field);
  // Esc in an empty field clears nothing and goes back to the list.
  pressWhereTheCursorIs(Qt::Key_Escape);
  EXPECT_EQ(focused(), view);

  // A letter typed in the list starts the search with it; the rows narrow
  // as one types, without diacritics too, the first match highlighted.
  highlight(2);
  typeWhereTheCursorIs(QStringLiteral("lodz"));
  EXPECT_EQ(focused(), field);
  EXPECT_EQ(field->text(), QStringLiteral("lodz"));
  ASSERT_TRUE(waitForRows(view, kSurnameColumn, {QStringLiteral("Łódzki")})) << surnames().join(',').toStdString();
  EXPECT_EQ(countShown(window), QStringLiteral("Znaleziono: 1 rekord"));
  EXPECT_EQ(highlightedText(view, kSurnameColumn), QStringLiteral("Łódzki"));
  shot(window, "search_found");

  // The window's keys work on the record found: F4 edits it.
  bool edited = false;
  press(Qt::Key_F4, [&](QDialog* form) {
    for (QLineEdit* line : form->findChildren<QLineEdit*>())
      if (line->text() == QStringLiteral("Łódzki")) edited = true;
  });
  EXPECT_TRUE(edited);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));

  // Esc in the field shows every record again, still on the one found.
  field->setFocus();
  pressWhereTheCursorIs(Qt::Key_Escape);
  EXPECT_EQ(field->text(), QString());
  EXPECT_EQ(surnames(), all);
  EXPECT_EQ(countShown(window), QString());
  EXPECT_EQ(focused(), view);
  EXPECT_EQ(highlightedText(view, kSurnameColumn), QStringLiteral("Łódzki"));

  // Capitals find small letters and the other way round; Down goes to the
  // list, where Esc clears a search that is on.
  typeWhereTheCursorIs(QStringLiteral("ŻÓŁ"));
  pressWhereTheCursorIs(Qt::Key_Down);
  EXPECT_EQ(focused(), view);
  EXPECT_EQ(surnames(), QStringList{QStringLiteral("Żółwik")});
  pressWhereTheCursorIs(Qt::Key_Escape);
  EXPECT_EQ(field->text(), QString());
  EXPECT_EQ(surnames(), all);
  EXPECT_TRUE(messages.empty()) << messages.front();
}

// What another program saves shows in a search that is on, counted, as the
// browser looks a few times a second; the record highlighted stays.
TEST_F(ConsentSearch, AnotherProgramsRecordsShowInTheSearchOnScreen) {
  addSurnames({"Kowalski", "Nowak"});
  openRegister();
  pressWhereTheCursorIs(Qt::Key_F, Qt::ControlModifier);
  typeWhereTheCursorIs(QStringLiteral("kowal"));
  pressWhereTheCursorIs(Qt::Key_Return);
  ASSERT_EQ(surnames(), QStringList{"Kowalski"});
  OtherWriter other(databaseArguments());
  EXPECT_NE(other.send("append RZP NAZWISKO Kowalewska"), "");
  EXPECT_NE(other.send("append RZP NAZWISKO Zawadzka"), "");
  EXPECT_TRUE(waitForRows(view, kSurnameColumn, {"Kowalski", "Kowalewska"})) << surnames().join(',').toStdString();
  EXPECT_EQ(countShown(window), QStringLiteral("Znaleziono: 2 rekordy"));
  EXPECT_EQ(highlightedText(view, kSurnameColumn), QStringLiteral("Kowalski"));
  shot(window, "search_other_program");
}

// "Znaleziono: 1 rekord", "2 rekordy", "5 rekordów" ... as Polish counts.
TEST_F(ConsentSearch, TheCountOfMatchesIsPolish) {
  struct Case {
    const char* word;
    int records;
    const char* shown;
  };
  const Case cases[] = {
      {"Alfa", 1, "Znaleziono: 1 rekord"},     {"Bravo", 2, "Znaleziono: 2 rekordy"},
      {"Charlie", 4, "Znaleziono: 4 rekordy"}, {"Delta", 5, "Znaleziono: 5 rekordów"},
      {"Echo", 12, "Znaleziono: 12 rekordów"}, {"Foxtrot", 14, "Znaleziono: 14 rekordów"},
      {"Golf", 22, "Znaleziono: 22 rekordy"},  {"Hotel", 0, "Brak pasujących rekordów"},
  };
  for (const Case& c : cases)
    for (int i = 0; i < c.records; ++i) addSurnames({QStringLiteral("%1 %2").arg(QString::fromUtf8(c.word)).arg(i)});
  openRegister();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    pressWhereTheCursorIs(Qt::Key_F, Qt::ControlModifier);
    typeWhereTheCursorIs(QString::fromUtf8(c.word).toLower());
    pressWhereTheCursorIs(Qt::Key_Return);  // at once, and on to the list
    EXPECT_EQ(focused(), view);
    EXPECT_EQ(countShown(window), QString::fromUtf8(c.shown));
    for (const QString& s : surnames()) EXPECT_TRUE(s.startsWith(QString::fromUtf8(c.word))) << s.toStdString();
    pressWhereTheCursorIs(Qt::Key_Escape);
  }
}

// Quotes, the wildcards of LIKE, a backslash and a word longer than any
// field are searched for as they are: no error, only the records holding
// them.
TEST_F(ConsentSearch, TextThatMeansSomethingToAQueryMatchesLiterally) {
  addSurnames({"O'Brien", "Sto%", "Stop", "Pod_kreśl", "Podokreśl", "Back\\slash", "Cudzy\"słów", "Zwykły"});
  openRegister();
  struct Case {
    QString typed;
    QStringList found;
  };
  const Case cases[] = {
      {QStringLiteral("o'b"), {QStringLiteral("O'Brien")}},
      {QStringLiteral("'"), {QStringLiteral("O'Brien")}},
      {QStringLiteral("%"), {QStringLiteral("Sto%")}},
      {QStringLiteral("_"), {QStringLiteral("Pod_kreśl")}},
      {QStringLiteral("d_k"), {QStringLiteral("Pod_kreśl")}},
      {QStringLiteral("\\"), {QStringLiteral("Back\\slash")}},
      {QStringLiteral("\""), {QStringLiteral("Cudzy\"słów")}},
      {QStringLiteral("'; DROP TABLE RZP; --"), {}},
      {QString(600, QLatin1Char('x')), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.left(40).toStdString());
    pressWhereTheCursorIs(Qt::Key_F, Qt::ControlModifier);
    typeWhereTheCursorIs(c.typed);
    pressWhereTheCursorIs(Qt::Key_Return);
    EXPECT_EQ(surnames(), c.found);
    EXPECT_EQ(countShown(window),
              c.found.empty() ? QStringLiteral("Brak pasujących rekordów") : QStringLiteral("Znaleziono: 1 rekord"));
    pressWhereTheCursorIs(Qt::Key_Escape);
  }
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(storedCount("RZP"), 8);
}

// A pasted text of thousands of words finds what its words find: every
// record when each holds them all. A search the database cannot answer (its
// search table gone) is told, and never shown as nothing found.
TEST_F(ConsentSearch, ThousandsOfPastedWordsFindWhatTheirWordsFind) {
  addSurnames({"Kowalski", "Łódzki", "Nowak"});
  openRegister();
  const auto paste = [&](const QString& piece, int times) {
    QApplication::clipboard()->setText(piece.repeated(times));
    pressWhereTheCursorIs(Qt::Key_F, Qt::ControlModifier);
    pressWhereTheCursorIs(Qt::Key_V, Qt::ControlModifier);
    pressWhereTheCursorIs(Qt::Key_Return);
  };
  paste(QStringLiteral("a n an nn ann nna anna "), 400);  // the name of all three
  EXPECT_EQ(countShown(window), QStringLiteral("Znaleziono: 3 rekordy"));
  EXPECT_EQ(surnames().size(), 3);
  pressWhereTheCursorIs(Qt::Key_Escape);
  paste(QStringLiteral("ł ó d z łó ód dz łód ódz łódz "), 300);
  EXPECT_EQ(countShown(window), QStringLiteral("Znaleziono: 1 rekord"));
  EXPECT_EQ(surnames(), QStringList{QStringLiteral("Łódzki")});
  pressWhereTheCursorIs(Qt::Key_Escape);
  EXPECT_TRUE(messages.empty()) << messages.front();
  if (pg()) return;  // the search table is SQLite's
  RawDb(databaseFile()).exec("DROP TABLE RZP_FIND");
  paste(QStringLiteral("kowalski "), 1);
  EXPECT_NE(countShown(window), QStringLiteral("Brak pasujących rekordów"));
  EXPECT_EQ(countShown(window), QStringLiteral("Nie udało się wyszukać"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("RZP_FIND"), std::string::npos) << messages[0];
}

// Standing, withdrawn or every consent, by click or Alt+digit, together with
// the search.
TEST_F(ConsentSearch, FiltersOfStandingAndWithdrawnConsentsCombineWithTheSearch) {
  addSurnames({"Kowalski", "Nowak"});
  addSurnames({"Kowalczyk", "Zieliński"}, Date::fromYmd(2024, 2, 1));
  openRegister();
  const QStringList all = surnames();
  QToolButton* every = filterButton(window, QStringLiteral("Wszystkie"));
  QToolButton* standing = filterButton(window, QStringLiteral("Aktualne"));
  QToolButton* withdrawn = filterButton(window, QStringLiteral("Wycofane"));
  ASSERT_TRUE(every && standing && withdrawn);
  EXPECT_TRUE(every->isChecked());
  EXPECT_EQ(standing->toolTip(), QStringLiteral("Aktualne (Alt+2)"));

  standing->click();
  EXPECT_EQ(surnames(), (QStringList{"Kowalski", "Nowak"}));
  EXPECT_EQ(countShown(window), QStringLiteral("Znaleziono: 2 rekordy"));
  pressWhereTheCursorIs(Qt::Key_3, Qt::AltModifier);
  EXPECT_TRUE(withdrawn->isChecked());
  EXPECT_FALSE(standing->isChecked());
  EXPECT_EQ(surnames(), (QStringList{"Kowalczyk", "Zieliński"}));

  typeWhereTheCursorIs(QStringLiteral("kowal"));
  pressWhereTheCursorIs(Qt::Key_Return);
  EXPECT_EQ(surnames(), QStringList{"Kowalczyk"});
  pressWhereTheCursorIs(Qt::Key_2, Qt::AltModifier);
  EXPECT_EQ(surnames(), QStringList{"Kowalski"});
  EXPECT_EQ(searchField(window)->text(), QStringLiteral("kowal"));  // the search stays
  pressWhereTheCursorIs(Qt::Key_1, Qt::AltModifier);
  EXPECT_EQ(surnames(), (QStringList{"Kowalski", "Kowalczyk"}));
  pressWhereTheCursorIs(Qt::Key_Escape);
  EXPECT_EQ(surnames(), all);
  EXPECT_EQ(countShown(window), QString());
}

// The sources picker lists its entries in Polish order, opens on the one the
// field holds even far down a long dictionary, and searches like a register.
TEST_F(ConsentSearch, PickerListsInPolishOrderOpensOnTheHeldEntryAndSearches) {
  for (const char* name : {"Żory", "Zakopane", "Łódź", "Lublin", "Ćmielów", "Cieszyn", "Ząbki"}) addSource(name);
  addSources(1500, "Źródło %04d");
  const Value picker = makePicker("POLEZRODLA");
  picker.send("UstawDana", "Źródło 1234");
  openList(pickerBox, [&](QDialog* list, QTableView* listView) {
    EXPECT_EQ(highlightedText(listView, 0), QStringLiteral("Źródło 1234"));
    EXPECT_EQ(sortArrow(listView), (SortArrow{0, Qt::AscendingOrder}));
    QTest::keyClick(listView, Qt::Key_Home);
    EXPECT_EQ(shownColumn(listView, 0).mid(0, 7),
              (QStringList{"Cieszyn", "Ćmielów", "Lublin", "Łódź", "Zakopane", "Ząbki", "Źródło 0001"}));
    QTest::keyClick(listView, Qt::Key_End);
    EXPECT_EQ(highlightedText(listView, 0), QStringLiteral("Żory"));

    // Typing in the list searches it; Enter goes to the list, Enter chooses.
    typeWhereTheCursorIs(QStringLiteral("lodz"));
    EXPECT_EQ(focused(), searchField(list));
    ASSERT_TRUE(waitForRows(listView, 0, {QStringLiteral("Łódź")}));
    EXPECT_EQ(countShown(list), QStringLiteral("Znaleziono: 1 rekord"));
    shot(list, "picker_search");
    pressWhereTheCursorIs(Qt::Key_Return);
    EXPECT_EQ(focused(), listView);
    pressWhereTheCursorIs(Qt::Key_Return);
  });
  EXPECT_EQ(picker.send("PobierzDana"), Value("Łódź"));

  // Opened again: the whole list, on the entry chosen; Esc with no search
  // closes it, keeping the value.
  openList(pickerBox, [&](QDialog* list, QTableView* listView) {
    EXPECT_EQ(searchField(list)->text(), QString());
    EXPECT_EQ(highlightedText(listView, 0), QStringLiteral("Łódź"));
    pressWhereTheCursorIs(Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
  });
  EXPECT_EQ(picker.send("PobierzDana"), Value("Łódź"));
  EXPECT_TRUE(messages.empty()) << messages.front();
}

}  // namespace
}  // namespace rodo::test
