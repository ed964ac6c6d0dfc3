// The field controls as the forms use them, driven by keys as a person would.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "rodo/runtime/functions.h"
#include "rodo/runtime/host.h"
#include "rodo/ui/ui.h"
#include "ui_fixture.h"

namespace rodo::test {
namespace {

using rodo::host::hostClass;

// Gives each test a fresh 400 by 300 window, wrapped as the area that host controls are made on.
// Controls are driven through two doors: send() as the program would, and key events to the Qt
// widget behind the control as the user would. The window's height matters because positions count
// from the bottom edge.
class Fields : public UiTest {
 protected:
  // A date box at (200, 40), made and emptied by the user, the cursor at
  // its start.
  Value emptiedDateBox(bool mayBeEmpty) {
    Value date = hostClass("POLEDATY").send("new", area_, Value::array({200, 40}));
    // This must come before create(), since the control throws when it is sent later.
    if (mayBeEmpty) date.send("mozeBycPuste");
    date.send("create");
    auto* edit = qobject_cast<QLineEdit*>(widgetOf(date));
    // The window has to be shown already, as the callers do, because focus is only really held in
    // an active window.
    edit->setFocus();
    // A new box shows today's date, so it is selected and deleted to leave only the two points.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // Typed digits go in at the cursor, so from the start the first two become the day.
    edit->setCursorPosition(0);
    return date;
  }
  void SetUp() override {
    UiTest::SetUp();
    window_ = std::make_unique<QWidget>();
    window_->resize(400, 300);
    area_ = ui::wrapArea(window_.get());
  }
  void TearDown() override {
    // Deleting the window also deletes the child widgets still in it, next_ included, and this
    // happens before the base class tears down.
    window_.reset();
    UiTest::TearDown();
  }
  QWidget* widgetOf(const Value& control) { return ui::focusWidgetOf(control); }
  void showWindow() {
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  // Leaves a box with Tab, once, as a person would; the box checks what it
  // holds once the focus is elsewhere.
  void tabOut(QWidget* w) {
    // Tab needs another widget to go to, or the focus would never leave the box. It is made once
    // and reused by later calls in the same test.
    if (!next_) {
      next_ = new QLineEdit(window_.get());
      next_->show();
    }
    QTest::keyClick(w, Qt::Key_Tab);
    // Lets anything queued by the focus change run before the caller looks at messages, text and
    // focus.
    QApplication::processEvents();
  }

  std::unique_ptr<QWidget> window_;
  QLineEdit* next_ = nullptr;
  Value area_;
};

TEST_F(Fields, CreateAndWymaganeAnswerTheControlItself) {
  for (const char* name : {"POLETEKSTOWE", "POLEOPISU"}) {
    SCOPED_TRACE(name);
    // The text box takes its character limit as a last argument; the description box has none.
    const Value control = std::string(name) == "POLETEKSTOWE"
                              ? hostClass(name).send("new", area_, Value::array({10, 40}), Value::array({100, 20}), 5)
                              : hostClass(name).send("new", area_, Value::array({10, 40}), Value::array({100, 20}));
    // Answering the control itself is what lets the other tests chain send("new",
    // ...).send("create") and keep the result.
    EXPECT_EQ(control.send("create"), control);
    EXPECT_EQ(control.send("wymagane"), control);
    EXPECT_EQ(control.send("disable"), control);
    EXPECT_FALSE(widgetOf(control)->isEnabled());
    control.send("enable");
    EXPECT_TRUE(widgetOf(control)->isEnabled());
  }
}

TEST_F(Fields, ControlsStandAtTheirPlaceCountedFromTheBottom) {
  // A label has its widget straight after new; no create is sent to it.
  const Value label = hostClass("NAPIS").send("new", area_, Value::array({10, 250}), "Źródło danych");
  const Value text = hostClass("POLETEKSTOWE")
                         .send("new", area_, Value::array({200, 250}), Value::array({150, 20}), 10)
                         .send("create");
  // With a 300-high area, y 250 and height 20, the top is 30 and the bottom pixel row is 49.
  EXPECT_EQ(widgetOf(text)->geometry(), QRect(200, 300 - 250 - 20, 150, 20));
  auto* labelWidget = qobject_cast<QLabel*>(widgetOf(label));
  ASSERT_NE(labelWidget, nullptr);
  EXPECT_EQ(labelWidget->text(), QStringLiteral("Źródło danych"));
  // A label and its control on one row share their bottom edge.
  EXPECT_EQ(labelWidget->geometry().bottom(), widgetOf(text)->geometry().bottom());
}

TEST_F(Fields, TextBoxLimitCountsCharactersAndGivesBackRodoText) {
  const Value text =
      hostClass("POLETEKSTOWE").send("new", area_, Value::array({10, 40}), Value::array({200, 20}), 6).send("create");
  showWindow();
  // Nine characters are typed and six kept. Ź, ó and ł take two bytes each in UTF-8, so a limit
  // counted in bytes would cut the word short.
  ModalDriver::type(widgetOf(text), QStringLiteral("ŹródłoXYZ"));
  EXPECT_EQ(text.send("PobierzDana"), Value("Źródło"));
  text.send("UstawDana", "Zażółć");
  EXPECT_EQ(text.send("PobierzDana"), Value("Zażółć"));
  // Storing nil shows an empty box, and reading it gives an empty string rather than nil.
  text.send("UstawDana", Value());
  EXPECT_EQ(text.send("PobierzDana"), Value(""));
}

TEST_F(Fields, StoredTextComesBackUnchangedUntilTheUserEdits) {
  const Value memo =
      hostClass("POLEOPISU").send("new", area_, Value::array({10, 40}), Value::array({200, 60})).send("create");
  showWindow();
  // The Qt editor holds line ends as a bare \n, so the \r\n can only come back if the control
  // keeps the stored text beside the widget.
  memo.send("UstawDana", "pierwsza\r\ndruga  ");
  EXPECT_EQ(memo.send("PobierzDana"), Value("pierwsza\r\ndruga  "));
  auto* edit = qobject_cast<QPlainTextEdit*>(widgetOf(memo));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->toPlainText(), QStringLiteral("pierwsza\ndruga  "));
  edit->setFocus();
  edit->moveCursor(QTextCursor::End);
  // Once the user edits, the editor's own text is the answer: the \r is gone for the whole text,
  // while the trailing spaces stay.
  QTest::keyClick(edit, Qt::Key_Return);
  ModalDriver::type(edit, QStringLiteral("trzecia"));
  EXPECT_EQ(memo.send("PobierzDana"), Value("pierwsza\ndruga  \ntrzecia"));
}

TEST_F(Fields, DateBoxShowsTodayAndTheProgramMayEmptyIt) {
  const Value date = hostClass("POLEDATY").send("new", area_, Value::array({10, 40}));
  date.send("create");
  EXPECT_EQ(date.send("PobierzDana"), Value(rodo::today()));
  // The fixed date holds only while the fixture pins today to 17 May 2024.
  EXPECT_EQ(qobject_cast<QLineEdit*>(widgetOf(date))->text(), QStringLiteral("17.05.2024"));
  // The program itself may show the empty date in a box the user may not
  // empty (a withdrawal date while the consent stands).
  date.send("UstawPustaDana");
  EXPECT_EQ(date.send("PobierzDana"), Value(Date::empty()));
  date.send("UstawDana", Date::fromYmd(2020, 1, 31));
  EXPECT_EQ(qobject_cast<QLineEdit*>(widgetOf(date))->text(), QStringLiteral("31.01.2020"));
  EXPECT_THROW(date.send("mozeBycPuste"), Error);  // only before create()
  // Covers text that is no date, a day missing from the calendar, a month out of range and a
  // missing year. 257 would become 1, a valid January, if it were narrowed to eight bits.
  for (const char* bad : {"nie data", "31.02.2024", "01.257.2024", "15.03"})
    EXPECT_THROW(date.send("UstawDana", bad), Error) << bad;
  // A refused value leaves the earlier date in place.
  EXPECT_EQ(date.send("PobierzDana"), Value(Date::fromYmd(2020, 1, 31)));
}

// What the user types is taken only as the date it is. Anything else is
// refused on leaving the box: a message naming the field by its label, the
// text kept as typed, the cursor back in the box, and PobierzDana refusing
// with the same message instead of answering another date.
TEST_F(Fields, DateBoxTakesWhatWasTypedOrRefusesItNamingTheField) {
  struct Case {
    const char* typed;  // keys, into the emptied box
    bool mayBeEmpty;
    const char* shown;    // the text afterwards
    Date date;            // taken, when no message
    const char* message;  // the refusal, or empty
  };
  // Also the expected answer in the row where an empty box is allowed, so it must equal the
  // control's empty date. Rows with a message never read it.
  const Date none;
  // A typed point closes a short part, so 1.1.2024 becomes 01.01.2024. Permission to be empty does
  // not cover a half-filled date: 1503 is refused both ways. In the last row the overflowing 1530
  // is forgotten once Backspace and 0 turn 2024 into 2020.
  const Case cases[] = {
      {"05062023", false, "05.06.2023", Date::fromYmd(2023, 6, 5), ""},
      {"29022024", false, "29.02.2024", Date::fromYmd(2024, 2, 29), ""},
      {"1.1.2024", false, "01.01.2024", Date::fromYmd(2024, 1, 1), ""},
      {"", true, "..", none, ""},
      {"31022024", false, "31.02.2024", none,
       "W polu „Data zgody” wpisano datę, której nie ma w kalendarzu: „31.02.2024”."},
      {"29022023", false, "29.02.2023", none,
       "W polu „Data zgody” wpisano datę, której nie ma w kalendarzu: „29.02.2023”."},
      {"00012024", false, "00.01.2024", none,
       "W polu „Data zgody” wpisano datę, której nie ma w kalendarzu: „00.01.2024”."},
      {"15132024", false, "15.13.2024", none,
       "W polu „Data zgody” wpisano datę, której nie ma w kalendarzu: „15.13.2024”."},
      {"31022025", true, "31.02.2025", none,
       "W polu „Data zgody” wpisano datę, której nie ma w kalendarzu: „31.02.2025”."},
      {"1503", true, "15.03.", none,
       "W polu „Data zgody” wpisano niepełną datę „15.03.”. Wpisz dzień, miesiąc i rok (DD.MM.RRRR)."},
      {"1503", false, "15.03.", none,
       "W polu „Data zgody” wpisano niepełną datę „15.03.”. Wpisz dzień, miesiąc i rok (DD.MM.RRRR)."},
      {"1.1.2", false, "1.1.2", none,
       "W polu „Data zgody” wpisano niepełną datę „1.1.2”. Wpisz dzień, miesiąc i rok (DD.MM.RRRR)."},
      {"", false, "..", none, "Pole „Data zgody” musi zawierać datę (DD.MM.RRRR)."},
      {"150320241530", false, "15.03.2024", none,
       "W polu „Data zgody” wpisano więcej cyfr, niż mieści data (DD.MM.RRRR): po „15.03.2024” nie zmieściło się "
       "„1530”."},
      {"150320241530\b0", true, "15.03.2020", Date::fromYmd(2020, 3, 15), ""},  // changed again: taken
  };
  // This label shares y 40 with the date boxes and must give its name to the messages; the one at
  // y 80 is there to be passed over.
  hostClass("NAPIS").send("new", area_, Value::array({10, 40}), "Data zgody");
  hostClass("NAPIS").send("new", area_, Value::array({10, 80}), "Inny wiersz");
  showWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.mayBeEmpty ? " (may be empty)" : ""));
    // Messages pile up across cases, so each case starts from an empty list.
    messages.clear();
    Value date = emptiedDateBox(c.mayBeEmpty);
    auto* edit = qobject_cast<QLineEdit*>(widgetOf(date));
    ModalDriver::type(edit, QString::fromLatin1(c.typed));
    tabOut(edit);
    EXPECT_EQ(edit->text().toStdString(), c.shown);
    if (*c.message) {
      // Comparing the whole list also proves that the message came once, not again when the focus
      // returned to the box.
      EXPECT_EQ(messages, std::vector<std::string>{c.message});
      EXPECT_TRUE(edit->hasFocus());
      // Caught by hand because the text of the error is compared too, not just its type.
      try {
        date.send("PobierzDana");
        ADD_FAILURE() << "PobierzDana answered a date";
      } catch (const Error& e) {
        EXPECT_STREQ(e.what(), c.message);
      }
    } else {
      EXPECT_TRUE(messages.empty()) << messages.front();
      EXPECT_FALSE(edit->hasFocus());
      EXPECT_EQ(date.send("PobierzDana"), Value(c.date));
    }
    // The next case puts its box at the same place, so the old one, which may still hold the
    // focus, goes first.
    delete edit;
  }
}

// Digits pasted (Ctrl+V) beyond what the box holds are refused as typed ones
// are, never cut off silently; a paste that fits is taken.
TEST_F(Fields, DateBoxRefusesMoreDigitsPastedThanItHolds) {
  struct Case {
    const char* pasted;
    const char* message;  // empty: taken
  };
  // Only digits count: the space and colon of the last row are dropped, so both overflows report
  // 1530.
  const Case cases[] = {
      {"15032024", ""},
      {"15.03.2024", ""},
      {"150320241530",
       "W polu daty wpisano więcej cyfr, niż mieści data (DD.MM.RRRR): po „15.03.2024” nie zmieściło się „1530”."},
      {"15.03.2024 15:30",
       "W polu daty wpisano więcej cyfr, niż mieści data (DD.MM.RRRR): po „15.03.2024” nie zmieściło się „1530”."},
  };
  showWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pasted);
    messages.clear();
    Value date = emptiedDateBox(false);
    auto* edit = qobject_cast<QLineEdit*>(widgetOf(date));
    QGuiApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    tabOut(edit);
    // The shown text is the same in all four cases, so only the message tells that digits were
    // left over.
    EXPECT_EQ(edit->text(), QStringLiteral("15.03.2024"));
    if (*c.message) {
      EXPECT_EQ(messages, std::vector<std::string>{c.message});
    } else {
      EXPECT_TRUE(messages.empty()) << messages.front();
      EXPECT_EQ(date.send("PobierzDana"), Value(Date::fromYmd(2024, 3, 15)));
    }
    delete edit;
  }
}

TEST_F(Fields, DateBoxWithoutALabelIsCalledADateField) {
  const Value date = hostClass("POLEDATY").send("new", area_, Value::array({200, 40})).send("create");
  showWindow();
  auto* edit = qobject_cast<QLineEdit*>(widgetOf(date));
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  tabOut(edit);
  // With no label on its row the message falls back to a general name for the field, without
  // quotation marks.
  EXPECT_EQ(messages, std::vector<std::string>{"Pole daty musi zawierać datę (DD.MM.RRRR)."});
  EXPECT_TRUE(edit->hasFocus());
}

// The calendar (Alt+Down) speaks Polish whatever the system's locale, starts
// on the date shown and gives the day picked with the keyboard.
TEST_F(Fields, DateBoxCalendarIsPolishAndPicksWithTheKeyboard) {
  // Keeps the default locale for restoring. English is set before the box is made, so Polish names
  // can only come from the control itself.
  const QLocale system;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const Value date = hostClass("POLEDATY").send("new", area_, Value::array({10, 40})).send("create");
  showWindow();
  auto* edit = qobject_cast<QLineEdit*>(widgetOf(date));
  edit->setFocus();
  QString month, weekday;
  QDate selected;
  // Scheduled before the key that opens the calendar. The results are checked right after that
  // key, so the test relies on the call running events until the popup closes.
  QTimer::singleShot(50, [&] {
    QWidget* popup = QApplication::activePopupWidget();
    auto* calendar = popup ? popup->findChild<QCalendarWidget*>() : nullptr;
    // Without a calendar the strings stay empty and the checks below fail, instead of a null
    // pointer being used.
    if (!calendar) return;
    if (auto* button = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton")))
      month = button->text();
    // Qt numbers weekdays from Monday as 1.
    weekday = calendar->locale().dayName(1);
    selected = calendar->selectedDate();
    // Saves a picture of the popup only when the variable names a folder; the checks don't depend
    // on it.
    if (const QString folder = qEnvironmentVariable("RODO_SHOTS"); !folder.isEmpty())
      popup->grab().save(folder + QStringLiteral("/kalendarz.png"));
    // The keys go to the inner widget holding the focus, if there is one. Right moves from 17 to
    // 18 May and Return picks it.
    QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar, Qt::Key_Right);
    QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar, Qt::Key_Return);
  });
  QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
  QLocale::setDefault(system);
  EXPECT_EQ(month.toStdString(), "maj");
  EXPECT_EQ(weekday.toStdString(), "poniedziałek");
  EXPECT_EQ(selected, QDate(2024, 5, 17));
  EXPECT_EQ(edit->text().toStdString(), "18.05.2024");
  EXPECT_EQ(date.send("PobierzDana"), Value(Date::fromYmd(2024, 5, 18)));
}

TEST_F(Fields, CheckBoxRunsSelectedOnlyWhenTheUserChangesIt) {
  const Value box = hostClass("POLEZAZNACZENIA").send("new", area_, Value::array({10, 40}), "Wycofana").send("create");
  int runs = 0;
  Value seen;
  // Reading the box inside the block shows that the new value is already in place when the block
  // runs. The locals are captured by reference and outlive every use here.
  box.set("selected", makeBlock([&](Args) -> Value {
            ++runs;
            seen = box.send("PobierzDana");
            return {};
          }));
  showWindow();
  EXPECT_EQ(box.send("PobierzDana"), Value(false));
  box.send("UstawDana", true);
  EXPECT_EQ(box.send("PobierzDana"), Value(true));
  // Setting the value from the program changed the box but did not run the block.
  EXPECT_EQ(runs, 0);
  auto* check = qobject_cast<QCheckBox*>(widgetOf(box));
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->text(), QStringLiteral("Wycofana"));
  check->setFocus();
  // The box was set to true above, so Space clears it and the block sees false; the click then
  // sets it again.
  QTest::keyClick(check, Qt::Key_Space);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(seen, Value(false));
  QTest::mouseClick(check, Qt::LeftButton);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(seen, Value(true));
  box.send("UstawDana", false);
  EXPECT_EQ(runs, 2);
}

TEST_F(Fields, PytanieAsksTheAnswerer) {
  // Answers are used up in the order given: the first question gets false, the second true.
  answer(false);
  answer(true);
  EXPECT_EQ(rodo::call("Pytanie", "Czy usunąć?"), Value(false));
  // The other spelling reaches the same function, so the name is matched without regard to case.
  EXPECT_EQ(rodo::call("PYTANIE", "Czy na pewno?"), Value(true));
  // The outer parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(questions, (std::vector<std::string>{"Czy usunąć?", "Czy na pewno?"}));
}

TEST_F(Fields, ModulRegistersItsName) {
  const Value module = hostClass("Modul").send("new", "Rodo");
  EXPECT_TRUE(module.send("menu").isNil());
  const auto names = ui::registeredModules();
  // Looks only for its own name, so other registered modules don't disturb the test.
  EXPECT_NE(std::find(names.begin(), names.end(), "Rodo"), names.end());
}

}  // namespace
}  // namespace rodo::test
