/*
 * Presents a work area to Qt as a small window of rows, each read from the database when it is
 * first asked for. data() goes through row(), which answers from the cached rows and calls
 * readRow() on a miss. Reading moves the work area, which is shared with other code, so readRow()
 * notes the area that was current and restore() goes back to it and to the marked record. Between
 * beginPaint() and endPaint() that return is put off until the end, so the two calls must come in
 * pairs. Lookups that may number the rows again are followed by follow(), which shifts the
 * window's top.
 */
#include "browser_model.h"

#include <QDebug>
#include <algorithm>
#include <exception>

#include "controls.h"
#include "database_wait.h"
#include "host_class.h"
#include "rodo/data/database.h"
#include "rodo/ui/ui.h"

namespace rodo::ui::detail {
namespace {

// A value that is no number gives no colour, and data() then answers nothing for that role, which
// leaves the choice to the view.
std::optional<QColor> colourOf(const Value& value) {
  if (!value.isNumber()) return std::nullopt;
  return QColor(redOf(value), greenOf(value), blueOf(value));
}

}  // namespace

BrowserModel::BrowserModel(int areaNumber, QObject* parent) : QAbstractTableModel(parent), areaNumber_(areaNumber) {
  // What the numbering stood at before the first row is read (none yet
  // without a database: the first look then starts from it).
  try {
    if (rodo::data::WorkArea* a = database().area(areaNumber_)) followed_ = a->renumbered();
  } catch (const std::exception&) {
  }
}

rodo::data::WorkArea& BrowserModel::area() const {
  rodo::data::WorkArea* a = database().area(areaNumber_);
  if (!a) throw Error("Obszar roboczy przeglądarki został zamknięty");
  return *a;
}

// A count_ below 0 means not read yet. A failed count is kept as 0 together with its message, so
// it is not tried again at every call but only after count_ is set back to -1. The 0 given during
// a wait is not kept, so the next call after the wait really counts.
long long BrowserModel::total() const {
  if (count_ < 0 && databaseWaiting()) return 0;  // counted once the wait is over
  if (count_ < 0) {
    try {
      count_ = area().count();
      countFailure_.clear();
    } catch (const std::exception& e) {
      qWarning() << "browser count:" << e.what();
      count_ = 0;
      countFailure_ = e.what();
    }
  }
  return count_;
}

// With 100 records, top 95 and capacity 10 this gives 5; a top past the end gives 0 rather than a
// negative number.
int BrowserModel::windowRows(long long top, int capacity) const {
  return static_cast<int>(std::clamp<long long>(total() - top, 0, capacity));
}

int BrowserModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : windowRows(top_, capacity_);
}

int BrowserModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

Qt::ItemFlags BrowserModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant BrowserModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) {
    QString text = qs(columns_[static_cast<std::size_t>(section)].header);
    // The lines of a header are joined by "\r", which has to become a newline for the header to
    // break there.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
  }
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

// The texts and both colours come from the same cached row, so the first role asked for reads the
// whole record and the others find it there.
QVariant BrowserModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() >= columnCount()) return {};
  const auto at = static_cast<std::size_t>(index.column());  // a valid index's column is not negative
  const BrowserColumn& column = columns_[at];
  switch (role) {
    case Qt::DisplayRole: {
      const Row& r = row(index.row());  // no texts for a row outside the window
      return at < r.texts.size() ? r.texts[at] : QString();
    }
    case Qt::ForegroundRole:
      if (auto c = row(index.row()).foreground) return *c;
      return {};
    case Qt::BackgroundRole:
      if (auto c = row(index.row()).background) return *c;
      return {};
    case Qt::TextAlignmentRole: {
      const Qt::Alignment vertical = lines_ > 1 ? Qt::AlignTop : Qt::AlignVCenter;
      if (column.logical || column.type == 'L') return QVariant::fromValue(Qt::AlignHCenter | vertical);
      if (column.type == 'N') return QVariant::fromValue(Qt::AlignRight | vertical);
      return QVariant::fromValue(Qt::AlignLeft | vertical);
    }
    default:
      return {};
  }
}

// The reference points into rows_ or to the shared empty row. It holds only until the rows are
// forgotten or the window changes, so use it at once and do not store it.
const BrowserModel::Row& BrowserModel::row(int index) const {
  static const Row none;
  if (index < 0 || index >= rowCount()) return none;
  if (rows_.size() != static_cast<std::size_t>(capacity_)) rows_.resize(static_cast<std::size_t>(capacity_));
  std::optional<Row>& cached = rows_[static_cast<std::size_t>(index)];
  if (!cached && databaseWaiting()) return none;  // read once the wait is over
  if (!cached) cached = readRow(index);
  return *cached;
}

void BrowserModel::forgetRows() const {
  for (std::optional<Row>& r : rows_) r.reset();
}

BrowserModel::Row BrowserModel::readRow(int index) const {
  Row result;
  result.texts.resize(columns_.size());
  try {
    rodo::data::Database& db = database();
    rodo::data::WorkArea& a = area();
    // Noted at the first move only. During a paint moved_ stays true from row to row, so
    // savedArea_ remains the area that was current before the paint and not the browser's own.
    if (!moved_) {
      savedArea_ = db.currentNumber();
      moved_ = true;
    }
    if (db.currentNumber() != areaNumber_) db.select(areaNumber_);
    const long long recno = a.recnoAt(top_ + index);
    // The lookup above may have numbered the rows again. The top is moved here, after the record
    // number is known, so index still means the same record.
    follow();
    a.goTo(recno);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const BrowserColumn& column = columns_[i];
      // A hidden column, or one without a block, keeps its empty text; its place in texts stays,
      // so that texts and columns_ share one index.
      if (column.width == 0 || !column.accessor.isBlock()) continue;
      // Caught for each column, so that one failing accessor leaves its own cell blank and the
      // rest of the row is still read.
      try {
        result.texts[i] = format(column.accessor.call(), column);
      } catch (const std::exception& e) {
        qWarning() << "browser column" << i + 1 << ":" << e.what();
      }
    }
    if (colorBlock_.isBlock()) {
      try {
        const Value colours = colorBlock_.call();
        // The array counts from 1: the foreground at 1, the background at 2. A shorter array
        // leaves the missing colour unset.
        if (colours.isArray() && colours.size() >= 1) result.foreground = colourOf(colours[1]);
        if (colours.isArray() && colours.size() >= 2) result.background = colourOf(colours[2]);
      } catch (const std::exception& e) {
        qWarning() << "browser colours:" << e.what();
      }
    }
  } catch (const std::exception& e) {
    qWarning() << "browser row" << index << ":" << e.what();
  }
  if (!painting_) restore();
  return result;
}

// Does nothing unless a row was read since the last return. The former area is selected again only
// if it still exists, as it may have been closed meanwhile.
void BrowserModel::restore() const {
  if (!moved_) return;
  moved_ = false;
  try {
    rodo::data::Database& db = database();
    area().goTo(marked_);
    if (savedArea_ != 0 && savedArea_ != areaNumber_ && db.area(savedArea_)) db.select(savedArea_);
  } catch (const std::exception& e) {
    qWarning() << "browser restore:" << e.what();
  }
}

// A logical column shows nil as blank, and a value that is not logical as "Tak" unless it is
// empty. A logical value gets "Tak" or "Nie" whatever the type of its column.
QString BrowserModel::format(const Value& value, const BrowserColumn& column) const {
  if (column.logical || column.type == 'L' || value.isLogical())
    return value.isNil()                                               ? QString()
           : (value.isLogical() ? value.asLogical() : !isEmpty(value)) ? QStringLiteral("Tak")
                                                                       : QStringLiteral("Nie");
  QString text = toWidgetText(value);
  if (lines_ <= 1) text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

void BrowserModel::addColumn(BrowserColumn column) {
  const int at = columnCount();
  beginInsertColumns({}, at, at);
  columns_.push_back(std::move(column));
  // Rows already read hold one text for each earlier column, so they must be read again to fill
  // the new one.
  forgetRows();
  endInsertColumns();
}

void BrowserModel::setColorBlock(Value block) {
  colorBlock_ = std::move(block);
  forgetRows();
  // The corner indexes exist only when there is at least one row and one column.
  if (columnCount() > 0 && rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void BrowserModel::setLines(int lines) {
  lines_ = std::max(1, lines);
  forgetRows();
}

void BrowserModel::setWindow(long long top, int capacity) {
  capacity = std::max(0, capacity);
  // The top stays on an existing row: with 50 records a top of 80 becomes 49, and in an empty
  // table it becomes 0.
  top = std::clamp<long long>(top, 0, std::max<long long>(0, total() - 1));
  if (top == top_ && capacity == capacity_) return;
  const int before = rowCount();
  const int after = windowRows(top, capacity);
  const bool moved = top != top_;
  auto apply = [&] {
    top_ = top;
    capacity_ = capacity;
    rows_.assign(static_cast<std::size_t>(capacity_), std::nullopt);
  };
  // Qt must hear of a changed row count before it changes, so both counts are worked out first and
  // apply() runs between begin and end. Going from 20 rows to 12 removes rows 12 to 19; going back
  // inserts the same ones.
  if (after < before) {
    beginRemoveRows({}, after, before - 1);
    apply();
    endRemoveRows();
  } else if (after > before) {
    beginInsertRows({}, before, after - 1);
    apply();
    endInsertRows();
  } else {
    apply();
  }
  // The rows that stayed now show other records.
  const int kept = std::min(before, after);
  if (moved && kept > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(kept - 1, columnCount() - 1));
}

// Compares the work area's running total of shifts with the one last seen. If it went from 1000 to
// 1040, a top of 200 becomes 240. The first look only sets the starting point. The hook runs last,
// when top_ has already moved.
void BrowserModel::follow() const {
  const long long now = area().renumbered();
  if (!followed_) followed_ = now;
  if (now == *followed_) return;
  const long long by = now - *followed_;
  followed_ = now;
  const int before = windowRows(top_, capacity_);
  top_ = std::max<long long>(0, top_ + by);
  if (renumberedHook_) renumberedHook_(by, windowRows(top_, capacity_) != before);
}

void BrowserModel::announceWindow() {
  beginResetModel();
  forgetRows();
  endResetModel();
}

long long BrowserModel::recnoAt(long long row) const {
  if (row < 0) return 0;
  try {
    const long long recno = area().recnoAt(row);
    follow();
    return recno;
  } catch (const std::exception& e) {
    qWarning() << "browser recnoAt:" << e.what();
    return 0;
  }
}

long long BrowserModel::rowOf(long long recno) const {
  if (recno <= 0) return -1;
  try {
    long long row = area().rowOf(recno);
    follow();
    if (row < 0 || row >= total()) return -1;
    // rowOf may answer a row for a record that is gone; trust it only when
    // the row maps back to the record.
    const long long seen = renumbered();
    // This second lookup may shift the numbering too, so the shift since seen is added to the row.
    // If renumbered() goes from 40 to 55, row 300 is answered as 315.
    const long long found = area().recnoAt(row);
    follow();
    row += renumbered() - seen;
    return found == recno ? row : -1;
  } catch (const std::exception& e) {
    qWarning() << "browser rowOf:" << e.what();
    return -1;
  }
}

// Unlike the lookups above it catches nothing: a closed area or a missing database reaches the
// caller as an Error.
void BrowserModel::makeMarkedCurrent() const {
  rodo::data::Database& db = database();
  if (db.currentNumber() != areaNumber_) db.select(areaNumber_);
  area().goTo(marked_);
}

void BrowserModel::refresh() {
  beginResetModel();
  try {
    area().refresh();
  } catch (const std::exception& e) {
    qWarning() << "browser refresh:" << e.what();
  }
  count_ = -1;
  // The table may have become shorter, so the top is clamped to the new count, which total() reads
  // here.
  top_ = std::clamp<long long>(top_, 0, std::max<long long>(0, total() - 1));
  forgetRows();
  endResetModel();
}

void BrowserModel::setOrder(int order) {
  // Checked before the reset, so that a refused order leaves the view as it was.
  rodo::data::WorkArea& a = area();
  const int before = a.order();
  a.setOrder(order);
  if (order == before) return;
  beginResetModel();
  count_ = -1;
  forgetRows();
  endResetModel();
}

void BrowserModel::setView(rodo::data::View view) {
  rodo::data::WorkArea& a = area();
  // An equal view causes no reset, so the count and the rows read stay valid.
  if (view == a.view()) return;
  a.setView(std::move(view));  // refused before the reset
  beginResetModel();
  count_ = -1;
  forgetRows();
  endResetModel();
}

rodo::data::View BrowserModel::view() const {
  rodo::data::WorkArea* a = database().area(areaNumber_);
  return a ? a->view() : rodo::data::View();
}

// Rows are forgotten at each paint so that it shows the present contents. If the snapshot cannot
// be taken, the paint goes on without one.
void BrowserModel::beginPaint() {
  painting_ = true;
  // While the database waits the rows read last are painted again.
  if (databaseWaiting()) return;
  forgetRows();
  try {
    snapshot_.emplace(database());
  } catch (const std::exception& e) {
    qWarning() << "browser snapshot:" << e.what();
  }
}

void BrowserModel::endPaint() {
  painting_ = false;
  // Goes back to the marked record while the snapshot is still held, and lets go of it last.
  restore();
  snapshot_.reset();
}

}  // namespace rodo::ui::detail
