// The edit-form frame's protocol, run through the test register as a person
// would: keys on the register window, typing in the form, its buttons.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

#include "records.h"
#include "rodo/runtime/functions.h"
#include "rodo/runtime/host.h"
#include "rodo/ui/ui.h"
#include "test_classes.h"
#include "ui_fixture.h"

namespace rodo::test {
namespace {

using Calls = std::vector<std::string>;

// Fixture that drives the test register and the form it opens. A test calls openRegister() first,
// since press(), highlight() and highlighted() all use the window and view it finds. press() then
// opens a form by key and hands it to a handler, which finds the controls through name() and
// text(). Results are read afterwards from the database, from messages and questions, and from the
// hook log.
class EditForm : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The log lives outside the fixture, so calls recorded by an earlier test would otherwise
    // still be in it.
    hookLog().clear();
  }
  // Opens the test register, optionally with another form class.
  void openRegister(ClassPtr form = nullptr) {
    reg_ = Value(testRegisterClass()).send("new", ui::wrapArea(&mainWindow()));
    // The form class is replaced before any key can open a form; with null the register keeps the
    // class it came with.
    if (form) reg_.set("oOknoEdycji", Value(form));
    window_ = ui::windowOf(reg_);
    view_ = window_->findChild<QTableView*>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    // Cleared a second time so that whatever opening the register records stays out of the call
    // lists the tests compare.
    hookLog().clear();
  }
  // Presses a key on the register window; `inForm` runs in the form that
  // opens, which must be closed by it.
  void press(Qt::Key key, std::function<void(QDialog*)> inForm) {
    // The handler is queued before the key goes out, because the form opens and is dealt with
    // while keyClick() is still running. Code after press() counts on the handler having finished.
    modal.next([inForm](QWidget* w) { inForm(qobject_cast<QDialog*>(w)); });
    // Keys reach the window's shortcuts once it is active again; they come
    // to the focused control, the browser.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_));
    QWidget* target = QApplication::focusWidget();
    // With no focused widget, or one in another window, the key goes to the register window
    // itself, so it cannot land in a window left over from elsewhere.
    if (!target || target->window() != window_) target = window_;
    QTest::keyClick(target, key);
  }
  // Takes a zero-based view row, while records are numbered from 1: in a table filled in order,
  // highlight(1) selects record 2.
  void highlight(int row) { view_->setCurrentIndex(view_->model()->index(row, 0)); }
  // Turns the view's current row into a record number by asking the register's own work area, so
  // tests can compare it with the numbers used by fieldOf() and the hook log.
  long long highlighted() const {
    return ui::database().area(static_cast<int>(reg_.get("WorkSpace").asInt()))->recnoAt(view_->currentIndex().row());
  }
  // Takes the first line edit found in the dialog, or null if there is none; the tests rely on
  // that being the key field.
  static QLineEdit* name(QDialog* d) { return d->findChild<QLineEdit*>(); }
  static QPlainTextEdit* text(QDialog* d) { return d->findChild<QPlainTextEdit*>(); }
  // Selects the old contents first, so the typed text replaces them instead of being added to what
  // the form was filled with.
  static void fill(QDialog* d, const QString& n, const QString& t) {
    name(d)->selectAll();
    ModalDriver::type(name(d), n);
    text(d)->selectAll();
    ModalDriver::type(text(d), t);
  }
  static void save(QDialog* d) { ModalDriver::click(d, QStringLiteral("Zapisz")); }

  // Nil until openRegister() has run, which the test with two form classes uses to tell whether
  // there is a window to close.
  Value reg_;
  // Neither pointer is owned here; each openRegister() call overwrites both.
  QWidget* window_ = nullptr;
  QTableView* view_ = nullptr;
};

TEST_F(EditForm, NewEntryRunsTheHooksInOrderAndAppendsOneRecord) {
  openRegister();
  // Visibility is noted inside the handler, right after the save, because the dialog may no longer
  // exist once press() returns.
  bool open = false;
  press(Qt::Key_F2, [&](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Nowa zgoda"));
    fill(d, QStringLiteral("Marketing"), QStringLiteral("Zgoda na marketing"));
    save(d);
    open = d->isVisible();
  });
  EXPECT_FALSE(open);
  const HookLog& log = hookLog();
  EXPECT_EQ(log.calls, (Calls{"TworzPola", "WypelnijPola", "PolaWypelnione", "IstniejeKluczSQL", "ZapiszZmiany"}));
  EXPECT_EQ(log.fillWidth, 565);  // sized to Rozmiar before the fill
  EXPECT_EQ(log.fillHeight, 215);
  EXPECT_EQ(log.fillArea, reg_.get("WorkSpace").asInt());
  // A new entry has no record to fill from, hence 0; the record first gets its number when it is
  // appended.
  EXPECT_EQ(log.fillRecord, 0);
  EXPECT_EQ(log.saveRecord, 1);  // the frame appended it before the save step
  EXPECT_EQ(countOf(db(), "ZGODA"), 1);
  EXPECT_EQ(fieldOf(db(), "ZGODA", 1, "TRESC"), Value("Zgoda na marketing"));
  // The highlight has to follow the new record, and the register's area has to be the current one
  // again.
  EXPECT_EQ(highlighted(), 1);
  EXPECT_EQ(db().currentNumber(), reg_.get("WorkSpace").asInt());
}

TEST_F(EditForm, EditFillsFromTheHighlightedRecordAndSavesIntoIt) {
  addRecord(db(), "ZGODA", {{"ZGODA", Value("Alfa")}, {"TRESC", Value("a")}});
  addRecord(db(), "ZGODA", {{"ZGODA", Value("Beta")}, {"TRESC", Value("b")}});
  openRegister();
  // The second row is Beta, so the fill and the save must both report record 2, and record 1 must
  // stay as it was.
  highlight(1);
  press(Qt::Key_F4, [&](QDialog* d) {
    EXPECT_EQ(name(d)->text(), QStringLiteral("Beta"));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Edycja zgody"));
    text(d)->selectAll();
    ModalDriver::type(text(d), QStringLiteral("nowa treść"));
    save(d);
  });
  EXPECT_EQ(hookLog().fillRecord, 2);
  EXPECT_EQ(hookLog().saveRecord, 2);
  EXPECT_EQ(countOf(db(), "ZGODA"), 2);
  EXPECT_EQ(fieldOf(db(), "ZGODA", 2, "TRESC"), Value("nowa treść"));
  EXPECT_EQ(fieldOf(db(), "ZGODA", 1, "TRESC"), Value("a"));
  EXPECT_EQ(highlighted(), 2);
}

TEST_F(EditForm, EnterAndDoubleClickInTheBrowserOpenTheEditForm) {
  addRecord(db(), "ZGODA", {{"ZGODA", Value("Alfa")}, {"TRESC", Value("a")}});
  addRecord(db(), "ZGODA", {{"ZGODA", Value("Beta")}, {"TRESC", Value("b")}});
  openRegister();
  EXPECT_EQ(QApplication::focusWidget(), view_);
  QStringList opened;
  press(Qt::Key_Return, [&](QDialog* d) {
    opened << d->windowTitle() + QLatin1Char(' ') + name(d)->text();
    QTest::keyClick(d, Qt::Key_Escape);
  });
  // press() only sends keys, so the handler for the double click is queued by hand.
  modal.next([&](QWidget* d) {
    opened << d->windowTitle() + QLatin1Char(' ') + name(qobject_cast<QDialog*>(d))->text();
    QTest::keyClick(d, Qt::Key_Escape);
  });
  // An item view receives its mouse events on the viewport, and visualRect() answers in viewport
  // coordinates, so both must be used together.
  QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {}, view_->visualRect(view_->model()->index(1, 0)).center());
  EXPECT_EQ(opened, (QStringList{"Edycja zgody Alfa", "Edycja zgody Beta"}));
}

TEST_F(EditForm, InvalidFieldKeepsTheFormOpenWithTheFocusOnIt) {
  openRegister();
  press(Qt::Key_F2, [&](QDialog* d) {
    // Focus is put on the other box first; finding it on the name box after the save then proves
    // that the refusal moved it.
    text(d)->setFocus();
    ModalDriver::type(text(d), QStringLiteral("treść bez nazwy"));
    save(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(messages, (std::vector<std::string>{"Pole nazwy zgody nie zostało wypełnione"}));
    EXPECT_EQ(QApplication::focusWidget(), name(d));
    ModalDriver::type(name(d), QStringLiteral("Nazwa"));
    save(d);
    EXPECT_FALSE(d->isVisible());
  });
  EXPECT_EQ(countOf(db(), "ZGODA"), 1);
  EXPECT_EQ(fieldOf(db(), "ZGODA", 1, "TRESC"), Value("treść bez nazwy"));
}

TEST_F(EditForm, DuplicateKeyIsRefusedAndNothingSaved) {
  addRecord(db(), "ZGODA", {{"ZGODA", Value("Alfa")}, {"TRESC", Value("a")}});
  addRecord(db(), "ZGODA", {{"ZGODA", Value("Beta")}, {"TRESC", Value("b")}});
  openRegister();
  press(Qt::Key_F2, [&](QDialog* d) {
    fill(d, QStringLiteral("Alfa  "), QStringLiteral("druga alfa"));  // trailing blanks do not count
    save(d);
    EXPECT_TRUE(d->isVisible());
    // Stops the handler before messages[0] is read if no message came.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Pozycja o takim kluczu już istnieje"), std::string::npos);
    EXPECT_EQ(countOf(db(), "ZGODA"), 2);
    name(d)->selectAll();
    ModalDriver::type(name(d), QStringLiteral("Gamma"));
    save(d);
    EXPECT_FALSE(d->isVisible());
  });
  EXPECT_EQ(countOf(db(), "ZGODA"), 3);
  // An edit keeping its own key is no duplicate; taking another's is.
  highlight(0);
  // The refusal above left one message; without clearing it the next check for an empty list would
  // fail.
  messages.clear();
  press(Qt::Key_F4, [&](QDialog* d) {
    text(d)->selectAll();
    ModalDriver::type(text(d), QStringLiteral("zmieniona"));
    save(d);
    EXPECT_FALSE(d->isVisible());
  });
  EXPECT_TRUE(messages.empty());
  // Row 1 is Beta, so typing Alfa takes a key that belongs to record 1, unlike the edit before,
  // which kept its own.
  highlight(1);
  press(Qt::Key_F4, [&](QDialog* d) {
    name(d)->selectAll();
    ModalDriver::type(name(d), QStringLiteral("Alfa"));
    save(d);
    EXPECT_TRUE(d->isVisible());
    // The refused form is still open, so the handler has to end it.
    d->done(QDialog::Rejected);
  });
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(fieldOf(db(), "ZGODA", 2, "ZGODA"), Value("Beta"));
}

// A clone reads one record and writes another: it fills from record 1, and after the duplicate is
// refused and the key changed, it saves into the appended record 2.
TEST_F(EditForm, CloneFillsFromTheRecordAndAppendsOnlyWithANewKey) {
  addRecord(db(), "ZGODA", {{"ZGODA", Value("Alfa")}, {"TRESC", Value("treść alfa")}});
  openRegister();
  press(Qt::Key_F3, [&](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Klonowanie zgody"));
    EXPECT_EQ(name(d)->text(), QStringLiteral("Alfa"));
    save(d);  // the key is unchanged: a duplicate
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(messages.size(), 1u);
    name(d)->selectAll();
    ModalDriver::type(name(d), QStringLiteral("Alfa 2"));
    save(d);
    EXPECT_FALSE(d->isVisible());
  });
  EXPECT_EQ(countOf(db(), "ZGODA"), 2);
  EXPECT_EQ(fieldOf(db(), "ZGODA", 1, "ZGODA"), Value("Alfa"));
  EXPECT_EQ(fieldOf(db(), "ZGODA", 2, "ZGODA"), Value("Alfa 2"));
  EXPECT_EQ(fieldOf(db(), "ZGODA", 2, "TRESC"), Value("treść alfa"));
  EXPECT_EQ(hookLog().fillRecord, 1);
  EXPECT_EQ(hookLog().saveRecord, 2);
  EXPECT_EQ(highlighted(), 2);
}

TEST_F(EditForm, RepeatableKeysAndFormsWithoutAKeyTestSkipTheDuplicateTest) {
  for (ClassPtr form : {testFormRepeatableKeyClass(), testFormWithoutKeyClass()}) {
    SCOPED_TRACE(form->name());
    // On the second pass the first register is still open. Its window is closed and pending
    // deferred deletions are carried out at once, so the next register does not share the screen
    // with the old one.
    if (reg_.isObject()) {
      ui::windowOf(reg_)->close();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    openRegister(form);
    addRecord(db(), "ZGODA", {{"ZGODA", Value("Alfa")}, {"TRESC", Value("a")}});
    // Counted anew on each pass because the table keeps growing: the first pass goes from 1 to 2,
    // the second adds another Alfa and goes from 3 to 4.
    const long long before = countOf(db(), "ZGODA");
    press(Qt::Key_F2, [&](QDialog* d) {
      fill(d, QStringLiteral("Alfa"), QStringLiteral("jeszcze jedna"));
      save(d);
    });
    EXPECT_EQ(countOf(db(), "ZGODA"), before + 1);
    EXPECT_TRUE(messages.empty());
    // openRegister() cleared the log on this pass, so zero means this form never ran the key test.
    EXPECT_EQ(std::count(hookLog().calls.begin(), hookLog().calls.end(), "IstniejeKluczSQL"), 0);
  }
}

TEST_F(EditForm, RefusedLockOfAnEditSavesNothingAndKeepsTheForm) {
  addRecord(db(), "ZGODA", {{"ZGODA", Value("Alfa")}, {"TRESC", Value("a")}});
  openRegister();
  auto other = otherUser();
  // A second user holds record 1, the one the edit form will try to save into.
  ASSERT_TRUE(other->tryLock("ZGODA", 1));
  press(Qt::Key_F4, [&](QDialog* d) {
    text(d)->selectAll();
    ModalDriver::type(text(d), QStringLiteral("zmiana"));
    save(d);
    EXPECT_TRUE(d->isVisible());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("zablokowany przez innego użytkownika"), std::string::npos);
    EXPECT_EQ(text(d)->toPlainText(), QStringLiteral("zmiana"));
    // Once the lock is gone the same form saves what was typed before, without retyping.
    other->unlock("ZGODA", 1);
    save(d);
    EXPECT_FALSE(d->isVisible());
  });
  EXPECT_EQ(fieldOf(db(), "ZGODA", 1, "TRESC"), Value("zmiana"));
}

TEST_F(EditForm, RefusedLockOfANewEntryLeavesNoBlankRecord) {
  addRecord(db(), "ZGODA", {{"ZGODA", Value("Alfa")}, {"TRESC", Value("a")}});
  addRecord(db(), "ZGODA", {{"ZGODA", Value("Beta")}, {"TRESC", Value("b")}});
  openRegister();
  auto other = otherUser();
  ASSERT_TRUE(other->tryLock("ZGODA", 3));  // the record the append will make
  press(Qt::Key_F2, [&](QDialog* d) {
    fill(d, QStringLiteral("Gamma"), QStringLiteral("g"));
    save(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(messages.size(), 1u);
    // A record appended before the lock was refused must be gone again, for this user and for the
    // other one.
    EXPECT_EQ(countOf(db(), "ZGODA"), 2);
    EXPECT_EQ(countOf(*other, "ZGODA"), 2);  // nothing reached the file either
    EXPECT_EQ(name(d)->text(), QStringLiteral("Gamma"));
    other->unlock("ZGODA", 3);
    save(d);
    EXPECT_FALSE(d->isVisible());
  });
  EXPECT_EQ(countOf(db(), "ZGODA"), 3);
  EXPECT_EQ(fieldOf(db(), "ZGODA", 3, "ZGODA"), Value("Gamma"));
  EXPECT_EQ(view_->model()->rowCount(), 3);
}

TEST_F(EditForm, EscAsksOnlyWhenSomethingChanged) {
  addRecord(db(), "ZGODA", {{"ZGODA", Value("Alfa")}, {"TRESC", Value("a")}});
  openRegister();
  struct Case {
    const char* what;
    Qt::Key key;
    bool type;
    std::size_t questions;
  };
  const Case cases[] = {
      {"new, untouched", Qt::Key_F2, false, 0},
      {"new, typed", Qt::Key_F2, true, 1},
      {"edit, untouched", Qt::Key_F4, false, 0},
      {"edit, changed", Qt::Key_F4, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case counts its own questions, so those of the case before are dropped.
    questions.clear();
    press(c.key, [&](QDialog* d) {
      if (c.type) ModalDriver::type(name(d), QStringLiteral("x"));
      QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(questions.size(), c.questions);
    // The text is looked at only where a question is expected; the untouched cases have no element
    // 0.
    if (c.questions) {
      EXPECT_EQ(questions[0], "Czy porzucić wprowadzone zmiany?");
    }
  }
  EXPECT_EQ(countOf(db(), "ZGODA"), 1);
  EXPECT_EQ(fieldOf(db(), "ZGODA", 1, "ZGODA"), Value("Alfa"));
}

TEST_F(EditForm, AnsweringNoKeepsTheFormAndWhatWasTyped) {
  openRegister();
  // The answers are used in order: No goes to the Anuluj button and keeps the form, Yes goes to
  // the closing of the window and lets it shut.
  answer(false);
  answer(true);
  press(Qt::Key_F2, [&](QDialog* d) {
    ModalDriver::type(name(d), QStringLiteral("Nowa"));
    ModalDriver::click(d, QStringLiteral("Anuluj"));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(name(d)->text(), QStringLiteral("Nowa"));
    d->close();  // closing the window asks as well
    EXPECT_FALSE(d->isVisible());
  });
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_EQ(countOf(db(), "ZGODA"), 0);
}

TEST_F(EditForm, EnterMovesOnExceptInAMultiLineBoxAndCtrlEnterSaves) {
  openRegister();
  press(Qt::Key_F2, [&](QDialog* d) {
    EXPECT_EQ(QApplication::focusWidget(), name(d));
    ModalDriver::type(name(d), QStringLiteral("Nazwa"));
    QTest::keyClick(name(d), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), text(d));
    ModalDriver::type(text(d), QStringLiteral("linia 1"));
    // In the multi-line box Enter becomes part of the text, which is why the stored value has a
    // line break between the two lines and the form is still open.
    QTest::keyClick(text(d), Qt::Key_Return);
    ModalDriver::type(text(d), QStringLiteral("linia 2"));
    EXPECT_EQ(QApplication::focusWidget(), text(d));
    EXPECT_TRUE(d->isVisible());
    QTest::keyClick(text(d), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(d->isVisible());
  });
  EXPECT_EQ(fieldOf(db(), "ZGODA", 1, "TRESC"), Value("linia 1\nlinia 2"));
}

}  // namespace
}  // namespace rodo::test
