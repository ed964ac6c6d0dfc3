#include "browser_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "database_wait.h"
#include "rodo/data/database.h"
#include "rodo/runtime/object.h"
#include "rodo/ui/area.h"
#include "rodo/ui/ui.h"

namespace rodo::ui::detail {
namespace {

// Sets a flag for the life of a scope.
class Flag {
 public:
  explicit Flag(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
  ~Flag() { flag_ = before_; }
  Flag(const Flag&) = delete;
  Flag& operator=(const Flag&) = delete;

 private:
  bool& flag_;
  bool before_;
};

int toInt(long long n) { return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX)); }

// How often the view asks whether another process committed: one cheap
// question (SQLite: a pragma), no table read while nothing changed.
constexpr int kWatchMs = 250;

}  // namespace

BrowserView::BrowserView(int areaNumber, QWidget* parent)
    : QTableView(parent),
      model_(new BrowserModel(areaNumber, this)),
      bar_(new QScrollBar(Qt::Vertical, this)),
      watch_(new QTimer(this)) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTabKeyNavigation(false);
  setWordWrap(true);
  setTextElideMode(Qt::ElideRight);
  setCornerButtonEnabled(false);
  // Dragging past the edge would scroll Qt's rows; the window moves instead.
  setAutoScroll(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The arrow stands on the sorted column only (none while records come in
  // the order of their numbers); the header's own flip on a click is put
  // right by sortByColumn.
  horizontalHeader()->setSortIndicatorShown(true);
  horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    guarded([&] { sortByColumn(column); });
    showSortIndicator();
  });

  // Qt's vertical scroll bar would scroll only the few rows of the window:
  // it stays hidden, and the bar over all the records takes its place.
  QTableView::verticalScrollBar()->hide();
  addScrollBarWidget(bar_, Qt::AlignTop);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // on while the table is longer than the screen
  bar_->setObjectName(QStringLiteral("recordScrollBar"));
  bar_->setSingleStep(1);
  connect(bar_, &QScrollBar::valueChanged, this, [this](int top) {
    if (!applying_) guarded([&] { scrollToRow(top); });
  });

  setModel(model_);
  setLines(1);
  // The rows held here move with the numbering; Qt hears of the window
  // once the reading that moved it is over.
  model_->onRenumbered([this](long long by, bool rowsChanged) {
    if (highlighted_ >= 0) highlighted_ += by;
    if (lastRow_ >= 0) lastRow_ += by;
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<BrowserView>(this), rowsChanged] {
          if (!self) return;
          guarded([&] {
            if (rowsChanged) self->model_->announceWindow();
            if (self->highlighted_ >= 0)
              self->showRows(self->model_->top(), self->highlighted_);
            else
              self->updateScrollBar();
          });
        },
        Qt::QueuedConnection);
  });

  try {
    seen_ = database().externalVersion();
  } catch (const std::exception&) {
  }
  watch_->setInterval(kWatchMs);
  connect(watch_, &QTimer::timeout, this, &BrowserView::noticeOthers);
  watch_->start();

  QPointer<BrowserView> self(this);
  itemMarked_ = makeBlock([self](Args) -> Value {
    if (self) self->model_->makeMarkedCurrent();
    return {};
  });
}

void BrowserView::addColumn(BrowserColumn column) {
  const int width = column.width;
  QString header = QString::fromStdString(column.header);
  model_->addColumn(std::move(column));
  const int index = model_->columnCount() - 1;
  if (width <= 0) {
    setColumnHidden(index, true);
  } else {
    const QFontMetrics fm(font());
    int headerWidth = 0;
    for (const QString& line : header.split(QLatin1Char('\r')))
      headerWidth = std::max(headerWidth, horizontalHeader()->fontMetrics().horizontalAdvance(line));
    int dataWidth = width * fm.averageCharWidth();
    // Digits are wider than the average letter: a date column fits a date.
    if (model_->columns().back().type == 'D')
      dataWidth = std::max(dataWidth, fm.horizontalAdvance(QStringLiteral("00.00.0000")));
    setColumnWidth(index, std::max(dataWidth, headerWidth) + 12);
  }
  if (!currentIndex().isValid() && model_->rowCount() > 0)
    highlightRecord(model_->marked());
  else if (currentIndex().isValid())  // the highlight spans the new column too
    selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void BrowserView::setLines(int lines) {
  model_->setLines(lines);
  // The header holds a section per row of the window only, so this costs
  // the same for any table.
  verticalHeader()->setDefaultSectionSize(std::max(1, lines) * fontMetrics().lineSpacing() + 6);
  fitWindow();
  viewport()->update();
}

int BrowserView::pageRows() const {
  const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
  return std::max(1, viewport()->height() / rowHeight);
}

int BrowserView::firstVisibleColumn() const {
  for (int c = 0; c < model_->columnCount(); ++c)
    if (!isColumnHidden(c)) return c;
  return 0;
}

bool BrowserView::showRows(long long top, long long row) {
  const long long before = model_->marked();
  const long long total = model_->total();
  const int page = pageRows();
  if (total <= 0) {
    {
      Flag applying(applying_);
      model_->setWindow(0, page + 1);
    }
    highlighted_ = -1;
    model_->setMarked(0);
    updateScrollBar();
    return before != 0;
  }
  row = std::clamp<long long>(row, 0, total - 1);
  top = std::clamp<long long>(top, 0, std::max<long long>(0, total - page));
  if (row < top)
    top = row;
  else if (row >= top + page)
    top = row - page + 1;
  highlighted_ = row;
  lastRow_ = row;
  const long long seen = model_->renumbered();
  const long long recno = model_->recnoAt(row);
  // Numbered again while read: the same records, at rows moved by as much.
  if (const long long by = model_->renumbered() - seen) top += by, row += by;
  model_->setMarked(recno);
  {
    Flag applying(applying_);
    model_->setWindow(top, page + 1);
    if (model_->columnCount() > 0) {
      int column = currentIndex().column();
      if (column < 0 || isColumnHidden(column)) column = firstVisibleColumn();
      const QModelIndex index = model_->index(static_cast<int>(row - model_->top()), column);
      const auto rows = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
      if (currentIndex() != index)
        selectionModel()->setCurrentIndex(index, rows);
      else if (!selectionModel()->isRowSelected(index.row(), {}))
        selectionModel()->select(index, rows);
    }
  }
  updateScrollBar();
  keepQtUnscrolled();
  return model_->marked() != before;
}

void BrowserView::markedMoved() {
  if (itemMarked_.isBlock()) guarded([&] { itemMarked_.call(); });
}

void BrowserView::highlightRecord(long long recno) {
  const long long total = model_->total();
  long long row = model_->rowOf(recno);
  if (row < 0 && total > 0) row = std::clamp<long long>(lastRow_ < 0 ? 0 : lastRow_, 0, total - 1);
  // The highlight keeps its line on screen, so that a sort or a refresh does
  // not make the eye search for it.
  const long long line = std::clamp<long long>(highlighted_ < 0 ? 0 : highlighted_ - model_->top(), 0, pageRows() - 1);
  showRows(row - line, row);
  model_->makeMarkedCurrent();
}

void BrowserView::highlightRow(long long row) {
  if (showRows(model_->top(), row)) markedMoved();
}

void BrowserView::scrollToRow(long long top) {
  const long long total = model_->total();
  const int page = pageRows();
  top = std::clamp<long long>(top, 0, std::max<long long>(0, total - page));
  const long long row = std::clamp<long long>(highlighted_ < 0 ? top : highlighted_, top, top + page - 1);
  if (showRows(top, row)) markedMoved();
}

void BrowserView::refreshAll() {
  const long long keep = model_->marked();
  model_->refresh();  // clears the current index
  highlightRecord(keep);
}

void BrowserView::noticeOthers() {
  if (!isVisible() || databaseWaiting()) return;
  // A dialog over this window, or a form or printout of this register: they
  // work on the area and would find it moved; the changes show once they end.
  QWidget* modal = QApplication::activeModalWidget();
  if ((modal && modal != window()) || hold_.use_count() > 1) return;
  try {
    rodo::data::Database& db = database();
    const long long version = db.externalVersion();
    if (version == seen_) return;
    seen_ = version;
    // Whichever work area was current stays current: a look at the table is
    // no choice of the user's.
    const int current = db.currentNumber();
    refreshAll();
    if (current != 0 && current != model_->areaNumber() && db.area(current)) db.select(current);
  } catch (const std::exception& e) {
    qWarning("browser: %s", e.what());
  }
}

void BrowserView::chooseCurrent() {
  model_->makeMarkedCurrent();
  if (itemSelected_.isBlock()) itemSelected_.call();
}

void BrowserView::sortByColumn(int column) {
  if (column < 0 || column >= model_->columnCount()) return;
  const int order = model_->columns()[static_cast<std::size_t>(column)].sortNumber;
  if (order <= 0) return;
  rodo::data::View view = model_->view();
  view.descending = view.order == order && !view.descending;
  view.order = order;
  setView(std::move(view), false);
}

void BrowserView::setView(rodo::data::View view, bool toFirst) {
  const long long keep = model_->marked();
  model_->setView(std::move(view));
  showSortIndicator();
  if (toFirst) {
    if (showRows(0, 0)) markedMoved();
    model_->makeMarkedCurrent();
    return;
  }
  // A record the view leaves out gives way to the first row, not to some
  // row at the old place.
  lastRow_ = -1;
  highlightRecord(keep);
}

void BrowserView::showSortIndicator() {
  const rodo::data::View view = model_->view();
  int section = -1;
  for (int c = 0; view.order > 0 && c < model_->columnCount() && section < 0; ++c)
    if (!isColumnHidden(c) && model_->columns()[static_cast<std::size_t>(c)].sortNumber == view.order) section = c;
  horizontalHeader()->setSortIndicator(section, view.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void BrowserView::fitWindow() {
  if (fitting_) return;
  Flag fitting(fitting_);
  // Showing or hiding a scroll bar changes the room again: a few rounds settle it.
  for (int round = 0; round < 3 && model_->capacity() != pageRows() + 1; ++round) {
    if (highlighted_ < 0) {
      Flag applying(applying_);
      model_->setWindow(model_->top(), pageRows() + 1);
    } else if (showRows(model_->top(), highlighted_)) {
      markedMoved();
    }
  }
  updateScrollBar();
}

void BrowserView::updateScrollBar() {
  const int page = pageRows();
  const long long last = std::max<long long>(0, model_->total() - page);
  {
    QSignalBlocker block(bar_);
    bar_->setRange(0, toInt(last));
    bar_->setPageStep(page);
    bar_->setValue(toInt(model_->top()));
  }
  const Qt::ScrollBarPolicy policy = last > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  if (verticalScrollBarPolicy() != policy) setVerticalScrollBarPolicy(policy);
}

void BrowserView::keepQtUnscrolled() {
  QScrollBar* own = QTableView::verticalScrollBar();
  if (own->value() != 0) own->setValue(0);
}

void BrowserView::updateGeometries() {
  QTableView::updateGeometries();
  keepQtUnscrolled();
}

void BrowserView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid()) return;
  QModelIndex target = index;
  if (!applying_ && index.row() >= pageRows()) {
    // The row cut off at the bottom: the window moves up to show it whole.
    const long long row = model_->top() + index.row();
    const int column = index.column();
    scrollToRow(row - pageRows() + 1);
    target = model_->index(static_cast<int>(row - model_->top()), column);
    if (!target.isValid()) return;
  }
  QTableView::scrollTo(target, hint);
  keepQtUnscrolled();
}

QItemSelectionModel::SelectionFlags BrowserView::selectionCommand(const QModelIndex& index, const QEvent* event) const {
  if (!index.isValid() || (event && event->type() == QEvent::MouseButtonRelease)) return QItemSelectionModel::NoUpdate;
  return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

void BrowserView::paintEvent(QPaintEvent* event) {
  model_->beginPaint();
  QTableView::paintEvent(event);
  model_->endPaint();
}

void BrowserView::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
    guarded([&] { chooseCurrent(); });
    return;
  }
  if (key == Qt::Key_Escape && modifiers == Qt::NoModifier && escape && escape()) return;
  // A letter, digit or sign starts the search with it. Ctrl and Alt keep
  // their shortcuts, except together: AltGr of a Polish keyboard.
  const bool ctrl = modifiers & Qt::ControlModifier, alt = modifiers & Qt::AltModifier;
  const QString text = event->text();
  if (typed && !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace() && ctrl == alt &&
      !(modifiers & Qt::MetaModifier)) {
    typed(text);
    return;
  }
  // The moves up and down go over the whole table, not only the rows of the
  // window; Ctrl or Shift with them moves the same way.
  if ((modifiers & ~(Qt::ControlModifier | Qt::ShiftModifier)) == Qt::NoModifier) {
    const long long at = std::max<long long>(0, highlighted_);
    const int page = pageRows();
    switch (key) {
      case Qt::Key_Up:
        guarded([&] { highlightRow(at - 1); });
        return;
      case Qt::Key_Down:
        guarded([&] { highlightRow(at + 1); });
        return;
      case Qt::Key_PageUp:
      case Qt::Key_PageDown: {
        // A page on: the highlight keeps its line on screen.
        const long long by = key == Qt::Key_PageUp ? -page : page;
        guarded([&] {
          if (showRows(model_->top() + by, at + by)) markedMoved();
        });
        return;
      }
      case Qt::Key_Home:
        guarded([&] { highlightRow(0); });
        return;
      case Qt::Key_End:
        guarded([&] { highlightRow(model_->total() - 1); });
        return;
      default:
        break;
    }
  }
  QTableView::keyPressEvent(event);
}

void BrowserView::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  if (std::abs(delta.x()) > std::abs(delta.y())) {  // sideways: the columns
    QTableView::wheelEvent(event);
    return;
  }
  // One notch is 120; finer wheels add up to whole rows.
  wheelRest_ += delta.y();
  const int notches = wheelRest_ / 120;
  wheelRest_ -= notches * 120;
  if (notches != 0)
    guarded([&] { scrollToRow(model_->top() - static_cast<long long>(notches) * QApplication::wheelScrollLines()); });
  event->accept();
}

void BrowserView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  guarded([&] { fitWindow(); });
}

void BrowserView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (!index.isValid()) {
    QTableView::mouseDoubleClickEvent(event);
    return;
  }
  if (index.row() != currentIndex().row()) setCurrentIndex(index);
  guarded([&] { chooseCurrent(); });
}

void BrowserView::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  if (inputFocus_.isBlock()) guarded([&] { inputFocus_.call(); });
}

void BrowserView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (applying_ || !current.isValid()) return;
  const long long row = model_->top() + current.row();
  if (row == highlighted_) {  // a column to either side
    scrollTo(current);
    return;
  }
  // A click. As in every list, the window does not move under the mouse,
  // even for the row cut off at the bottom: a double-click must find the
  // same record.
  highlighted_ = row;  // moved with the numbering, should the read renumber
  lastRow_ = row;
  model_->setMarked(model_->recnoAt(row));
  markedMoved();
}

}  // namespace rodo::ui::detail
