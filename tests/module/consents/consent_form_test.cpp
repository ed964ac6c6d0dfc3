// The consent form in the real host, opened from the consents register: the
// "Wycofana" box and the three withdrawal controls, the five checks, the
// change test, the locked save, and adding, renaming a source or kind from
// inside its pickers.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include "consent_fixture.h"
#include "lock_holder.h"
#include "rodo/runtime/functions.h"

namespace rodo::test {
namespace {

// Pole of the consent form, counted from 0 here.
enum : std::size_t { kDate, kSurname, kFirstName, kSource, kKind, kBox, kDateW, kSourceW, kReasonW };

// Seeds two sources and two kinds but no consent, so the first consent a test stores is record 1
// of RZP, and an entry added later to either dictionary is its third record. The tests rely on
// these numbers when they read the tables back.
class ConsentForm : public Consents {
 protected:
  void SetUp() override {
    Consents::SetUp();
    // A fixed today makes the dates the form fills in predictable: ticking the box must show
    // 03.06.2024, whatever the day of the run.
    setToday(Date::fromYmd(2024, 6, 3));
    addSource("Telefon");
    addSource("Poczta");
    addKind("Marketing", "Zgoda na marketing");
    addKind("Newsletter", "Zgoda na newsletter");
  }
  // Answers null when the control at that place is not a check box, which the first test asserts
  // against before it uses the box.
  static QCheckBox* box(const std::vector<QWidget*>& pole) { return qobject_cast<QCheckBox*>(pole[kBox]); }
  // The user changes the box with the mouse.
  static void toggle(const std::vector<QWidget*>& pole) { QTest::mouseClick(box(pole), Qt::LeftButton); }
  void fill(const std::vector<QWidget*>& pole, const char* surname, const char* firstName, const char* source,
            const char* kind) {
    retype(pole[kSurname], QString::fromUtf8(surname));
    retype(pole[kFirstName], QString::fromUtf8(firstName));
    // An empty source or kind leaves its picker untouched, which is how a test keeps that choice
    // missing. The two names are retyped even when empty, so their controls are cleared.
    if (*source) choose(pole[kSource], QString::fromUtf8(source));
    if (*kind) choose(pole[kKind], QString::fromUtf8(kind));
  }
  // Controls 7 to 9 as the standing state has them: disabled and empty.
  static void expectStanding(const std::vector<QWidget*>& pole) {
    EXPECT_FALSE(box(pole)->isChecked());
    for (std::size_t i : {kDateW, kSourceW, kReasonW}) {
      EXPECT_FALSE(pole[i]->isEnabled()) << "control " << i + 1;
      EXPECT_EQ(shown(pole[i]), QString()) << "control " << i + 1;
    }
  }
  int rowOf(const QString& surname) const {
    // Compares the register's second column with trailing and leading blanks removed, so a surname
    // stored as "Nowak   " is found as "Nowak". The given surname is not trimmed and must come
    // without blanks.
    for (int row = 0; row < view->model()->rowCount(); ++row)
      if (view->model()->data(view->model()->index(row, 1)).toString().trimmed() == surname) return row;
    return -1;
  }
  // Renames an entry from inside the picker of control `opener`: highlight,
  // F4, the new name, save, close the list.
  void renameIn(QWidget* opener, const QString& from, const QString& to) {
    // Two handlers are nested here: the outer one runs in the list, the inner one in the entry
    // form that F4 opens over it. Both may capture by reference, because openList and listForm
    // return only when their dialog is done. The list is not closed here by a choice, so openList
    // rejects it and the picker keeps its own entry.
    openList(opener, [&](QDialog* list, QTableView* listView) {
      ASSERT_TRUE(highlightName(listView, from)) << from.toStdString();
      listForm(list, Qt::Key_F4, [&](QDialog* entryForm) {
        retype(controlsOf(entryForm)[0], to);
        save(entryForm);
        EXPECT_FALSE(entryForm->isVisible());
      });
    });
  }
  // The background a control's line is painted with while usable: the mark
  // of a required control.
  static std::string background(QWidget* control) {
    // A picker is not a line edit itself, so its inner line is used. The colour is read from the
    // active group, so it does not depend on which window is active at the moment.
    auto* line = qobject_cast<QLineEdit*>(control);
    if (!line) line = control->findChild<QLineEdit*>();
    return line->palette().color(QPalette::Active, QPalette::Base).name().toStdString();
  }
  void edit(const QString& surname, std::function<void(QDialog*, const std::vector<QWidget*>&)> inForm) {
    // The row is looked up anew for each edit, since an earlier save may have changed the
    // register's order. A surname that is not listed ends the helper before any key is pressed, so
    // `inForm` does not run.
    const int row = rowOf(surname);
    ASSERT_GE(row, 0) << surname.toStdString();
    highlight(row);
    press(Qt::Key_F4, [&](QDialog* form) {
      EXPECT_EQ(form->windowTitle(), QStringLiteral("Edycja zgody przetwarzania danych osobowych"));
      inForm(form, controlsOf(form));
    });
  }
};

// Walks the box through tick, untick and tick in one new form. The source and reason are filled
// between the first two clicks, so the last tick can show that the untick really emptied them and
// did not just hide them.
TEST_F(ConsentForm, TickingWithdrawsWithTodaysDateAndUntickingEmptiesTheWithdrawal) {
  openRegister();
  press(Qt::Key_F2, [&](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Nowa zgoda przetwarzania danych osobowych"));
    const std::vector<QWidget*> pole = controlsOf(form);
    ASSERT_EQ(pole.size(), 9u);
    ASSERT_NE(box(pole), nullptr);
    EXPECT_EQ(box(pole)->text(), QStringLiteral("Wycofana"));
    expectStanding(pole);

    toggle(pole);
    EXPECT_TRUE(box(pole)->isChecked());
    EXPECT_EQ(shown(pole[kDateW]), QStringLiteral("03.06.2024"));
    for (std::size_t i : {kDateW, kSourceW, kReasonW}) EXPECT_TRUE(pole[i]->isEnabled()) << "control " << i + 1;
    choose(pole[kSourceW], QStringLiteral("Poczta"));
    retype(pole[kReasonW], QStringLiteral("Rezygnacja"));

    toggle(pole);
    expectStanding(pole);

    // Ticking again brings today's date back; the source and reason were
    // thrown away by the untick.
    toggle(pole);
    EXPECT_EQ(shown(pole[kDateW]), QStringLiteral("03.06.2024"));
    EXPECT_EQ(shown(pole[kSourceW]), QString());
    EXPECT_EQ(shown(pole[kReasonW]), QString());
  });
  // The handler never saves; press rejects the form it left open, so the table must still be
  // empty.
  EXPECT_EQ(storedCount("RZP"), 0);
}

// One attempt to save a new consent. `reported` is the index of the control that must get the
// focus, and it is read only when `message` is not empty; the saved cases carry 0 there as a
// filler.
struct CheckCase {
  const char* name;
  const char* surname;
  const char* firstName;
  const char* source;
  const char* kind;
  bool withdrawn;
  const char* withdrawalSource;
  const char* message;  // empty: the consent is saved
  std::size_t reported;
};

// The cases with two gaps fix the order of the checks: without surname and first name the surname
// is reported, and without kind and withdrawal source the kind is. Blanks count as an empty
// surname. The last two cases pass, and the final one shows that a withdrawal needs a source but
// no reason.
TEST_F(ConsentForm, TheFiveChecksReportTheFirstMissingFieldAndOnlyTheTickedBoxNeedsAWithdrawalSource) {
  const CheckCase cases[] = {
      {"no surname", "", "Jan", "Telefon", "Marketing", false, "", "Pole nazwiska nie zostało wypełnione", kSurname},
      {"surname of blanks", "   ", "Jan", "Telefon", "Marketing", false, "", "Pole nazwiska nie zostało wypełnione",
       kSurname},
      {"no surname, no first name", "", "", "Telefon", "Marketing", false, "", "Pole nazwiska nie zostało wypełnione",
       kSurname},
      {"no first name", "Kowalski", "", "Telefon", "Marketing", false, "", "Pole imienia nie zostało wypełnione",
       kFirstName},
      {"no source", "Kowalski", "Jan", "", "Marketing", false, "", "Pole źródła nie zostało wypełnione", kSource},
      {"no kind", "Kowalski", "Jan", "Telefon", "", false, "", "Pole zgody nie zostało wypełnione", kKind},
      {"no kind and no withdrawal source", "Kowalski", "Jan", "Telefon", "", true, "",
       "Pole zgody nie zostało wypełnione", kKind},
      {"withdrawn without its source", "Kowalski", "Jan", "Telefon", "Marketing", true, "",
       "Pole źródła wycofania nie zostało wypełnione", kSourceW},
      {"standing", "Kowalski", "Jan", "Telefon", "Marketing", false, "", "", 0},
      {"withdrawn with its source, no reason", "Nowak", "Anna", "Poczta", "Newsletter", true, "Telefon", "", 0},
  };
  openRegister();
  // Serves both as the expected number of consents and as the record number of the newest one. It
  // stays 0 through the refused cases, then becomes 1 for "standing" and 2 for the withdrawn
  // consent.
  long long saved = 0;
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so the comparison with a one-element list also proves that a single
    // message was shown.
    messages.clear();
    press(Qt::Key_F2, [&](QDialog* form) {
      const std::vector<QWidget*> pole = controlsOf(form);
      fill(pole, c.surname, c.firstName, c.source, c.kind);
      if (c.withdrawn) toggle(pole);
      if (*c.withdrawalSource) choose(pole[kSourceW], QString::fromUtf8(c.withdrawalSource));
      save(form);
      if (*c.message) {
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        QWidget* focused = form->focusWidget();
        // In a picker the focus may sit on a child, such as its line, so an ancestor of the
        // focused widget is accepted as well as the control itself.
        EXPECT_TRUE(focused == pole[c.reported] || pole[c.reported]->isAncestorOf(focused));
      } else {
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(messages.empty());
      }
    });
    if (*c.message) {
      // Read after press has rejected the refused form, so it also shows that closing the form
      // stores nothing.
      EXPECT_EQ(storedCount("RZP"), saved);
      continue;
    }
    ++saved;
    EXPECT_EQ(storedCount("RZP"), saved);
    EXPECT_EQ(stored("RZP", saved, "NAZWISKO"), Value(c.surname));
    EXPECT_EQ(stored("RZP", saved, "IMIE"), Value(c.firstName));
    EXPECT_EQ(stored("RZP", saved, "ZRODLO"), Value(c.source));
    EXPECT_EQ(stored("RZP", saved, "ZGODA"), Value(c.kind));
    // No case types the consent date, so this checks the value the new form proposes by itself.
    EXPECT_EQ(stored("RZP", saved, "DATA"), Value(today()));
    // The withdrawal date is not typed either: a ticked box stores the date the tick filled in,
    // and a standing consent stores the empty date.
    EXPECT_EQ(stored("RZP", saved, "DATA_W"), Value(c.withdrawn ? today() : Date()));
    EXPECT_EQ(stored("RZP", saved, "ZRODLO_W"), Value(c.withdrawalSource));
    EXPECT_EQ(stored("RZP", saved, "POWOD_W"), Value(""));
  }
}

TEST_F(ConsentForm, AWithdrawalIsSavedWithTheDateShownAndTheReasonAsTyped) {
  openRegister();
  press(Qt::Key_F2, [&](QDialog* form) {
    const std::vector<QWidget*> pole = controlsOf(form);
    fill(pole, "Wiśniewska", "Ewa", "Telefon", "Newsletter");
    toggle(pole);
    // Only digits are typed, the dots coming from the control: 28052024 is stored as 28 May 2024.
    // The date differs from today's on purpose, so a save that ignored the typed value would be
    // noticed.
    retype(pole[kDateW], QStringLiteral("28052024"));
    choose(pole[kSourceW], QStringLiteral("Poczta"));
    retype(pole[kReasonW], QStringLiteral("Nie chce otrzymywać\nwiadomości"));
    save(form);
    EXPECT_FALSE(form->isVisible());
  });
  EXPECT_EQ(stored("RZP", 1, "DATA_W"), Value(Date::fromYmd(2024, 5, 28)));
  EXPECT_EQ(stored("RZP", 1, "ZRODLO_W"), Value("Poczta"));
  EXPECT_EQ(stored("RZP", 1, "POWOD_W"), Value("Nie chce otrzymywać\nwiadomości"));
}

// 31 February is refused where it is typed and on "Zapisz", naming the
// field; it never becomes today's date in the register.
TEST_F(ConsentForm, AnImpossibleConsentDateIsRefusedAndNothingIsSaved) {
  constexpr const char* kRefused = "W polu „Data zgody” wpisano datę, której nie ma w kalendarzu: „31.02.2024”.";
  openRegister();
  press(Qt::Key_F2, [&](QDialog* form) {
    const std::vector<QWidget*> pole = controlsOf(form);
    fill(pole, "Kowalski", "Jan", "Telefon", "Marketing");
    // The form is the active window again once the pickers' lists are
    // closed, as a window manager makes it.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    retype(pole[kDate], QStringLiteral("31022024"));
    // Leaving the control with Tab is the first of the two moments the date is checked. Events are
    // processed before the checks, so that work queued by the focus change is finished.
    QTest::keyClick(pole[kDate], Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(messages, std::vector<std::string>{kRefused});
    EXPECT_TRUE(pole[kDate]->hasFocus());
    EXPECT_EQ(shown(pole[kDate]), QStringLiteral("31.02.2024"));
    shot(form, "zgody-formularz-data-niemozliwa");

    // Cleared so that the message on saving is counted apart from the one on Tab. The same text is
    // expected again, with the date still shown as typed and the focus on it.
    messages.clear();
    save(form);
    QApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(messages, std::vector<std::string>{kRefused});
    EXPECT_EQ(form->focusWidget(), pole[kDate]);
    EXPECT_EQ(shown(pole[kDate]), QStringLiteral("31.02.2024"));
    // Counted while the form is still open, before the correct date is entered; afterwards the
    // count must be 1.
    EXPECT_EQ(storedCount("RZP"), 0);

    messages.clear();
    // 2024 is a leap year, so 29 February is the last day of that month that must be accepted, and
    // the same form can be saved once the date is corrected.
    retype(pole[kDate], QStringLiteral("29022024"));
    save(form);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(messages.empty());
  });
  EXPECT_EQ(storedCount("RZP"), 1);
  EXPECT_EQ(stored("RZP", 1, "DATA"), Value(Date::fromYmd(2024, 2, 29)));
}

TEST_F(ConsentForm, AWithdrawnConsentOpensTickedWithItsStoredWithdrawalAndUntickingRemovesIt) {
  addConsent({"Nowak", "Anna", "Telefon", "Marketing", Date::fromYmd(2024, 2, 10), "Poczta", "Rezygnacja z usług"});
  openRegister();
  // Set before the form opens, because the question comes up inside the handler, on Esc. The
  // answer "no" to discarding must leave the form open with its changes.
  answer(false);  // keep the changes when asked
  edit(QStringLiteral("Nowak"), [&](QDialog* form, const std::vector<QWidget*>& pole) {
    EXPECT_TRUE(box(pole)->isChecked());
    EXPECT_EQ(shown(pole[kDateW]), QStringLiteral("10.02.2024"));
    EXPECT_EQ(shown(pole[kSourceW]), QStringLiteral("Poczta"));
    EXPECT_EQ(shown(pole[kReasonW]), QStringLiteral("Rezygnacja z usług"));
    shot(form, "zgody-formularz-wycofana");
    toggle(pole);
    expectStanding(pole);
    // Unticking alone must count as a change. If it did not, Esc would close the form without a
    // question and the save below would have no form to act on.
    QTest::keyClick(form, Qt::Key_Escape);  // SaZmiany: the withdrawal is gone
    EXPECT_EQ(questions, std::vector<std::string>{kDiscard});
    ASSERT_TRUE(form->isVisible());
    save(form);
    EXPECT_FALSE(form->isVisible());
  });
  // All three withdrawal fields must be emptied together, while the surname and kind checked after
  // them show that the rest of the record was kept.
  EXPECT_EQ(stored("RZP", 1, "DATA_W"), Value(Date()));
  EXPECT_EQ(stored("RZP", 1, "ZRODLO_W"), Value(""));
  EXPECT_EQ(stored("RZP", 1, "POWOD_W"), Value(""));
  EXPECT_EQ(stored("RZP", 1, "NAZWISKO"), Value("Nowak"));
  EXPECT_EQ(stored("RZP", 1, "ZGODA"), Value("Marketing"));
}

// A withdrawn consent opens with its withdrawal usable: the date, the
// source and the reason are corrected in place, the rest kept as stored.
TEST_F(ConsentForm, AWithdrawnConsentsDateSourceAndReasonAreCorrectedInPlace) {
  struct Case {
    const char* name;
    const char* date;  // typed digits; empty: left as it is
    const char* source;
    const char* reason;
    Date storedDate;
  };
  // Both cases edit the same record in turn, so their order matters. The first leaves 10.02.2024
  // and Poczta as stored and changes only the reason; the second then sets 12.02.2024 and Telefon.
  // In the opposite order the first case would find the other date and source.
  const Case cases[] = {
      {"the reason only", "", "", "Rezygnacja z newslettera", Date::fromYmd(2024, 2, 10)},
      {"date, source and reason", "12022024", "Telefon", "Telefonicznie", Date::fromYmd(2024, 2, 12)},
  };
  addConsent({"Nowak", "Anna", "Telefon", "Marketing", Date::fromYmd(2024, 2, 10), "Poczta", "Rezygnacja"});
  openRegister();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit(QStringLiteral("Nowak"), [&](QDialog* form, const std::vector<QWidget*>& pole) {
      EXPECT_TRUE(box(pole)->isChecked());
      for (std::size_t i : {kDateW, kSourceW, kReasonW}) EXPECT_TRUE(pole[i]->isEnabled()) << "control " << i + 1;
      if (*c.date) retype(pole[kDateW], QString::fromUtf8(c.date));
      if (*c.source) choose(pole[kSourceW], QString::fromUtf8(c.source));
      retype(pole[kReasonW], QString::fromUtf8(c.reason));
      save(form);
      EXPECT_FALSE(form->isVisible());
    });
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(stored("RZP", 1, "DATA_W"), Value(c.storedDate));
    // An empty source in the case means the picker was not touched, so the source stored at the
    // start of the test must still be there.
    EXPECT_EQ(stored("RZP", 1, "ZRODLO_W"), Value(*c.source ? c.source : "Poczta"));
    EXPECT_EQ(stored("RZP", 1, "POWOD_W"), Value(c.reason));
    // The consent's own source must stay Telefon even when the withdrawal source is changed.
    EXPECT_EQ(stored("RZP", 1, "ZRODLO"), Value("Telefon"));
  }
}

// The withdrawal source, required while the box is ticked, carries the same
// mark as the other required controls then, and only then.
TEST_F(ConsentForm, TheWithdrawalSourceIsMarkedRequiredExactlyWhileTheBoxIsTicked) {
  addConsent({"Nowak", "Anna", "Telefon", "Marketing", Date::fromYmd(2024, 2, 10), "Poczta", "Rezygnacja"});
  openRegister();
  press(Qt::Key_F2, [&](QDialog* form) {
    const std::vector<QWidget*> pole = controlsOf(form);
    // The colours are sampled from the form itself: the source gives the required mark and the
    // consent date the plain look. No colour value is written down, so a new theme does not break
    // the test, but the two must differ or the comparisons below would prove nothing.
    const std::string required = background(pole[kSource]), plain = background(pole[kDate]);
    ASSERT_NE(required, plain);
    toggle(pole);
    EXPECT_EQ(background(pole[kSourceW]), required);
    EXPECT_EQ(pole[kSourceW]->findChild<QLineEdit*>()->toolTip().toStdString(),
              pole[kSource]->findChild<QLineEdit*>()->toolTip().toStdString());
    toggle(pole);
    EXPECT_EQ(background(pole[kSourceW]), plain);
    // The second tick shows that the mark comes back and is not set just the first time.
    toggle(pole);
    EXPECT_EQ(background(pole[kSourceW]), required);
  });
  edit(QStringLiteral("Nowak"), [&](QDialog* form, const std::vector<QWidget*>& pole) {
    // Here the consent opens already ticked, so the mark must be there without a click on the box.
    EXPECT_EQ(background(pole[kSourceW]), background(pole[kSource]));
    shot(form, "zgody-formularz-wycofana-wymagane");
    toggle(pole);
    EXPECT_EQ(background(pole[kSourceW]), background(pole[kDate]));
  });
}

// A rename started from the form's pickers: the consent's source and kind
// take the new name as the rename gives it to the stored consent, from
// whichever picker it was started; a withdrawal source the consent has
// stored keeps its name, as the rename keeps it in every consent. The form
// counts as unchanged by that, and a save keeps what it shows. When another
// process keeps the consent locked, the rename stops before it and says so;
// the consent keeps the old name, and the form shows it as stored.
TEST_F(ConsentForm, ARenameInsideAPickerIsShownAsTheConsentTakesItAndIsNoChangeOfTheForm) {
  // `opener` is the control whose picker the rename starts from, which need not be the control
  // that shows the renamed entry: the second case renames a source from the withdrawal source's
  // picker.
  struct Case {
    const char* name;
    std::size_t opener;
    bool kind;           // renames the kind, else the source
    bool lockedByOther;  // another process holds the consent's lock meanwhile
  };
  const Case cases[] = {
      {"source, from its picker", kSource, false, false},
      {"source, from the withdrawal source's picker", kSourceW, false, false},
      {"kind", kKind, true, false},
      {"source, the consent locked by another process", kSource, false, true},
  };
  // One pass over one consent. `c` points into the `cases` array, which stays in place for the
  // whole test.
  struct Run {
    const Case* c;
    bool saving;  // Esc otherwise
    std::string surname, source, kind;
  };
  std::vector<Run> runs;
  // Four cases, each ended once with Esc and once with a save, make eight runs. Each run gets its
  // own consent, source and kind, such as "Nowak1", "Telefon 1" and "Marketing 1", so a rename in
  // one run cannot touch the consent of another. They are all added before the register opens.
  for (const Case& c : cases)
    for (bool saving : {false, true}) {
      const std::string tag = std::to_string(runs.size() + 1);
      Run r{&c, saving, "Nowak" + tag, "Telefon " + tag, "Marketing " + tag};
      addSource(r.source);
      addKind(r.kind, "Zgoda " + tag);
      addConsent({r.surname, "Anna", r.source, r.kind, Date::fromYmd(2024, 2, 10), r.source, "Rezygnacja"});
      runs.push_back(r);
    }
  openRegister();
  for (std::size_t n = 0; n < runs.size(); ++n) {
    const Run& r = runs[n];
    SCOPED_TRACE(std::string(r.c->name) + (r.saving ? ", saved" : ", Esc"));
    const std::string from = r.c->kind ? r.kind : r.source, to = from + " (nowa)";
    const bool follows = !r.c->lockedByOther;
    // The expected names after the rename. In run 1 the source becomes "Telefon 1 (nowa)" and the
    // kind stays "Marketing 1"; in a kind run it is the other way round. With the consent locked,
    // the source keeps its old name. The condition takes in the whole `||` before the `?`.
    const std::string source = r.c->kind || !follows ? r.source : to, kind = r.c->kind ? to : r.kind;
    // Consents were added in the order of `runs`, so run n, counted from 0, is record n + 1.
    const long long record = static_cast<long long>(n + 1);
    questions.clear();
    messages.clear();
    LockHolder lock;
    if (r.c->lockedByOther) {
      // The lock is taken before the form opens, so it is already held when the rename reaches the
      // consent.
      ASSERT_TRUE(lock.hold(databaseArguments(), "RZP", record)) << lock.error;
    }
    edit(QString::fromStdString(r.surname), [&](QDialog* form, const std::vector<QWidget*>& pole) {
      renameIn(pole[r.c->opener], QString::fromStdString(from), QString::fromStdString(to));
      if (r.c->lockedByOther) {
        EXPECT_EQ(messages.size(), 2u);  // the lock given up, the count left
        // The two expected messages are dropped so that the check after the form sees only later
        // ones. The lock is released here because the saving run must be able to lock the same
        // record for its own save.
        messages.clear();
        lock.release();
      }
      EXPECT_EQ(shown(pole[kSource]).toStdString(), source);
      EXPECT_EQ(shown(pole[kKind]).toStdString(), kind);
      // The withdrawal source was stored with the same name as the source, yet it must show the
      // old name in every run, also when the rename started from its own picker.
      EXPECT_EQ(shown(pole[kSourceW]).toStdString(), r.source);
      if (r.saving) {
        // The first name is a real change, which makes the save write the record. If the form held
        // an outdated source or kind, that save would put the old name back over the renamed one.
        retype(pole[kFirstName], QStringLiteral("Anna Maria"));
        save(form);
      } else {
        QTest::keyClick(form, Qt::Key_Escape);
      }
      EXPECT_FALSE(form->isVisible());
    });
    // With Esc no question may have come up: the new name that the rename brought into the form
    // must not count as the user's change.
    EXPECT_TRUE(questions.empty()) << questions.front();
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(stored("RZP", record, "ZRODLO"), Value(source));
    EXPECT_EQ(stored("RZP", record, "ZGODA"), Value(kind));
    EXPECT_EQ(stored("RZP", record, "ZRODLO_W"), Value(r.source));
    EXPECT_EQ(stored("RZP", record, "IMIE"), Value(r.saving ? "Anna Maria" : "Anna"));
  }
}

// In a consent being entered nothing is stored yet: every choice of the
// renamed entry, the withdrawal source's too, follows it.
TEST_F(ConsentForm, InANewConsentEveryChoiceOfARenamedEntryFollowsIt) {
  openRegister();
  press(Qt::Key_F2, [&](QDialog* form) {
    const std::vector<QWidget*> pole = controlsOf(form);
    fill(pole, "Zielińska", "Maria", "Telefon", "Marketing");
    toggle(pole);
    // The source and the withdrawal source get the same entry, so a single rename has to reach
    // both controls, although it starts from just one of them.
    choose(pole[kSourceW], QStringLiteral("Telefon"));
    renameIn(pole[kSourceW], QStringLiteral("Telefon"), QStringLiteral("Infolinia"));
    renameIn(pole[kKind], QStringLiteral("Marketing"), QStringLiteral("Reklama"));
    EXPECT_EQ(shown(pole[kSource]).toStdString(), "Infolinia");
    EXPECT_EQ(shown(pole[kSourceW]).toStdString(), "Infolinia");
    EXPECT_EQ(shown(pole[kKind]).toStdString(), "Reklama");
    save(form);
    EXPECT_FALSE(form->isVisible());
  });
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(stored("RZP", 1, "ZRODLO"), Value("Infolinia"));
  EXPECT_EQ(stored("RZP", 1, "ZRODLO_W"), Value("Infolinia"));
  EXPECT_EQ(stored("RZP", 1, "ZGODA"), Value("Reklama"));
}

// Blanks and a line break at the end of stored text may be lost in the controls, and that
// difference must not count as a change. The blanks sit in the surname, the first name and the
// source, the line break in the reason, so each of these controls is covered.
TEST_F(ConsentForm, AFormLeftAsFilledHasNoChangesAlsoWhenTheStoredTextEndsInBlanks) {
  addConsent({"Nowak   ", "Anna ", "Telefon", "Marketing"});
  addConsent({"Kowalski", "Jan", "Poczta  ", "Newsletter", Date::fromYmd(2024, 2, 10), "Telefon", "Rezygnacja\n"});
  openRegister();
  for (const char* surname : {"Nowak", "Kowalski"}) {
    SCOPED_TRACE(surname);
    edit(QString::fromUtf8(surname), [&](QDialog* form, const std::vector<QWidget*>&) {
      QTest::keyClick(form, Qt::Key_Escape);
      EXPECT_FALSE(form->isVisible());
    });
  }
  // The list is not cleared between the two consents, so this one check covers both.
  EXPECT_TRUE(questions.empty());
}

TEST_F(ConsentForm, ARefusedConsentLockKeepsTheStoredConsent) {
  addConsent({"Nowak", "Anna", "Telefon", "Marketing"});
  // The other user's session holds the lock and must live until the save has been tried, so it is
  // kept in a variable of the test and not in a temporary.
  auto other = otherUser();
  ASSERT_TRUE(other->tryLock("RZP", 1));
  openRegister();
  edit(QStringLiteral("Nowak"), [&](QDialog* form, const std::vector<QWidget*>& pole) {
    retype(pole[kSurname], QStringLiteral("Nowak-Kowalska"));
    save(form);
    // The form must stay open with the typed surname after the refusal, so that the user can try
    // again; press closes it once the handler ends.
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(messages, std::vector<std::string>{kLockedByOther});
  });
  EXPECT_EQ(stored("RZP", 1, "NAZWISKO"), Value("Nowak"));
}

TEST_F(ConsentForm, AMissingSourceAndKindAreAddedFromInsideThePickersAndChosenWithEnter) {
  openRegister();
  press(Qt::Key_F2, [&](QDialog* form) {
    const std::vector<QWidget*> pole = controlsOf(form);
    // Empty source and kind leave both pickers unused, so the entries chosen below can come only
    // from the lists.
    fill(pole, "Zieliński", "Piotr", "", "");
    openList(pole[kSource], [&](QDialog* list, QTableView* listView) {
      listForm(list, Qt::Key_F2, [&](QDialog* sourceForm) {
        EXPECT_EQ(sourceForm->windowTitle(), QStringLiteral("Nowe źródło"));
        retype(controlsOf(sourceForm)[0], QStringLiteral("Sklep internetowy"));
        save(sourceForm);
      });
      // No name is highlighted first: Enter alone must choose the entry just added, so the list
      // has to put its highlight there when the entry form closes.
      QTest::keyClick(listView, Qt::Key_Return);
    });
    openList(pole[kKind], [&](QDialog* list, QTableView* listView) {
      listForm(list, Qt::Key_F2, [&](QDialog* kindForm) {
        EXPECT_EQ(kindForm->windowTitle(), QStringLiteral("Nowa zgoda"));
        shot(kindForm, "zgody-edycja-zgody");
        const std::vector<QWidget*> kindPole = controlsOf(kindForm);
        retype(kindPole[0], QStringLiteral("Profilowanie"));
        retype(kindPole[1], QStringLiteral("Wyrażam zgodę na profilowanie\nw celach marketingowych."));
        save(kindForm);
      });
      shot(list, "zgody-lista-wyboru");
      QTest::keyClick(listView, Qt::Key_Return);
    });
    EXPECT_EQ(shown(pole[kSource]), QStringLiteral("Sklep internetowy"));
    EXPECT_EQ(shown(pole[kKind]), QStringLiteral("Profilowanie"));
    shot(form, "zgody-formularz");
    save(form);
    EXPECT_FALSE(form->isVisible());
  });
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(stored("RZP", 1, "ZRODLO"), Value("Sklep internetowy"));
  EXPECT_EQ(stored("RZP", 1, "ZGODA"), Value("Profilowanie"));
  // The new source comes after the two that SetUp added, and no duplicate of it appears. The new
  // kind is likewise record 3, where its wording is read with the line break kept.
  EXPECT_EQ(storedColumn("ZRODLO", "ZRODLO"), (std::vector<std::string>{"Telefon", "Poczta", "Sklep internetowy"}));
  EXPECT_EQ(stored("ZGODA", 3, "TRESC"), Value("Wyrażam zgodę na profilowanie\nw celach marketingowych."));
}

}  // namespace
}  // namespace rodo::test
