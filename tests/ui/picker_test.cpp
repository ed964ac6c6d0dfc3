// PolePrzegladarki: the list of its table, choosing, and the stored actions
// run on the picker's own work area and highlighted entry.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "records.h"
#include "rodo/runtime/functions.h"
#include "rodo/runtime/host.h"
#include "rodo/ui/ui.h"
#include "ui_fixture.h"

namespace rodo::test {
namespace {

using rodo::host::hostClass;

// Every test starts with one picker over three ZRODLO records whose record order differs from
// their name order: 1 is "Strona internetowa", 2 "Formularz papierowy" and 3 "Telefon", while the
// list shows 2, 1, 3. A test that mixed up row and record number would therefore fail.
class Picker : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    for (const char* name : {"Strona internetowa", "Formularz papierowy", "Telefon"})
      addRecord(db(), "ZRODLO", {{"ZRODLO", Value(name)}});
    window_ = std::make_unique<QWidget>();
    window_->resize(400, 200);
    // As PoleZrodla's init does: the host picker first, then its variables.
    picker_ = hostClass("PolePrzegladarki")
                  .send("new", ui::wrapArea(window_.get()), Value::array({100, 100}), Value::array({230, 20}));
    picker_.set("plik", "ZRODLO");
    picker_.set("pola", Value::array({"ZRODLO"}));
    picker_.set("opis", Value::array({"Źródło"}));
    picker_.set("dlugosc", Value::array({40}));
    picker_.set("Rekord", Value::array({""}));
    // These two blocks only log that they ran, while bUsun really deletes the record that is
    // current when it is called. They capture the fixture, so the picker must not run them after
    // the test has ended.
    picker_.set("bNowy", makeBlock([this](Args) -> Value { return note("bNowy"); }));
    picker_.set("bEdytuj", makeBlock([this](Args) -> Value { return note("bEdytuj"); }));
    picker_.set("bUsun", makeBlock([](Args) -> Value { return rodo::host::deleteRecord(); }));
    EXPECT_EQ(picker_.send("create"), picker_);
    EXPECT_EQ(picker_.send("wymagane"), picker_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    // Opening RZP last leaves a work area current that is not the picker's. The tests can then
    // tell whether the picker switches to its own table for an action and back again afterwards.
    formArea_ = db().open("RZP").number();  // the form's own work area is current
  }
  void TearDown() override {
    // Teardown reverses the setup: the picker value goes first, then the window holding its
    // widgets, and the base fixture last.
    picker_ = Value();
    window_.reset();
    UiTest::TearDown();
  }
  // Reads the table and record from whatever work area is current at the moment of the call, so an
  // action run on the wrong area shows in the text, as in "bEdytuj ZRODLO 3".
  Value note(const char* action) {
    actions_.push_back(std::string(action) + " " + db().current().table() + " " +
                       std::to_string(rodo::host::recordNumber()));
    return {};
  }
  // Opens the list; `inList` runs in it.
  void openList(std::function<void(QDialog*, QTableView*)> inList) {
    // The handler has to be registered before the click, since the click is what opens the list.
    // Each handler ends with a key that chooses or cancels.
    modal.next([inList](QWidget* w) {
      auto* d = qobject_cast<QDialog*>(w);
      inList(d, d->findChild<QTableView*>());
    });
    window_->findChild<QToolButton*>()->click();
  }

  std::unique_ptr<QWidget> window_;
  Value picker_;
  int formArea_ = 0;
  std::vector<std::string> actions_;
};

TEST_F(Picker, ChoosingAnEntryFillsRekordAndTheValue) {
  openList([](QDialog*, QTableView* view) {
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->model()->rowCount(), 3);
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Źródło"));
    // In the order of the names, not of the records.
    EXPECT_EQ(view->model()->index(0, 0).data().toString(), QStringLiteral("Formularz papierowy"));
    // The highlight starts on row 0, "Formularz papierowy"; one step down reaches "Strona
    // internetowa", which is record 1.
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
  });
  EXPECT_EQ(picker_.send("PobierzDana"), Value("Strona internetowa"));
  // Arrays count from 1, so [1] is the first and only field named in "pola".
  EXPECT_EQ(picker_.get("Rekord")[1], Value("Strona internetowa"));
  EXPECT_EQ(window_->findChild<QLineEdit*>()->text(), QStringLiteral("Strona internetowa"));
  EXPECT_EQ(db().currentNumber(), formArea_);  // the form's work area is current again
}

TEST_F(Picker, CancellingTheListKeepsTheValue) {
  picker_.send("UstawDana", "Telefon");
  openList([](QDialog* d, QTableView* view) {
    // Down is pressed before Escape to show that browsing the list alone does not change the
    // value.
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_EQ(picker_.send("PobierzDana"), Value("Telefon"));
}

TEST_F(Picker, ActionsRunOnThePickersTableAndHighlightedEntry) {
  openList([](QDialog* d, QTableView* view) {
    // Two steps down go from record 2 over 1 to 3, so F4 must log record 3. The two steps up lead
    // back to record 2, the one F8 deletes.
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(d, Qt::Key_F4);
    QTest::keyClick(d, Qt::Key_F2);
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(d, Qt::Key_F8);  // bUsun deletes the highlighted entry
    EXPECT_EQ(view->model()->rowCount(), 2);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ASSERT_EQ(actions_.size(), 2u);
  EXPECT_EQ(actions_[0], "bEdytuj ZRODLO 3");
  // Only the start of the text is compared, so the record number bNowy saw is left open.
  EXPECT_EQ(actions_[1].rfind("bNowy ZRODLO", 0), 0u);
  EXPECT_EQ(countOf(db(), "ZRODLO"), 2);
  EXPECT_EQ(fieldOf(db(), "ZRODLO", 1, "ZRODLO"), Value("Strona internetowa"));
  EXPECT_EQ(fieldOf(db(), "ZRODLO", 3, "ZRODLO"), Value("Telefon"));  // record 2 is gone
}

TEST_F(Picker, UstawDanaWithAnEmptyTextClearsTheChoice) {
  openList([](QDialog*, QTableView* view) { QTest::keyClick(view, Qt::Key_Return); });
  EXPECT_EQ(picker_.send("PobierzDana"), Value("Formularz papierowy"));
  // An empty text has to clear the answer, the Rekord entry and the visible text alike.
  picker_.send("UstawDana", "");
  EXPECT_EQ(picker_.send("PobierzDana"), Value(""));
  EXPECT_EQ(picker_.get("Rekord")[1], Value(""));
  EXPECT_TRUE(window_->findChild<QLineEdit*>()->text().isEmpty());
  EXPECT_EQ(picker_.send("disable"), picker_);
  EXPECT_FALSE(window_->findChild<QLineEdit*>()->isEnabled());
}

}  // namespace
}  // namespace rodo::test
