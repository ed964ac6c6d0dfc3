// The browser's model: a window of a few rows onto one work area. Its rows
// are the rows of the screen (the rows that fit, plus the one cut off at the
// bottom), starting at an absolute row `top()` of the work area's order, so
// neither the model nor Qt's headers ever hold anything per record of the
// table. It reads only the rows asked for (count() and recnoAt(row) of the
// work area, never a walk over the table). While it reads a row it makes that
// row's record current, so that the column accessors and the colour action
// read it; afterwards the highlighted ("marked") record is current again.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rodo/data/database.h"
#include "rodo/data/view.h"
#include "rodo/runtime/value.h"

namespace rodo::data {
class WorkArea;
}

namespace rodo::ui::detail {

struct BrowserColumn {
  Value accessor;        // block reading the field of the current record
  int width = 10;        // in characters; 0 hides the column
  std::string header;    // lines joined by "\r"
  char type = 'C';       // 'C' text, 'D' date, 'N' number, 'L' logical
  int sortNumber = 0;    // 0: the column cannot sort
  bool logical = false;  // shown as Tak/Nie
};

class BrowserModel : public QAbstractTableModel {
 public:
  BrowserModel(int areaNumber, QObject* parent);

  // The rows of the window: at most capacity(), fewer at the end of the
  // table. Model row r is the work area's row top() + r.
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  int areaNumber() const { return areaNumber_; }
  rodo::data::WorkArea& area() const;  // an Error when it is closed

  void addColumn(BrowserColumn column);
  const std::vector<BrowserColumn>& columns() const { return columns_; }
  void setColorBlock(Value block);
  const Value& colorBlock() const { return colorBlock_; }
  void setLines(int lines);
  int lines() const { return lines_; }

  // The number of records of the work area, read once and again after
  // refresh(), setOrder() or setView(); 0 when it cannot be read.
  long long total() const;
  // Why the last count could not be read; empty when it was.
  const std::string& countFailure() const { return countFailure_; }
  long long top() const { return top_; }
  int capacity() const { return capacity_; }
  // Shows `capacity` rows from absolute row `top` (clamped to the table).
  // Views see rows inserted or removed at the end and the rest changed; the
  // rows read before are forgotten.
  void setWindow(long long top, int capacity);

  // The record of an absolute row (0 past the end) and the absolute row of a
  // record (-1 when it is not in the table).
  long long recnoAt(long long row) const;
  long long rowOf(long long recno) const;

  // Estimated rows of a large order numbered again (WorkArea::renumbered):
  // the window's top moves with them, so that it shows the same records,
  // and the hook hears by how much (and whether the window's row count
  // changed with it, which Qt has not been told). renumbered() adds up the
  // moves followed.
  void onRenumbered(std::function<void(long long by, bool rowsChanged)> hook) { renumberedHook_ = std::move(hook); }
  long long renumbered() const { return followed_.value_or(0); }
  // Tells the views the window anew (a reset) after its row count changed.
  void announceWindow();

  // The highlighted record; makeMarkedCurrent() selects the work area and
  // positions it there.
  void setMarked(long long recno) { marked_ = recno; }
  long long marked() const { return marked_; }
  void makeMarkedCurrent() const;

  // Forgets what was read and counts the rows again (a reset).
  void refresh();
  // Sorts the work area by the order (a reset); an order the table lacks is
  // an Error and changes nothing.
  void setOrder(int order);
  // Shows the records of the view in its order (a reset); a view the table
  // cannot give is an Error and changes nothing.
  void setView(rodo::data::View view);
  // The work area's view; the plain one when the area is closed.
  rodo::data::View view() const;

  // Between these, rows are read without going back to the marked record
  // after each, all from one read snapshot of the database; endPaint() goes
  // back once.
  void beginPaint();
  void endPaint();

 private:
  struct Row {
    std::vector<QString> texts;
    std::optional<QColor> foreground;
    std::optional<QColor> background;
  };
  int windowRows(long long top, int capacity) const;
  const Row& row(int index) const;
  Row readRow(int index) const;
  void restore() const;
  void forgetRows() const;
  QString format(const Value& value, const BrowserColumn& column) const;
  // Moves the window's top with the work area's numbering.
  void follow() const;

  int areaNumber_;
  std::vector<BrowserColumn> columns_;
  Value colorBlock_;
  int lines_ = 1;
  long long marked_ = 0;
  mutable long long count_ = -1;
  mutable std::string countFailure_;
  mutable long long top_ = 0;  // follows the numbering while rows are read
  int capacity_ = 0;
  // The rows of the window read so far, by model row: never more than the
  // window, and read afresh at every paint.
  mutable std::vector<std::optional<Row>> rows_;
  mutable bool painting_ = false;
  mutable bool moved_ = false;                 // the area was moved off the marked record
  mutable int savedArea_ = 0;                  // the work area current before it was moved
  mutable std::optional<long long> followed_;  // the work area's renumbered() followed
  std::function<void(long long, bool)> renumberedHook_;
  // What the rows of one paint are read from.
  std::optional<rodo::data::Database::ReadSnapshot> snapshot_;
};

}  // namespace rodo::ui::detail
