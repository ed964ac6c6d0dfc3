#include "browser_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>

#include "rodo/runtime/object.h"
#include "rodo/ui/area.h"

namespace rodo::ui::detail {

BrowserView::BrowserView(int areaNumber, QWidget* parent) : QTableView(parent), model_(new BrowserModel(areaNumber, this)) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTabKeyNavigation(false);
  setWordWrap(true);
  setTextElideMode(Qt::ElideRight);
  setCornerButtonEnabled(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setSortIndicatorShown(false);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { guarded([&] { sortByColumn(column); }); });
  setLines(1);
  // Last: the headers make one section per row, and setting them up
  // afterwards would go over every section of a large table.
  setModel(model_);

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
    if (model_->columns().back().type == 'D') dataWidth = std::max(dataWidth, fm.horizontalAdvance(QStringLiteral("00.00.0000")));
    setColumnWidth(index, std::max(dataWidth, headerWidth) + 12);
  }
  if (!currentIndex().isValid() && model_->rowCount() > 0)
    highlightRecord(model_->marked());
  else if (currentIndex().isValid())  // the highlight spans the new column too
    selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void BrowserView::setLines(int lines) {
  model_->setLines(lines);
  const int height = std::max(1, lines) * fontMetrics().lineSpacing() + 6;
  QHeaderView* rows = verticalHeader();
  if (rows->defaultSectionSize() == height) return;
  if (model_->rowCount() < 1000) {
    rows->setDefaultSectionSize(height);
    return;
  }
  // The header resizes every one of its sections, a million for a large
  // table, each with a signal. Without rows it has none: take them away for
  // the moment, then the rows come back at the new height in one go.
  const long long keep = model_->marked();
  model_->setRowsShown(false);
  rows->setDefaultSectionSize(height);
  model_->setRowsShown(true);
  highlightRecord(keep);
}

int BrowserView::firstVisibleColumn() const {
  for (int c = 0; c < model_->columnCount(); ++c)
    if (!isColumnHidden(c)) return c;
  return 0;
}

void BrowserView::selectRow(int row) {
  if (row < 0 || model_->columnCount() == 0) {
    // Without a row the marked record is the one the work area was given.
    model_->makeMarkedCurrent();
    return;
  }
  int column = currentIndex().column();
  if (column < 0 || isColumnHidden(column)) column = firstVisibleColumn();
  const QModelIndex index = model_->index(row, column);
  setCurrentIndex(index);
  scrollTo(index);
}

void BrowserView::highlightRecord(long long recno) {
  const int count = model_->rowCount();
  int row = model_->rowOf(recno);
  if (row < 0 && count > 0) row = std::clamp(lastRow_ < 0 ? 0 : lastRow_, 0, count - 1);
  if (row < 0) {
    model_->setMarked(0);
    model_->makeMarkedCurrent();
    return;
  }
  model_->setMarked(model_->recnoAt(row));
  if (model_->columnCount() == 0) {
    model_->makeMarkedCurrent();
    return;
  }
  if (currentIndex().row() == row) {
    model_->makeMarkedCurrent();
    return;
  }
  selectRow(row);
}

void BrowserView::refreshAll() {
  const long long keep = model_->marked();
  model_->refresh();  // clears the current index
  highlightRecord(keep);
}

void BrowserView::chooseCurrent() {
  model_->makeMarkedCurrent();
  if (itemSelected_.isBlock()) itemSelected_.call();
}

void BrowserView::sortByColumn(int column) {
  if (column < 0 || column >= model_->columnCount()) return;
  const int order = model_->columns()[column].sortNumber;
  if (order <= 0) return;
  const long long keep = model_->marked();
  model_->setOrder(order);
  horizontalHeader()->setSortIndicatorShown(true);
  horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
  lastRow_ = -1;
  highlightRecord(keep);
}

void BrowserView::paintEvent(QPaintEvent* event) {
  model_->beginPaint();
  QTableView::paintEvent(event);
  model_->endPaint();
}

void BrowserView::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
    guarded([&] { chooseCurrent(); });
    return;
  }
  // Home and End go to the first and last row, as in every list.
  if ((key == Qt::Key_Home || key == Qt::Key_End) && event->modifiers() == Qt::NoModifier &&
      model_->rowCount() > 0) {
    selectRow(key == Qt::Key_Home ? 0 : model_->rowCount() - 1);
    return;
  }
  QTableView::keyPressEvent(event);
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
  if (!current.isValid()) return;
  if (current.row() == previous.row() && previous.isValid()) return;
  lastRow_ = current.row();
  model_->setMarked(model_->recnoAt(current.row()));
  if (itemMarked_.isBlock()) guarded([&] { itemMarked_.call(); });
}

}  // namespace rodo::ui::detail
