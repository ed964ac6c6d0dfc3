// The field controls as the forms use them, driven by keys as a person would.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "rodo/runtime/functions.h"
#include "rodo/runtime/host.h"
#include "rodo/ui/ui.h"
#include "ui_fixture.h"

namespace rodo::test {
namespace {

using rodo::host::hostClass;

class Fields : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_ = std::make_unique<QWidget>();
    window_->resize(400, 300);
    area_ = ui::wrapArea(window_.get());
  }
  void TearDown() override {
    window_.reset();
    UiTest::TearDown();
  }
  QWidget* widgetOf(const Value& control) { return ui::focusWidgetOf(control); }
  void showWindow() {
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  // Moves the focus away, as Tab or a click elsewhere would.
  void leave(QWidget* w) {
    auto* other = new QLineEdit(window_.get());
    other->show();
    other->setFocus();
    QApplication::processEvents();
    if (w->hasFocus()) QTest::keyClick(w, Qt::Key_Tab);
  }

  std::unique_ptr<QWidget> window_;
  Value area_;
};

TEST_F(Fields, CreateAndWymaganeAnswerTheControlItself) {
  for (const char* name : {"POLETEKSTOWE", "POLEOPISU"}) {
    SCOPED_TRACE(name);
    const Value control = std::string(name) == "POLETEKSTOWE"
                              ? hostClass(name).send("new", area_, Value::array({10, 40}), Value::array({100, 20}), 5)
                              : hostClass(name).send("new", area_, Value::array({10, 40}), Value::array({100, 20}));
    EXPECT_EQ(control.send("create"), control);
    EXPECT_EQ(control.send("wymagane"), control);
    EXPECT_EQ(control.send("disable"), control);
    EXPECT_FALSE(widgetOf(control)->isEnabled());
    control.send("enable");
    EXPECT_TRUE(widgetOf(control)->isEnabled());
  }
}

TEST_F(Fields, ControlsStandAtTheirPlaceCountedFromTheBottom) {
  const Value label = hostClass("NAPIS").send("new", area_, Value::array({10, 250}), "Źródło danych");
  const Value text = hostClass("POLETEKSTOWE")
                         .send("new", area_, Value::array({200, 250}), Value::array({150, 20}), 10)
                         .send("create");
  EXPECT_EQ(widgetOf(text)->geometry(), QRect(200, 300 - 250 - 20, 150, 20));
  auto* labelWidget = qobject_cast<QLabel*>(widgetOf(label));
  ASSERT_NE(labelWidget, nullptr);
  EXPECT_EQ(labelWidget->text(), QStringLiteral("Źródło danych"));
  // A label and its control on one row share their bottom edge.
  EXPECT_EQ(labelWidget->geometry().bottom(), widgetOf(text)->geometry().bottom());
}

TEST_F(Fields, TextBoxLimitCountsCharactersAndGivesBackRodoText) {
  const Value text = hostClass("POLETEKSTOWE")
                         .send("new", area_, Value::array({10, 40}), Value::array({200, 20}), 6)
                         .send("create");
  showWindow();
  ModalDriver::type(widgetOf(text), QStringLiteral("ŹródłoXYZ"));
  EXPECT_EQ(text.send("PobierzDana"), Value("Źródło"));
  text.send("UstawDana", "Zażółć");
  EXPECT_EQ(text.send("PobierzDana"), Value("Zażółć"));
  text.send("UstawDana", Value());
  EXPECT_EQ(text.send("PobierzDana"), Value(""));
}

TEST_F(Fields, StoredTextComesBackUnchangedUntilTheUserEdits) {
  const Value memo = hostClass("POLEOPISU").send("new", area_, Value::array({10, 40}), Value::array({200, 60})).send("create");
  showWindow();
  memo.send("UstawDana", "pierwsza\r\ndruga  ");
  EXPECT_EQ(memo.send("PobierzDana"), Value("pierwsza\r\ndruga  "));
  auto* edit = qobject_cast<QPlainTextEdit*>(widgetOf(memo));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->toPlainText(), QStringLiteral("pierwsza\ndruga  "));
  edit->setFocus();
  edit->moveCursor(QTextCursor::End);
  QTest::keyClick(edit, Qt::Key_Return);
  ModalDriver::type(edit, QStringLiteral("trzecia"));
  EXPECT_EQ(memo.send("PobierzDana"), Value("pierwsza\ndruga  \ntrzecia"));
}

TEST_F(Fields, DateBoxShowsTodayAndRefusesAnEmptyEntry) {
  const Value date = hostClass("POLEDATY").send("new", area_, Value::array({10, 40}));
  date.send("create");
  showWindow();
  EXPECT_EQ(date.send("PobierzDana"), Value(rodo::today()));
  auto* edit = qobject_cast<QLineEdit*>(widgetOf(date));
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  leave(edit);
  EXPECT_EQ(date.send("PobierzDana"), Value(rodo::today()));
  EXPECT_EQ(edit->text(), QStringLiteral("17.05.2024"));
  // The program itself may still show the empty date.
  date.send("UstawPustaDana");
  EXPECT_EQ(date.send("PobierzDana"), Value(Date::empty()));
}

TEST_F(Fields, DateBoxThatMayBeEmptyTakesAnEmptyEntry) {
  const Value date = hostClass("POLEDATY").send("new", area_, Value::array({10, 40}));
  EXPECT_EQ(date.send("mozeBycPuste"), date);
  date.send("create");
  showWindow();
  auto* edit = qobject_cast<QLineEdit*>(widgetOf(date));
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  leave(edit);
  EXPECT_EQ(date.send("PobierzDana"), Value(Date::empty()));
  EXPECT_THROW(date.send("mozeBycPuste"), Error);  // only before create()
}

TEST_F(Fields, DateBoxTakesWholeValidDatesOnly) {
  struct Case {
    const char* typed;
    Date expected;
  };
  const Case cases[] = {
      {"05062023", Date::fromYmd(2023, 6, 5)},
      {"29022024", Date::fromYmd(2024, 2, 29)},
      {"31022024", Date::fromYmd(2024, 5, 17)},  // impossible: back to what it showed
      {"1206", Date::fromYmd(2024, 5, 17)},      // incomplete
  };
  showWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const Value date = hostClass("POLEDATY").send("new", area_, Value::array({10, 40})).send("create");
    auto* edit = qobject_cast<QLineEdit*>(widgetOf(date));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    edit->setCursorPosition(0);
    ModalDriver::type(edit, QString::fromLatin1(c.typed));
    leave(edit);
    EXPECT_EQ(date.send("PobierzDana"), Value(c.expected));
  }
  const Value date = hostClass("POLEDATY").send("new", area_, Value::array({10, 40})).send("create");
  date.send("UstawDana", Date::fromYmd(2020, 1, 31));
  EXPECT_EQ(qobject_cast<QLineEdit*>(widgetOf(date))->text(), QStringLiteral("31.01.2020"));
  EXPECT_THROW(date.send("UstawDana", "nie data"), Error);
}

TEST_F(Fields, CheckBoxRunsSelectedOnlyWhenTheUserChangesIt) {
  const Value box = hostClass("POLEZAZNACZENIA").send("new", area_, Value::array({10, 40}), "Wycofana").send("create");
  int runs = 0;
  Value seen;
  box.set("selected", makeBlock([&](Args) -> Value {
            ++runs;
            seen = box.send("PobierzDana");
            return {};
          }));
  showWindow();
  EXPECT_EQ(box.send("PobierzDana"), Value(false));
  box.send("UstawDana", true);
  EXPECT_EQ(box.send("PobierzDana"), Value(true));
  EXPECT_EQ(runs, 0);
  auto* check = qobject_cast<QCheckBox*>(widgetOf(box));
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->text(), QStringLiteral("Wycofana"));
  check->setFocus();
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
  answer(false);
  answer(true);
  EXPECT_EQ(rodo::call("Pytanie", "Czy usunąć?"), Value(false));
  EXPECT_EQ(rodo::call("PYTANIE", "Czy na pewno?"), Value(true));
  EXPECT_EQ(questions, (std::vector<std::string>{"Czy usunąć?", "Czy na pewno?"}));
}

TEST_F(Fields, ModulRegistersItsName) {
  const Value module = hostClass("Modul").send("new", "Rodo");
  EXPECT_TRUE(module.send("menu").isNil());
  const auto names = ui::registeredModules();
  EXPECT_NE(std::find(names.begin(), names.end(), "Rodo"), names.end());
}

}  // namespace
}  // namespace rodo::test
