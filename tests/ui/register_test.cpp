// Plan, the register window, on a small register written in the test the way
// the module writes its own.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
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

using rodo::host::hostClass;

// The tests use either a bare Plan with Init sent by hand, which isolates the window's own
// behaviour, or the full test register. Window numbers differ between the bare tests because an
// open window blocks its number and a closed one leaves its size behind.
class Register : public UiTest {
 protected:
  // A bare Plan object, to send Init to as a register's init does.
  Value barePlan() { return Value(std::make_shared<Object>(hostClass("Plan").asClass())); }
  Value parent() { return ui::wrapArea(&mainWindow()); }
  // Answers whether the window was opened; false means that the number is already in use.
  bool init(const Value& plan, int number, int width = 300, int height = 200) {
    return plan.send("Init", parent(), Value::array({width, height}), "Okno", Value(), number).asLogical();
  }
  // Outside a running event loop processEvents does not carry out deleteLater, so the deferred
  // deletes are sent explicitly. Without this a closed window would still exist when a test checks
  // that it is gone.
  static void flushDeletes() {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
};

TEST_F(Register, InitRefusesASecondWindowWithTheSameNumber) {
  const Value first = barePlan();
  ASSERT_TRUE(init(first, 950));
  first.send("show");
  const Value second = barePlan();
  EXPECT_FALSE(init(second, 950));
  // A refused Init leaves the object without a window.
  EXPECT_EQ(ui::windowOf(second), nullptr);
  EXPECT_TRUE(init(barePlan(), 951));  // another number opens
  // Closing and flushing frees 950, so the same number opens once more below.
  ui::windowOf(first)->close();
  flushDeletes();
  EXPECT_TRUE(init(barePlan(), 950));
}

TEST_F(Register, TheWindowKeepsItsObjectUntilItCloses) {
  // Both observers watch without owning. When the inner block ends, the test holds no reference to
  // the plan, so the object can only survive through its window.
  std::weak_ptr<Object> weak;
  QPointer<QWidget> window;
  {
    const Value plan = barePlan();
    ASSERT_TRUE(init(plan, 952));
    weak = plan.asObject();
    window = ui::windowOf(plan);
    EXPECT_EQ(ui::areaWidget(plan.get("drawingArea"))->window(), window.data());
  }
  EXPECT_FALSE(weak.expired());
  window->close();
  flushDeletes();
  EXPECT_TRUE(window.isNull());
  EXPECT_TRUE(weak.expired());
}

TEST_F(Register, TheWindowRemembersItsSizePerWindowNumber) {
  {
    const Value plan = barePlan();
    ASSERT_TRUE(init(plan, 953, 400, 300));
    QWidget* window = ui::windowOf(plan);
    EXPECT_EQ(window->size(), QSize(400, 300));
    plan.send("show");
    window->resize(640, 480);
    // Lets the new size reach the window before it is closed, since that is the size to be
    // remembered.
    QApplication::processEvents();
    window->close();
    flushDeletes();
  }
  const Value again = barePlan();
  // Init asks for 400 x 300, but the remembered 640 x 480 wins for number 953. Number 954 has
  // nothing remembered and gets the size it asks for.
  ASSERT_TRUE(init(again, 953, 400, 300));
  EXPECT_EQ(ui::windowOf(again)->size(), QSize(640, 480));
  const Value other = barePlan();
  ASSERT_TRUE(init(other, 954, 400, 300));
  EXPECT_EQ(ui::windowOf(other)->size(), QSize(400, 300));
}

TEST_F(Register, RegisterBuildsItsWindowWithButtonsAndKeys) {
  addRecord(db(), "ZGODA", {{"ZGODA", Value("Marketing")}, {"TRESC", Value("Zgoda na marketing")}});
  const Value reg = Value(testRegisterClass()).send("new", parent());
  QWidget* window = ui::windowOf(reg);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Rejestr testowy"));
  EXPECT_TRUE(window->isVisible());
  // Building the register must leave its own work area current.
  EXPECT_EQ(db().currentNumber(), reg.get("WorkSpace").asInt());
  QStringList captions;
  for (QPushButton* b : window->findChildren<QPushButton*>()) {
    captions << b->text();
    EXPECT_FALSE(b->icon().isNull());
    // The frame stands along the bottom edge, below the browser.
    EXPECT_GT(b->mapTo(window, QPoint(0, 0)).y(), window->height() - 52);
  }
  EXPECT_EQ(captions, (QStringList{"Nowy", "Klonuj", "Edytuj"}));
  // The browser fills the rest from {5, 52}: its search strip on top, the
  // rows below it.
  auto* view = window->findChild<QTableView*>();
  QWidget* browser = view->parentWidget();
  // The browser keeps 5 pixels free at the left, right and top and 52 at the bottom, hence 10 off
  // the width and 57 off the height. A 600 x 400 window gives it 590 x 343.
  EXPECT_EQ(browser->geometry(), QRect(5, 5, window->width() - 10, window->height() - 57));
  auto* search = browser->findChild<QLineEdit*>(QStringLiteral("searchField"));
  ASSERT_NE(search, nullptr);
  EXPECT_LE(search->geometry().bottom(), view->geometry().top());
  // QRect::bottom() is top + height - 1, so this means the rows reach exactly to the browser's
  // lower edge.
  EXPECT_EQ(view->geometry().bottom(), browser->height() - 1);
  // A second register with the same window number is refused.
  const Value again = Value(testRegisterClass()).send("new", parent());
  EXPECT_EQ(ui::windowOf(again), nullptr);
}

TEST_F(Register, CloneAndEditOfAnEmptyTableDoNothing) {
  const Value reg = Value(testRegisterClass()).send("new", parent());
  // The log is shared by all tests in the process, so calls left by earlier ones have to go before
  // it is checked for being empty.
  hookLog().clear();
  reg.send("klonuj", "Klonowanie");
  reg.send("edytuj", "Edycja");
  // F4 takes the way of the Edytuj button, which must be as harmless on an empty table as the
  // direct call.
  QTest::keyClick(ui::windowOf(reg), Qt::Key_F4);
  EXPECT_TRUE(hookLog().calls.empty());
  EXPECT_EQ(countOf(db(), "ZGODA"), 0);
}

TEST_F(Register, PrintJobHoldsTheBrowsersColumnsAndWorkArea) {
  addRecord(db(), "ZGODA", {{"ZGODA", Value("Marketing")}});
  const Value reg = Value(testRegisterClass()).send("new", parent());
  // Makes a different area current first; otherwise the later check that printJobOf selects the
  // register's area would prove nothing.
  db().select(db().open("RCP").number());
  const Value parameters = rodo::evaluate("ParametryWydruku()").send("new").send("OrientacjaPozioma");
  const rodo::print::PrintJob job = ui::printJobOf(reg, parameters);
  EXPECT_EQ(job.title, "Rejestr testowy");
  ASSERT_EQ(job.columns.size(), 2u);
  // The carriage return that splits the heading into two lines is passed on unchanged to the print
  // job.
  EXPECT_EQ(job.columns[0].header, "Nazwa\rzgody");
  EXPECT_EQ(job.columns[0].width, 25);
  EXPECT_EQ(job.columns[1].header, "Treść");
  ASSERT_NE(job.area, nullptr);
  EXPECT_EQ(job.area->number(), reg.get("WorkSpace").asInt());
  EXPECT_EQ(job.parameters, parameters);
  // The accessors read the current work area: it is the register's.
  EXPECT_EQ(db().currentNumber(), job.area->number());
  std::string error;
  const std::string pdf = (folder() / "rejestr.pdf").string();
  EXPECT_TRUE(rodo::print::printPdf(job, pdf, &error)) << error;
  // A value that is not a register raises an Error instead of giving an empty job.
  EXPECT_THROW(ui::printJobOf(Value("nie rejestr")), Error);
}

}  // namespace
}  // namespace rodo::test
