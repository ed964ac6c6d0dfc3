// PROSTAPRZEGLADARKA over real tables: it reads only the rows it paints, makes
// each painted row current for the accessors and the colour action, and
// leaves the highlighted record current. Over a long table it shows a window
// of the screen's rows: the keys, the wheel and the scroll bar move over the
// whole table, and the highlighted row is always on screen.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "param_name.h"
#include "records.h"
#include "rodo/runtime/functions.h"
#include "rodo/runtime/host.h"
#include "rodo/ui/ui.h"
#include "ui_fixture.h"

namespace rodo::test {
namespace {

using rodo::host::hostClass;

// The name fillSources gives the source with that number: "Źródło 000042".
QString sourceName(long long number) {
  char name[32];
  std::snprintf(name, sizeof name, "Źródło %06lld", number);
  return QString::fromUtf8(name);
}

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
                    const Value value = rodo::host::field(field);
                    if (duringRead_) duringRead_(value);
                    return value;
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
  // The record the browser holds highlighted (and current).
  long long highlighted() { return area().recno(); }
  // What the person sees highlighted: the first column of the one selected
  // row, which must lie wholly on screen.
  QString shownHighlight() {
    const QModelIndexList rows = view_->selectionModel()->selectedRows(0);
    if (rows.size() != 1) return QStringLiteral("<%1 rows selected>").arg(rows.size());
    const QRect r = view_->visualRect(rows[0]);
    if (r.top() < 0 || r.bottom() >= view_->viewport()->height()) return QStringLiteral("<off screen>");
    return rows[0].data().toString();
  }
  // The screen line of the highlight, counted from 0 at the top.
  int highlightLine() {
    const QModelIndexList rows = view_->selectionModel()->selectedRows(0);
    return rows.size() == 1 ? rows[0].row() : -1;
  }
  // The rows that fit on screen whole, as the person counts them.
  int pageRows() { return view_->viewport()->height() / view_->verticalHeader()->defaultSectionSize(); }
  // The scroll bar the person uses, over all the records (Qt's own stays
  // hidden).
  QScrollBar* scrollBar() { return view_->findChild<QScrollBar*>(QStringLiteral("recordScrollBar")); }
  QString shownAt(int line) { return view_->model()->index(line, 0).data().toString(); }

  std::unique_ptr<QWidget> window_;
  Value browser_;
  QTableView* view_ = nullptr;
  int area_ = 0;
  int reads_ = 0;
  std::set<long long> readRecords_;
  std::function<void(const Value&)> duringRead_;  // told each value read
};

TEST_F(Browser, CreateOpensTheTableAndMakesItsWorkAreaCurrent) {
  addRecord(db(), "ZGODA", {{"ZGODA", Value("Marketing")}});
  const int before = db().currentNumber();
  open("ZGODA", "ZGODA");
  EXPECT_NE(db().currentNumber(), before);
  EXPECT_EQ(db().current().table(), "ZGODA");
  EXPECT_EQ(rodo::host::recordNumber(), 1);  // the first row is highlighted and current
  EXPECT_EQ(shownHighlight(), QStringLiteral("Marketing"));
  EXPECT_EQ(view_->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nazwa\npozycji"));
  EXPECT_FALSE(scrollBar()->isVisible());  // everything is on screen
}

TEST_F(Browser, ReadsOnlyTheRowsItPaintsOfALargeTable) {
  constexpr long long kRows = 100000;
  fillSources(db(), kRows);
  open("ZRODLO", "ZRODLO");
  paint();
  const int visible = pageRows() + 1;  // and the row cut off at the bottom
  EXPECT_GT(reads_, 0);
  EXPECT_LE(static_cast<int>(readRecords_.size()), visible);
  EXPECT_LE(*readRecords_.rbegin(), visible);
  // The view holds the screen's rows, not the table's; the scroll bar goes
  // over the whole table.
  EXPECT_LE(view_->model()->rowCount(), visible);
  EXPECT_EQ(view_->verticalHeader()->count(), view_->model()->rowCount());
  ASSERT_NE(scrollBar(), nullptr);
  EXPECT_TRUE(scrollBar()->isVisible());
  EXPECT_EQ(scrollBar()->maximum(), kRows - pageRows());
  EXPECT_EQ(scrollBar()->pageStep(), pageRows());

  // Taller rows on a large table: the highlight and its record stay.
  const int oneLine = view_->verticalHeader()->defaultSectionSize();
  browser_.set("wiersze", 3);
  EXPECT_GT(view_->verticalHeader()->defaultSectionSize(), 2 * oneLine);
  EXPECT_LE(view_->model()->rowCount(), pageRows() + 1);
  EXPECT_EQ(highlighted(), 1);
  EXPECT_EQ(shownHighlight(), sourceName(kRows));
  paint();

  view_->setFocus();
  readRecords_.clear();
  QTest::keyClick(view_, Qt::Key_End);
  paint();
  EXPECT_EQ(highlighted(), kRows);
  EXPECT_EQ(shownHighlight(), sourceName(1));
  EXPECT_EQ(scrollBar()->value(), scrollBar()->maximum());
  QTest::keyClick(view_, Qt::Key_Home);
  paint();
  EXPECT_EQ(highlighted(), 1);
  EXPECT_EQ(shownHighlight(), sourceName(kRows));
  EXPECT_EQ(scrollBar()->value(), 0);
  // Nothing between the first and the last screenful was read.
  for (long long record : readRecords_) EXPECT_TRUE(record <= visible || record > kRows - visible) << record;
  EXPECT_LE(reads_, 8 * visible);
}

// Each key from a row in the middle of a long table, in the record order
// (row r shows record r + 1, named sourceName(kRows - r)).
struct PageKeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  long long from;  // the row highlighted before the key; -1 for the last
  // The row highlighted after it: a row, or a number of pages from `from`.
  long long to;
  int pages;
};

class BrowserKeys : public Browser, public ::testing::WithParamInterface<PageKeyCase> {
 protected:
  static constexpr long long kRows = 300;
};

TEST_P(BrowserKeys, MoveTheHighlightOverTheWholeTableKeepingItOnScreen) {
  const PageKeyCase& c = GetParam();
  fillSources(db(), kRows);
  open("ZRODLO", "ZRODLO");
  view_->setFocus();
  const long long from = c.from < 0 ? kRows - 1 : c.from;
  // Getting there by keys, a row at a time past the first page.
  for (long long r = 0; r < from; ++r) QTest::keyClick(view_, Qt::Key_Down);
  ASSERT_EQ(highlighted(), from + 1);
  const int page = pageRows();
  const long long to = std::clamp<long long>(c.pages ? from + c.pages * page : c.to, 0, kRows - 1);
  const int lineBefore = highlightLine();

  db().select(db().open("RCP").number());  // whatever is current, a move makes the highlighted record current
  QTest::keyClick(view_, c.key, c.modifiers);
  paint();
  EXPECT_EQ(highlighted(), to + 1);
  if (to != from) {
    EXPECT_EQ(db().currentNumber(), area_);
  }
  EXPECT_EQ(shownHighlight(), sourceName(kRows - to));
  // The window starts where the scroll bar says.
  EXPECT_EQ(shownAt(0), sourceName(kRows - scrollBar()->value()));
  if (c.pages != 0 && scrollBar()->value() != 0 && scrollBar()->value() != scrollBar()->maximum()) {
    EXPECT_EQ(highlightLine(), lineBefore);  // a page on, the same line on screen
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BrowserKeys,
    ::testing::Values(PageKeyCase{"DownFromTheLastLineScrolls", Qt::Key_Down, {}, 40, 41, 0},
                      PageKeyCase{"Up", Qt::Key_Up, {}, 40, 39, 0},
                      PageKeyCase{"UpOnTheFirstRowStays", Qt::Key_Up, {}, 0, 0, 0},
                      PageKeyCase{"DownOnTheLastRowStays", Qt::Key_Down, {}, -1, 299, 0},
                      PageKeyCase{"PageDown", Qt::Key_PageDown, {}, 40, 0, 1},
                      PageKeyCase{"PageUp", Qt::Key_PageUp, {}, 100, 0, -1},
                      PageKeyCase{"PageUpNearTheTopGoesToTheFirstRow", Qt::Key_PageUp, {}, 3, 0, 0},
                      PageKeyCase{"PageDownNearTheEndGoesToTheLastRow", Qt::Key_PageDown, {}, 297, 299, 0},
                      PageKeyCase{"Home", Qt::Key_Home, {}, 100, 0, 0}, PageKeyCase{"End", Qt::Key_End, {}, 100, 299, 0},
                      PageKeyCase{"CtrlHome", Qt::Key_Home, Qt::ControlModifier, 100, 0, 0},
                      PageKeyCase{"CtrlEnd", Qt::Key_End, Qt::ControlModifier, 100, 299, 0},
                      PageKeyCase{"KeypadDown", Qt::Key_Down, Qt::KeypadModifier, 40, 41, 0}),
    ByName());

TEST_F(Browser, WheelAndScrollBarMoveTheWindowAndTheHighlightStaysOnScreen) {
  constexpr long long kRows = 5000;
  fillSources(db(), kRows);
  open("ZRODLO", "ZRODLO");
  view_->setFocus();
  QTest::keyClick(view_, Qt::Key_Down);
  QTest::keyClick(view_, Qt::Key_Down);
  ASSERT_EQ(highlighted(), 3);
  const int page = pageRows();

  // The bar dragged far down: the window is there at once, the highlight on
  // its first row, made current; nothing in between is read.
  readRecords_.clear();
  scrollBar()->setValue(3000);
  paint();
  EXPECT_EQ(shownAt(0), sourceName(kRows - 3000));
  EXPECT_EQ(highlighted(), 3001);
  EXPECT_EQ(shownHighlight(), sourceName(kRows - 3000));
  for (long long record : readRecords_) EXPECT_TRUE(record > 3000 && record <= 3001 + page) << record;

  // One notch of the wheel towards the person: three rows on; the
  // highlight's record is still on screen and stays.
  QTest::keyClick(view_, Qt::Key_Down);
  QTest::keyClick(view_, Qt::Key_Down);
  QTest::keyClick(view_, Qt::Key_Down);
  QTest::keyClick(view_, Qt::Key_Down);
  ASSERT_EQ(highlighted(), 3005);
  const QPoint at = view_->viewport()->rect().center();
  auto wheel = [&](int delta) {
    QWheelEvent event(at, view_->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view_->viewport(), &event);
  };
  wheel(-120);
  EXPECT_EQ(scrollBar()->value(), 3000 + QApplication::wheelScrollLines());
  EXPECT_EQ(highlighted(), 3005);
  EXPECT_EQ(shownHighlight(), sourceName(kRows - 3004));
  // Half notches add up.
  wheel(60);
  EXPECT_EQ(scrollBar()->value(), 3000 + QApplication::wheelScrollLines());
  wheel(60);
  EXPECT_EQ(scrollBar()->value(), 3000);
  // Further up the highlight would leave the screen: it keeps to the last
  // whole line, on the record shown there.
  const int notches = page / QApplication::wheelScrollLines() + 2;
  wheel(120 * notches);
  const long long top = scrollBar()->value();
  EXPECT_EQ(top, 3000 - notches * QApplication::wheelScrollLines());
  EXPECT_EQ(highlighted(), top + page);
  EXPECT_EQ(highlightLine(), page - 1);
  EXPECT_EQ(shownHighlight(), sourceName(kRows - (top + page - 1)));
  // Past the top the window stops at the first row.
  wheel(120 * 2000);
  EXPECT_EQ(scrollBar()->value(), 0);
  EXPECT_EQ(shownAt(0), sourceName(kRows));
}

TEST_F(Browser, ClickingTheRowCutOffAtTheBottomHighlightsItWhereItIs) {
  fillSources(db(), 200);
  open("ZRODLO", "ZRODLO");
  std::vector<long long> chosen;
  browser_.set("ItemSelected", makeBlock([&](Args) -> Value {
                 chosen.push_back(rodo::host::recordNumber());
                 return {};
               }));
  // A window whose last line shows half a row.
  const int rowHeight = view_->verticalHeader()->defaultSectionSize();
  window_->resize(600, 420 + rowHeight / 2 - view_->viewport()->height() % rowHeight);
  QApplication::processEvents();
  const int page = pageRows();
  ASSERT_EQ(view_->model()->rowCount(), page + 1);
  const QRect cut = view_->visualRect(view_->model()->index(page, 0));
  ASSERT_GT(cut.bottom(), view_->viewport()->height() - 1);
  ASSERT_LT(cut.top() + 2, view_->viewport()->height());
  const QPoint onIt(cut.center().x(), cut.top() + 2);
  // The window does not move under the mouse: a double-click there chooses
  // the record clicked.
  QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, onIt);
  EXPECT_EQ(highlighted(), page + 1);
  EXPECT_EQ(highlightLine(), page);
  EXPECT_EQ(scrollBar()->value(), 0);
  QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {}, onIt);
  EXPECT_EQ(chosen, (std::vector<long long>{page + 1}));
  // The next row down comes wholly into view.
  view_->setFocus();
  QTest::keyClick(view_, Qt::Key_Down);
  EXPECT_EQ(highlighted(), page + 2);
  EXPECT_EQ(shownHighlight(), sourceName(200 - page - 1));
  EXPECT_EQ(scrollBar()->value(), 2);
  // Ctrl+click on the highlighted row does not take the highlight away.
  const QRect row = view_->visualRect(view_->selectionModel()->selectedRows(0).value(0));
  QTest::mouseClick(view_->viewport(), Qt::LeftButton, Qt::ControlModifier, row.center());
  EXPECT_EQ(shownHighlight(), sourceName(200 - page - 1));
  EXPECT_EQ(highlighted(), page + 2);
}

TEST_F(Browser, ResizingShowsMoreOrFewerRowsAndKeepsTheHighlight) {
  fillSources(db(), 500);
  open("ZRODLO", "ZRODLO");
  view_->setFocus();
  for (int i = 0; i < 8; ++i) QTest::keyClick(view_, Qt::Key_Down);
  ASSERT_EQ(highlighted(), 9);
  window_->resize(600, 800);
  QApplication::processEvents();
  EXPECT_EQ(view_->model()->rowCount(), pageRows() + 1);
  EXPECT_EQ(scrollBar()->maximum(), 500 - pageRows());
  EXPECT_EQ(highlighted(), 9);
  EXPECT_EQ(shownHighlight(), sourceName(500 - 8));
  // So low that the highlighted line no longer fits: the window follows it.
  const int rowHeight = view_->verticalHeader()->defaultSectionSize();
  window_->resize(600, window_->height() - view_->viewport()->height() + 3 * rowHeight + rowHeight / 2);
  QApplication::processEvents();
  EXPECT_EQ(pageRows(), 3);
  EXPECT_EQ(view_->model()->rowCount(), pageRows() + 1);
  EXPECT_EQ(highlighted(), 9);
  EXPECT_EQ(shownHighlight(), sourceName(500 - 8));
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
  for (int row = 0; row < 5; ++row) EXPECT_EQ(shownAt(row).toStdString(), "Zgoda " + std::to_string(row + 1));
  EXPECT_EQ(area().recno(), 3);
  // The same after the window moved: the rows show the records below.
  QTest::keyClick(view_, Qt::Key_End);
  db().select(other);
  coloured.clear();
  paint();
  ASSERT_FALSE(coloured.empty());
  for (const auto& [record, name] : coloured) EXPECT_EQ(name, "Zgoda " + std::to_string(record));
  EXPECT_EQ(coloured.back().first, 30);
  EXPECT_EQ(db().currentNumber(), other);
  EXPECT_EQ(area().recno(), 30);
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
  constexpr long long kRows = 200;
  fillSources(db(), kRows);  // record 1 is "Źródło 000200"
  open("ZRODLO", "ZRODLO");
  browser_.send("addColumn", makeBlock([](Args) -> Value { return Value(rodo::host::recordNumber()); }), 5, "Nr", "N",
                Value(), Value());
  view_->setFocus();
  for (int i = 0; i < 99; ++i) QTest::keyClick(view_, Qt::Key_Down);
  ASSERT_EQ(highlighted(), 100);  // "Źródło 000101", the 101st by name
  const int line = highlightLine();
  QHeaderView* header = view_->horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
  EXPECT_EQ(area().order(), 0);  // no sort number: nothing happens
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 5, 5));
  EXPECT_EQ(area().order(), 1);
  EXPECT_EQ(highlighted(), 100);
  EXPECT_EQ(shownHighlight(), sourceName(101));
  EXPECT_EQ(highlightLine(), line);  // where the eye left it
  EXPECT_EQ(scrollBar()->value(), 100 - line);
  EXPECT_EQ(shownAt(0), sourceName(101 - line));
}

TEST_F(Browser, SortingTakesTheWindowToWhereTheHighlightedRecordNowStands) {
  constexpr long long kRows = 200;
  fillSources(db(), kRows);
  open("ZRODLO", "ZRODLO");
  ASSERT_EQ(highlighted(), 1);  // "Źródło 000200": the last by name
  QHeaderView* header = view_->horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 5, 5));
  EXPECT_EQ(highlighted(), 1);
  EXPECT_EQ(shownHighlight(), sourceName(200));
  EXPECT_EQ(scrollBar()->value(), scrollBar()->maximum());
  EXPECT_EQ(highlightLine(), pageRows() - 1);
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

TEST_F(Browser, EnterChoosesTheHighlightedRecordFarDownALongTable) {
  fillSources(db(), 1000);
  open("ZRODLO", "ZRODLO");
  std::vector<long long> chosen;
  browser_.set("ItemSelected", makeBlock([&](Args) -> Value {
                 chosen.push_back(rodo::host::recordNumber());
                 return {};
               }));
  view_->setFocus();
  QTest::keyClick(view_, Qt::Key_End);
  QTest::keyClick(view_, Qt::Key_PageUp);
  QTest::keyClick(view_, Qt::Key_Return);
  const long long expected = 1000 - pageRows();
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0], expected);
  EXPECT_EQ(shownHighlight(), sourceName(1000 - expected + 1));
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
  EXPECT_EQ(shownHighlight(), QStringLiteral("Zgoda 2"));
  EXPECT_EQ(shownAt(3), QStringLiteral("Od innego użytkownika"));
}

TEST_F(Browser, RefreshAllAfterTheHighlightedLastRecordWentGoesToTheNewLastRow) {
  fillSources(db(), 400);
  open("ZRODLO", "ZRODLO");
  view_->setFocus();
  QTest::keyClick(view_, Qt::Key_End);
  ASSERT_EQ(highlighted(), 400);
  auto other = otherUser();
  {
    rodo::data::WorkArea& theirs = other->open("ZRODLO");
    for (long long record : {400LL, 399LL, 10LL}) {
      theirs.goTo(record);
      theirs.deleteCurrent();
    }
  }
  browser_.send("RefreshAll");
  EXPECT_EQ(scrollBar()->maximum(), 397 - pageRows());
  EXPECT_EQ(scrollBar()->value(), scrollBar()->maximum());
  EXPECT_EQ(highlighted(), 398);
  EXPECT_EQ(shownHighlight(), sourceName(3));
  EXPECT_EQ(view_->model()->rowCount(), pageRows());  // no row past the end
}

TEST_F(Browser, LogicalColumnShowsYesOrNo) {
  addRecord(db(), "RNP", {{"OB_NAD", Value(true)}});
  addRecord(db(), "RNP", {{"OB_NAD", Value(false)}});
  open("RNP", "RODZAJ");
  browser_.send("addColumn", rodo::host::fieldAccessor("OB_NAD", "L"), 5, "Zgłoszone", "L", Value(), Value(), true);
  EXPECT_EQ(view_->model()->index(0, 1).data().toString(), QStringLiteral("Tak"));
  EXPECT_EQ(view_->model()->index(1, 1).data().toString(), QStringLiteral("Nie"));
}

// A register's filters come as values: a malformed one, or one on a field
// that is not a date of the table, is refused naming the fault, and the
// filters shown before stay.
TEST_F(Browser, FiltersMessageIsCheckedBeforeAnythingIsShown) {
  open("RZP", "NAZWISKO");
  const auto term = [](Value field, Value from, Value to, Value empty) {
    return Value::array({field, from, to, empty});
  };
  const Value good = Value::array({Value::array({"Wszystkie", Value::array(std::size_t{0})}),
                                   Value::array({"Wycofane", Value::array({term("DATA_W", Value(), 0, 0)})})});
  const auto filterButtons = [this] {
    QStringList captions;
    for (QToolButton* b : window_->findChildren<QToolButton*>())
      if (b->isCheckable()) captions << b->text();
    return captions;
  };
  EXPECT_TRUE(filterButtons().isEmpty());
  browser_.send("Filtry", good);
  EXPECT_EQ(filterButtons(), (QStringList{"Wszystkie", "Wycofane"}));
  struct Case {
    const char* what;
    Value message;
    const char* told;
  };
  const Case cases[] = {
      {"not an array", Value("Wszystkie"), "tablicy filtrów"},
      {"a filter without terms", Value::array({Value::array({"Wszystkie"})}), "nie jest parą"},
      {"a term of three values", Value::array({Value::array({"X", Value::array({Value::array({"DATA_W", 0, 0})})})}),
       "nie ma postaci"},
      {"a text field", Value::array({Value::array({"X", Value::array({term("NAZWISKO", 0, 0, 0)})})}),
       "nie jest polem daty"},
      {"no such field", Value::array({Value::array({"X", Value::array({term("UP_DO", 0, 0, 0)})})}),
       "nie jest polem daty"},
      {"an unknown empty date", Value::array({Value::array({"X", Value::array({term("DATA_W", 0, 0, 7)})})}),
       "pustej daty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      browser_.send("Filtry", c.message);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.told), std::string::npos) << e.what();
    }
    EXPECT_EQ(filterButtons(), (QStringList{"Wszystkie", "Wycofane"}));
  }
}

TEST_F(Browser, EmptyTableLeavesTheWorkAreaAtItsEnd) {
  open("ZGODA", "ZGODA");
  paint();
  EXPECT_EQ(view_->model()->rowCount(), 0);
  EXPECT_TRUE(area().atEnd());
  EXPECT_EQ(reads_, 0);
  EXPECT_FALSE(scrollBar()->isVisible());
  // Keys and the wheel on nothing do nothing.
  view_->setFocus();
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_End, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Home})
    QTest::keyClick(view_, key);
  EXPECT_TRUE(area().atEnd());
  EXPECT_EQ(shownHighlight(), QStringLiteral("<0 rows selected>"));
}

// Another program (the sqlite3 shell) commits in the middle of a paint of
// more rows than one page of the area: every row of that paint shows the
// register as the paint found it, also those read after the commit. The
// paint leaves no read open (the shell checkpoints the whole log after it),
// and the browser shows the change soon after, as it notices it.
TEST_F(Browser, APaintShowsOneStateWhileAnotherProgramCommits) {
  if (pg()) GTEST_SKIP() << "the sqlite3 shell works on SQLite files";
  const auto shell = [&](const char* sql) {
    QProcess p;
    p.start("sqlite3", {QString::fromStdString(databaseFile().string()), QString::fromUtf8(sql)});
    EXPECT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
  };
  fillSources(db(), 200);
  open("ZRODLO", "ZRODLO");
  window_->resize(600, 2000);  // more rows than a page the area reads at once
  paint();
  const int lines = view_->model()->rowCount();
  ASSERT_GT(lines, 40);
  // A commit before the paint and the browser told to look again, so that
  // the paint reads every row afresh rather than from the rows kept; and a
  // commit during the paint, after its third row.
  shell("UPDATE ZRODLO SET ZRODLO = ZRODLO WHERE RECNO = 200;");
  browser_.send("RefreshAll");
  std::vector<std::string> painted;
  duringRead_ = [&](const Value& value) {
    painted.push_back(value.asText());
    if (painted.size() == 3) shell("UPDATE ZRODLO SET ZRODLO = 'Zmienione ' || RECNO;");
  };
  view_->viewport()->grab();  // one paint, nothing else in between
  duringRead_ = nullptr;
  ASSERT_EQ(painted.size(), static_cast<std::size_t>(lines));
  for (int line = 0; line < lines; ++line)
    EXPECT_EQ(QString::fromStdString(painted[static_cast<std::size_t>(line)]), sourceName(200 - line)) << line;
  EXPECT_TRUE(shell("PRAGMA wal_checkpoint(TRUNCATE);").startsWith(QStringLiteral("0|0|0")));
  for (int i = 0; i < 100 && !shownAt(0).startsWith(QStringLiteral("Zmienione")); ++i) {
    QTest::qWait(50);
    paint();
  }
  EXPECT_EQ(shownAt(0), QStringLiteral("Zmienione 1"));
  EXPECT_EQ(shownAt(lines - 1), QStringLiteral("Zmienione %1").arg(lines));
}

}  // namespace
}  // namespace rodo::test
