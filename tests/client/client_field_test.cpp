/*
 * Uses the client field as a Value: the class comes from call, new makes an object, and messages
 * such as create, UstawDana and PobierzDana drive it, while the tests inspect the QComboBox inside
 * area_ directly. make() only sends new, so a test that looks at the combo box sends create first.
 * Functions are announced before the two installs and withdrawn after both uninstalls.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "rodo/client/client.h"
#include "rodo/data/database.h"
#include "rodo/runtime/functions.h"
#include "rodo/ui/ui.h"

namespace rodo::client {
namespace {

// Types text as a person would, Polish letters included (QTest's key
// clicks know only ASCII).
void typeText(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    // The key code is 0 and the letter travels as the event's text, which is what a line edit
    // inserts; so "Ł" needs no key of its own.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }
}

class ClientFieldTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = data::Database::openSqlite(dir_.filePath("rodo.sqlite").toStdString());
    db_->announceFunctions([](const std::string&) {});
    ui::install(*db_);
    install(*db_);
    // The placement test calculates with this height of 300.
    area_.resize(400, 300);
    area_.show();
  }
  void TearDown() override {
    // SetUp undone in reverse: the field's class is a kind of ui's control class, so it goes
    // first.
    uninstall();
    ui::uninstall();
    db_->withdrawFunctions();
  }

  // Position {x, y} and size {w, h}, with y counted from the bottom edge of the area.
  Value make(int x = 200, int y = 250, int w = 230, int h = 20) {
    return call("POLEKLIENTA").send("new", ui::wrapArea(&area_), Value::array({x, y}), Value::array({w, h}));
  }
  // Null while area_ holds no combo box. Each test that asks makes a single field, so the one
  // found is that field's.
  QComboBox* combo() { return area_.findChild<QComboBox*>(); }
  static QStringList items(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
  }

  QTemporaryDir dir_;
  std::unique_ptr<data::Database> db_;
  QWidget area_;
};

TEST_F(ClientFieldTest, ClassFunctionAnswersOneClassOnTheHostControls) {
  const Value cls = call("POLEKLIENTA");
  ASSERT_TRUE(cls.isClass());
  // Case does not matter in the name, and a repeated call answers the same class.
  EXPECT_EQ(call("poleklienta"), cls);
  EXPECT_EQ(cls.asClass()->name(), "PoleKlienta");
  EXPECT_TRUE(cls.asClass()->isKindOf(*ui::controlClass()));
}

TEST_F(ClientFieldTest, ListsTheRegisteredNamesAndItsValueIsTheNameAsText) {
  addClient(*db_, "Beta");
  addClient(*db_, "Alfa");
  const Value field = make();
  // create and UstawDana answer the field itself, which lets other tests chain
  // make().send("create").
  EXPECT_EQ(field.send("create"), field);
  ASSERT_NE(combo(), nullptr);
  EXPECT_TRUE(combo()->isEditable());
  EXPECT_EQ(items(combo()), (QStringList{"Alfa", "Beta"}));
  EXPECT_EQ(field.send("UstawDana", "Beta"), field);
  EXPECT_EQ(field.send("PobierzDana").asText(), "Beta");
  // Setting a registered name also selects its row: Beta is 1, after Alfa at 0.
  EXPECT_EQ(combo()->currentIndex(), 1);
  // A stored value comes back exactly, trailing blanks and all, so that the
  // form's change test sees no change.
  field.send("UstawDana", "Alfa  ");
  EXPECT_EQ(field.send("PobierzDana").asText(), "Alfa  ");
  // An empty Value replaces the earlier "Alfa  " and reads back as empty text.
  field.send("UstawDana", Value());
  EXPECT_EQ(field.send("PobierzDana").asText(), "");
}

TEST_F(ClientFieldTest, ANameTypedThatIsNotRegisteredIsKeptAsTyped) {
  addClient(*db_, "Alfa");
  const Value field = make().send("create");
  combo()->lineEdit()->clear();
  typeText(combo()->lineEdit(), QStringLiteral("Nowy Klient Łódź"));
  // By default Qt adds the text of an editable combo box to its items on Enter, so the list is
  // checked below as well as the register.
  QTest::keyClick(combo()->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(field.send("PobierzDana").asText(), "Nowy Klient Łódź");
  EXPECT_EQ(items(combo()), QStringList{"Alfa"});
  EXPECT_EQ(clientNames(*db_), std::vector<std::string>{"Alfa"});  // the register is not changed
}

TEST_F(ClientFieldTest, AValueSetBeforeCreateIsShownOnceCreated) {
  const Value field = make();
  field.send("UstawDana", "Gamma");
  // Read back before create is sent, so the value cannot depend on the combo box being there.
  EXPECT_EQ(field.send("PobierzDana").asText(), "Gamma");
  field.send("create");
  EXPECT_EQ(combo()->currentText(), QStringLiteral("Gamma"));
}

TEST_F(ClientFieldTest, IsPlacedWithYCountedUpFromTheBottom) {
  make(200, 250, 230, 20).send("create");
  // Qt counts y down from the top to the widget's upper edge: 300 - 250 - 20 puts it at 30.
  EXPECT_EQ(combo()->geometry(), QRect(200, 300 - 250 - 20, 230, 20));
}

TEST_F(ClientFieldTest, EnableAndDisableReachTheWidget) {
  const Value early = make(10, 10);
  // Sent before create, so the state has to be remembered until the widget is made; the later
  // calls change the live one.
  early.send("disable");
  early.send("create");
  QComboBox* first = combo();
  EXPECT_FALSE(first->isEnabled());
  early.send("enable");
  EXPECT_TRUE(first->isEnabled());
  early.send("disable");
  EXPECT_FALSE(first->isEnabled());
}

TEST_F(ClientFieldTest, ClientsAddedMeanwhileShowWhenTheListOpens) {
  addClient(*db_, "Alfa");
  const Value field = make().send("create");
  // Not a registered name: refilling the list must not replace this text with one of the items.
  field.send("UstawDana", "wpisany");
  addClient(*db_, "Delta");
  combo()->showPopup();
  EXPECT_EQ(items(combo()), (QStringList{"Alfa", "Delta"}));
  EXPECT_EQ(field.send("PobierzDana").asText(), "wpisany");
  combo()->hidePopup();
}

TEST_F(ClientFieldTest, WrongArgumentsAreErrors) {
  const Value cls = call("POLEKLIENTA");
  // One wrong argument at a time: no area, then text for the position, then text for the size. The
  // error comes from new itself, without waiting for create.
  EXPECT_THROW(cls.send("new", Value(), Value::array({1, 2}), Value::array({3, 4})), Error);
  EXPECT_THROW(cls.send("new", ui::wrapArea(&area_), "tutaj", Value::array({3, 4})), Error);
  EXPECT_THROW(cls.send("new", ui::wrapArea(&area_), Value::array({1, 2}), "duże"), Error);
}

}  // namespace
}  // namespace rodo::client
