// PROSTAPRZEGLADARKA over real tables: it reads only the rows it paints, makes
// each painted row current for the accessors and the colour action, and
// leaves the highlighted record current.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <set>

#include "records.h"
#include "rodo/runtime/functions.h"
#include "rodo/runtime/host.h"
#include "rodo/ui/ui.h"
#include "ui_fixture.h"

namespace rodo::test {
namespace {

using rodo::host::hostClass;

class Browser : public UiTest {
 protected:
  void TearDown() override {
    window_.reset();
    UiTest::TearDown();
  }

  // A window with a browser over the table filling it from {5, 52}; its
  // first column reads `field` through an accessor that counts its reads and
  // notes the record current at each.
  Value open(const std::string& table, const std::string& field) {
    window_ = std::make_unique<QWidget>();
    window_->resize(600, 420);
    browser_ = hostClass("PROSTAPRZEGLADARKA")
                   .send("new", ui::wrapArea(window_.get()), Value(), Value::array({5, 52}), Value(), table)
                   .send("create");
    area_ = db().currentNumber();
    browser_.send("addColumn", makeBlock([this, field](Args) -> Value {
                    ++reads_;
                    readRecords_.insert(rodo::host::recordNumber());
                    return rodo::host::field(field);
                  }),
                  20, "Nazwa\rpozycji", "C", Value(), 1);
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    view_ = window_->findChild<QTableView*>();
    EXPECT_NE(view_, nullptr);
    return browser_;
  }

  // Paints the browser now, as the window system would.
  void paint() {
    view_->viewport()->grab();
    QApplication::processEvents();
  }

  rodo::data::WorkArea& area() { return *db().area(area_); }
  long long highlighted() { return area().recnoAt(view_->currentIndex().row()); }

  std::unique_ptr<QWidget> window_;
  Value browser_;
  QTableView* view_ = nullptr;
  int area_ = 0;
  int reads_ = 0;
  std::set<long long> readRecords_;
};

TEST_F(Browser, CreateOpensTheTableAndMakesItsWorkAreaCurrent) {
  addRecord(db(), "ZGODA", {{"ZGODA", Value("Marketing")}});
  const int before = db().currentNumber();
  open("ZGODA", "ZGODA");
  EXPECT_NE(db().currentNumber(), before);
  EXPECT_EQ(db().current().table(), "ZGODA");
  EXPECT_EQ(rodo::host::recordNumber(), 1);  // the first row is highlighted and current
  EXPECT_EQ(view_->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nazwa\npozycji"));
}

TEST_F(Browser, ReadsOnlyTheRowsItPaintsOfALargeTable) {
  constexpr long long kRows = 100000;
  fillSources(db(), kRows);
  open("ZRODLO", "ZRODLO");
  paint();
  const int visible = view_->viewport()->height() / view_->verticalHeader()->defaultSectionSize() + 1;  // one-line rows
  EXPECT_GT(reads_, 0);
  EXPECT_LE(static_cast<int>(readRecords_.size()), visible + 1);
  EXPECT_LE(*readRecords_.rbegin(), visible + 1);
  // Taller rows on a large table: the highlight and its record stay.
  const int oneLine = view_->verticalHeader()->defaultSectionSize();
  browser_.set("wiersze", 3);
  EXPECT_GT(view_->verticalHeader()->defaultSectionSize(), 2 * oneLine);
  EXPECT_EQ(highlighted(), 1);
  EXPECT_EQ(area().recno(), 1);
  paint();

  view_->setFocus();
  QTest::keyClick(view_, Qt::Key_End);
  paint();
  EXPECT_EQ(highlighted(), kRows);
  EXPECT_EQ(area().recno(), kRows);
  QTest::keyClick(view_, Qt::Key_Home);
  paint();
  EXPECT_EQ(highlighted(), 1);
  // Nothing between the first and the last screenful was read.
  for (long long record : readRecords_) EXPECT_TRUE(record <= visible + 1 || record >= kRows - visible - 1) << record;
  EXPECT_LE(reads_, 8 * visible);
}

TEST_F(Browser, PaintedRowsAreCurrentWhileReadAndTheHighlightedOneAfterwards) {
  for (int i = 1; i <= 30; ++i) addRecord(db(), "ZGODA", {{"ZGODA", Value("Zgoda " + std::to_string(i))}});
  std::vector<std::pair<long long, std::string>> coloured;
  open("ZGODA", "ZGODA");
  browser_.set("ColorBlock", makeBlock([&](Args) -> Value {
                 coloured.emplace_back(rodo::host::recordNumber(), rodo::host::field("ZGODA").asText());
                 return {};
               }));
  view_->setFocus();
  QTest::keyClick(view_, Qt::Key_Down);
  QTest::keyClick(view_, Qt::Key_Down);
  ASSERT_EQ(highlighted(), 3);
  // Another work area is current when the window repaints.
  const int other = db().open("RCP").number();
  coloured.clear();
  paint();
  ASSERT_FALSE(coloured.empty());
  for (const auto& [record, name] : coloured) EXPECT_EQ(name, "Zgoda " + std::to_string(record));
  EXPECT_EQ(coloured.front().first, 1);
  EXPECT_EQ(db().currentNumber(), other);
  EXPECT_EQ(area().recno(), 3);
  // Each cell shows its own row's record.
  for (int row = 0; row < 5; ++row)
    EXPECT_EQ(view_->model()->index(row, 0).data().toString().toStdString(), "Zgoda " + std::to_string(row + 1));
  EXPECT_EQ(area().recno(), 3);
}

TEST_F(Browser, ColorBlockGivesTextAndBackgroundColours) {
  for (int i = 1; i <= 6; ++i) addRecord(db(), "ZGODA", {{"ZGODA", Value(i % 2 ? "zwykła" : "wycofana")}});
  open("ZGODA", "ZGODA");
  browser_.set("ColorBlock", makeBlock([](Args) -> Value {
                 if (rodo::host::field("ZGODA").asText() != "wycofana") return {};
                 return Value::array({rodo::rgb(200, 0, 0), rodo::rgb(0, 0, 230)});
               }));
  const Value onlyText = makeBlock([](Args) -> Value { return Value::array({rodo::rgb(0, 128, 0), Value()}); });
  QAbstractItemModel* model = view_->model();
  EXPECT_EQ(model->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(200, 0, 0));
  EXPECT_EQ(model->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0, 0, 230));
  EXPECT_FALSE(model->index(2, 0).data(Qt::BackgroundRole).isValid());
  // What the person sees: the background of a row that is not highlighted.
  const QImage image = view_->viewport()->grab().toImage();
  const QRect cell = view_->visualRect(model->index(3, 0));
  EXPECT_EQ(QColor(image.pixel(cell.right() - 2, cell.center().y())), QColor(0, 0, 230));
  browser_.set("ColorBlock", onlyText);
  EXPECT_EQ(model->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
  EXPECT_FALSE(model->index(1, 0).data(Qt::BackgroundRole).isValid());
}

TEST_F(Browser, HeaderWithASortNumberSortsThroughTheIndexKeepingTheHighlight) {
  fillSources(db(), 50);  // record 1 is "Źródło 000050"
  open("ZRODLO", "ZRODLO");
  browser_.send("addColumn", makeBlock([](Args) -> Value { return Value(rodo::host::recordNumber()); }), 5, "Nr", "N",
                 Value(), Value());
  view_->setFocus();
  QTest::keyClick(view_, Qt::Key_Down);
  ASSERT_EQ(highlighted(), 2);
  QHeaderView* header = view_->horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
  EXPECT_EQ(area().order(), 0);  // no sort number: nothing happens
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 5, 5));
  EXPECT_EQ(area().order(), 1);
  EXPECT_EQ(view_->model()->index(0, 0).data().toString(), QStringLiteral("Źródło 000001"));
  EXPECT_EQ(highlighted(), 2);
  EXPECT_EQ(view_->currentIndex().row(), 48);
  EXPECT_EQ(area().recno(), 2);
}

TEST_F(Browser, EnterAndDoubleClickRunItemSelectedOnTheHighlightedRecord) {
  for (int i = 1; i <= 5; ++i) addRecord(db(), "ZGODA", {{"ZGODA", Value("Zgoda " + std::to_string(i))}});
  open("ZGODA", "ZGODA");
  std::vector<long long> chosen;
  const Value action = makeBlock([&](Args) -> Value {
    chosen.push_back(rodo::host::recordNumber());
    return {};
  });
  browser_.set("ItemSelected", action);
  EXPECT_EQ(browser_.get("itemSelected"), action);
  view_->setFocus();
  QTest::keyClick(view_, Qt::Key_Down);
  db().select(db().open("RCP").number());  // whatever is current, the action gets the browser's record
  QTest::keyClick(view_, Qt::Key_Return);
  const QRect row4 = view_->visualRect(view_->model()->index(3, 0));
  QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {}, row4.center());
  EXPECT_EQ(chosen, (std::vector<long long>{2, 4}));
}

TEST_F(Browser, FocusRunsSetInputFocusAndItemMarkedMakesTheHighlightCurrent) {
  for (int i = 1; i <= 3; ++i) addRecord(db(), "ZGODA", {{"ZGODA", Value("Zgoda " + std::to_string(i))}});
  open("ZGODA", "ZGODA");
  browser_.set("setInputFocus", browser_.get("itemMarked"));
  view_->setFocus();
  QTest::keyClick(view_, Qt::Key_Down);
  auto* elsewhere = new QLineEdit(window_.get());
  elsewhere->show();
  elsewhere->setFocus();
  db().select(db().open("RCP").number());
  view_->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(db().currentNumber(), area_);
  EXPECT_EQ(area().recno(), 2);
}

TEST_F(Browser, RefreshAllReadsTheCountAgainAndKeepsTheHighlightedRecord) {
  for (int i = 1; i <= 3; ++i) addRecord(db(), "ZGODA", {{"ZGODA", Value("Zgoda " + std::to_string(i))}});
  open("ZGODA", "ZGODA");
  view_->setFocus();
  QTest::keyClick(view_, Qt::Key_Down);
  auto other = otherUser();
  addRecord(*other, "ZGODA", {{"ZGODA", Value("Od innego użytkownika")}});
  EXPECT_EQ(browser_.send("RefreshAll"), browser_);
  EXPECT_EQ(view_->model()->rowCount(), 4);
  EXPECT_EQ(highlighted(), 2);
  EXPECT_EQ(view_->model()->index(3, 0).data().toString(), QStringLiteral("Od innego użytkownika"));
}

TEST_F(Browser, LogicalColumnShowsYesOrNo) {
  addRecord(db(), "RNP", {{"OB_NAD", Value(true)}});
  addRecord(db(), "RNP", {{"OB_NAD", Value(false)}});
  open("RNP", "RODZAJ");
  browser_.send("addColumn", rodo::host::fieldAccessor("OB_NAD", "L"), 5, "Zgłoszone", "L", Value(), Value(), true);
  EXPECT_EQ(view_->model()->index(0, 1).data().toString(), QStringLiteral("Tak"));
  EXPECT_EQ(view_->model()->index(1, 1).data().toString(), QStringLiteral("Nie"));
}

TEST_F(Browser, EmptyTableLeavesTheWorkAreaAtItsEnd) {
  open("ZGODA", "ZGODA");
  paint();
  EXPECT_EQ(view_->model()->rowCount(), 0);
  EXPECT_TRUE(area().atEnd());
  EXPECT_EQ(reads_, 0);
}

}  // namespace
}  // namespace rodo::test
