// The processing-activity form in the real host: what it refuses and why,
// what counts as a change, and the uniqueness of the activity's name.
#include <QTest>

#include "activity_fixture.h"

namespace rodo::test {
namespace {

// Control numbers count from 1, as the form reports them, while controlsOf gives a vector from 0;
// hence the n - 1 below.
struct EmptyCase {
  const char* name;
  std::vector<std::size_t> emptied;  // control numbers left empty (or blank)
  const char* blank;                 // what is typed into them
  const char* message;
  std::size_t reported;  // the control number the form reports
};

// Each case fills the whole form first, so the controls it then empties are the only ones missing.
TEST_F(Activities, OnlyTheFirstEmptyRequiredControlIsReportedAndNothingIsSaved) {
  // Controls 3, 4, 9, 10 and 12 are absent, as they may stay empty. The case {14, 2} empties the
  // later control first and still expects 2, so the form's order decides and not the order of
  // emptying.
  const EmptyCase cases[] = {
      {"name", {1}, "", "Pole nazwy czynności nie zostało wypełnione", 1},
      {"purpose", {2}, "", "Pole celu przetwarzania nie zostało wypełnione", 2},
      {"categories of persons", {5}, "", "Pole kategorii osób nie zostało wypełnione", 5},
      {"categories of data", {6}, "", "Pole kategorii danych nie zostało wypełnione", 6},
      {"source", {7}, "", "Pole źródła danych nie zostało wypełnione", 7},
      {"erasure", {8}, "", "Pole planowanego terminu usunięcia danych nie zostało wypełnione", 8},
      {"recipients", {11}, "", "Pole kategorii odbiorców nie zostało wypełnione", 11},
      {"security measures", {13}, "", "Pole opisu technicznego odbiorców nie zostało wypełnione", 13},
      {"impact assessment", {14}, "", "Pole oceny skutków dla ochrony nie zostało wypełnione", 14},
      {"name of blanks only", {1}, "   ", "Pole nazwy czynności nie zostało wypełnione", 1},
      {"description of blank lines", {6}, " \n  \n", "Pole kategorii danych nie zostało wypełnione", 6},
      {"name and purpose", {1, 2}, "", "Pole nazwy czynności nie zostało wypełnione", 1},
      {"purpose and impact", {14, 2}, " ", "Pole celu przetwarzania nie zostało wypełnione", 2},
      {"all but the name", {2, 5, 6, 7, 8, 11, 13, 14}, "", "Pole celu przetwarzania nie zostało wypełnione", 2},
  };
  openRegister();
  for (const EmptyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, because the check below wants exactly one message.
    messages.clear();
    press(Qt::Key_F2, [&](QDialog* form) {
      fillByKeys(form, sampleActivity("Kadry"));
      const std::vector<QWidget*> pole = controlsOf(form);
      for (const std::size_t n : c.emptied) retype(pole[n - 1], QString::fromUtf8(c.blank));
      save(form);
      EXPECT_TRUE(form->isVisible());
      EXPECT_EQ(messages, std::vector<std::string>{c.message});
      // NieprawidlowePole got the control's number: the focus is on it.
      QWidget* focused = QApplication::focusWidget();
      // A composite control may pass the focus to a widget inside it, so an ancestor counts as
      // well.
      EXPECT_TRUE(focused == pole[c.reported - 1] || pole[c.reported - 1]->isAncestorOf(focused));
      EXPECT_EQ(storedCount(), 0);
      // The refused form is still open, and it has to close before the next case can press F2 in
      // the register.
      cancel(form);
    });
  }
}

TEST_F(Activities, EnterMovesOnAndTextBoxesTakeAtMostOneHundredCharacters) {
  openRegister();
  // 120 characters, of which the first 100 are 20 times Ź and 80 times a. Ź takes two bytes in
  // UTF-8, so a limit counted in bytes would cut elsewhere and fail the comparison.
  const QString long120 = QString(QStringLiteral("Ź")).repeated(20) + QString(QLatin1Char('a')).repeated(100);
  // The name starts empty and gets its value in the loop below, which changes this map along with
  // the form.
  Activity expected = sampleActivity("");
  press(Qt::Key_F2, [&](QDialog* form) {
    const std::vector<QWidget*> pole = controlsOf(form);
    ASSERT_EQ(QApplication::focusWidget(), pole[0]);
    QTest::keyClick(pole[0], Qt::Key_Return);  // Poruszanie: Enter goes to the next control
    EXPECT_EQ(QApplication::focusWidget(), pole[1]);
    // Enter has moved the focus on, and fillByKeys has to start from the first control.
    pole[0]->setFocus(Qt::BacktabFocusReason);
    fillByKeys(form, expected);
    // The six text boxes keep the first 100 characters of what is typed.
    for (const std::size_t n : {1u, 5u, 7u, 8u, 11u, 12u}) {
      retype(pole[n - 1], long120);
      expected[kFields[n - 1]] = Value(long120.left(100).toStdString());
    }
    save(form);
    EXPECT_FALSE(form->isVisible());
    // Closes a form whose save was unexpectedly refused, so that the test fails instead of waiting
    // on an open dialog.
    if (form->isVisible()) cancel(form);
  });
  EXPECT_EQ(stored(1), expected);
}

// An empty Date() is a date not given. The one client text goes into both WSP_ADM and POD_PRZ.
struct AcceptedCase {
  const char* name;
  Date from, to;
  const char* system;
  const char* client;
};

TEST_F(Activities, DatesMayStayEmptyOrComeInAnyOrderAndOptionalControlsMayBeEmpty) {
  // The second case ends on 15 January 2021 and starts on 30 June 2024, and is still accepted: the
  // form does not compare the two dates.
  const AcceptedCase cases[] = {
      {"both dates empty", Date(), Date(), "Płace", "Żuraw sp. z o.o."},
      {"end before start", Date::fromYmd(2024, 6, 30), Date::fromYmd(2021, 1, 15), "Płace", "Żuraw sp. z o.o."},
      {"only the end", Date(), Date::fromYmd(2020, 2, 29), "", ""},
      {"only the start", Date::fromYmd(1999, 12, 31), Date(), "", "Żuraw sp. z o.o."},
  };
  openRegister();
  long long record = 0;
  for (const AcceptedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Activity a = sampleActivity(c.name);
    a["PRZE_OD"] = Value(c.from);
    a["PRZE_DO"] = Value(c.to);
    a["SYSTEM"] = Value(c.system);
    a["WSP_ADM"] = Value(c.client);
    a["POD_PRZ"] = Value(c.client);
    press(Qt::Key_F2, [&](QDialog* form) {
      fillByKeys(form, a);
      save(form);
      EXPECT_FALSE(form->isVisible());
      if (form->isVisible()) cancel(form);
    });
    EXPECT_TRUE(messages.empty());
    // The register starts empty and each case saves one activity, so the first case is record 1
    // and the fourth record 4.
    EXPECT_EQ(stored(++record), a);
  }
}

struct ChangeCase {
  const char* name;
  std::size_t control;  // 0: untouched
  const char* typed;
  bool changed;
};

// Whether the form asks before discarding shows what it counts as a change: one question for a
// change, none otherwise.
TEST_F(Activities, AFormLeftAsFilledIsUnchangedAndAClientPickerAloneIsAChange) {
  // The stored texts end in blanks, a line break or a tab, so a form that compared them exactly
  // would take the retyped "Kadry" for a change.
  Activity a = sampleActivity("Kadry  ");
  a["CEL"] = Value("Rozliczanie wynagrodzeń \r\n");
  a["KAT_OSOB"] = Value("Pracownicy\t");
  a["WSP_ADM"] = Value("Żuraw sp. z o.o. ");
  a["PRZE_DO"] = Value(Date());
  const long long record = addActivity(a);
  // Controls 9 and 10 are each changed alone, so a form that left the client pickers out of its
  // comparison would fail here.
  const ChangeCase cases[] = {
      {"untouched", 0, "", false},
      {"name typed again without its trailing blanks", 1, "Kadry", false},
      {"persons typed again without the tab", 5, "Pracownicy", false},
      {"joint controller", 9, "Inny współadministrator", true},
      {"processor", 10, "Biuro Śląskie", true},
      {"start date", 3, "02022023", true},
      {"empty end date given", 4, "01012030", true},
      {"purpose", 2, "Inny cel", true},
      {"system name", 12, "Płace i kadry 2", true},
      {"a blank added to the name", 1, "Kadry ", false},
  };
  openRegister();
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    questions.clear();
    press(Qt::Key_F4, [&](QDialog* form) {
      if (c.control) retype(controlsOf(form)[c.control - 1], QString::fromUtf8(c.typed));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // answered "Tak": discard
      EXPECT_FALSE(form->isVisible());
      if (form->isVisible()) cancel(form);
    });
    EXPECT_EQ(questions.size(), c.changed ? 1u : 0u);
    // The answer discards the edit, so the record must equal the original in every case, trailing
    // blanks included; the next case relies on that.
    EXPECT_EQ(stored(record), a);
  }
}

struct DuplicateCase {
  const char* name;
  const char* existing;
  const char* typed;
  bool refused;
};

// The existing name is written through the data layer, past the form's own check, so a name may be
// stored twice here.
TEST_F(Activities, ANewActivityMayNotTakeAnExistingNameTrailingBlanksAside) {
  // Records pile up from case to case, so a name expected to be accepted must differ from all
  // earlier ones too. The last case expects its quotes to be taken as plain text: read as a
  // condition, they would match every record.
  const DuplicateCase cases[] = {
      {"same name", "Monitoring", "Monitoring", true},
      {"typed with trailing blanks", "Monitoring", "Monitoring   ", true},
      {"stored with trailing blanks", "Newsletter  ", "Newsletter", true},
      {"a quote in the name", "Dane O'Reilly", "Dane O'Reilly", true},
      {"leading blanks count", "Kadry", "  Kadry", false},
      {"another name", "Kadry", "Kadry i płace", false},
      {"query text in the name", "Kadry", "x' OR '1'='1", false},
  };
  openRegister();
  for (const DuplicateCase& c : cases) {
    SCOPED_TRACE(c.name);
    addActivity(sampleActivity(c.existing));
    // The record was added behind the register's back, so its browser is refreshed before the form
    // opens.
    reg.get("Przegladarka").send("RefreshAll");
    // Counted after the existing record is added, so an accepted name makes it exactly one more.
    const long long before = storedCount();
    messages.clear();
    press(Qt::Key_F2, [&](QDialog* form) {
      fillByKeys(form, sampleActivity(c.typed));
      save(form);
      EXPECT_EQ(form->isVisible(), c.refused);
      if (c.refused) {
        EXPECT_EQ(messages,
                  std::vector<std::string>{"Pozycja o takim kluczu już istnieje. Wprowadź inną wartość klucza."});
        EXPECT_EQ(shown(controlsOf(form)[0]), QString::fromUtf8(c.typed));  // kept for correcting
        cancel(form);
      }
    });
    EXPECT_EQ(storedCount(), c.refused ? before : before + 1);
    if (!c.refused) {
      EXPECT_TRUE(messages.empty());
    }
  }
}

// The first edit keeps its name, so the check must not count the edited record as its own
// duplicate.
TEST_F(Activities, AnEditKeepingItsNameIsSavedAndOneTakingAnothersIsRefused) {
  addActivity(sampleActivity("Monitoring"));
  const long long newsletter = addActivity(sampleActivity("Newsletter  "));
  openRegister();
  // Rows count from 0, so this is the second activity, Newsletter.
  highlight(1);
  press(Qt::Key_F4, [&](QDialog* form) {
    retype(controlsOf(form)[1], QStringLiteral("Wysyłka ofert"));
    save(form);
    EXPECT_FALSE(form->isVisible());
  });
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(stored(newsletter).at("CEL"), Value("Wysyłka ofert"));
  highlight(1);
  press(Qt::Key_F4, [&](QDialog* form) {
    // The trailing blank does not make the name a new one: it still clashes with Monitoring.
    retype(controlsOf(form)[0], QStringLiteral("Monitoring "));
    retype(controlsOf(form)[1], QStringLiteral("Inny cel"));
    save(form);
    EXPECT_TRUE(form->isVisible());
    cancel(form);
  });
  EXPECT_EQ(messages, std::vector<std::string>{"Pozycja o takim kluczu już istnieje. Wprowadź inną wartość klucza."});
  EXPECT_EQ(stored(newsletter).at("NAZWA"), Value("Newsletter  "));
  // The purpose from the first edit is still there, so the refused save wrote none of its fields,
  // not even the valid one.
  EXPECT_EQ(stored(newsletter).at("CEL"), Value("Wysyłka ofert"));
}

}  // namespace
}  // namespace rodo::test
