// The browser's model: a lazy view of one work area that reads only the rows
// asked for (count() and recnoAt(row) of the work area, never a walk over
// the table). While it reads a row it makes that row's record current, so
// that the column accessors and the colour action read it; afterwards the
// highlighted ("marked") record is current again.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <optional>
#include <unordered_map>
#include <vector>

#include "rodo/runtime/value.h"

namespace rodo::data {
class WorkArea;
}

namespace rodo::ui::detail {

struct BrowserColumn {
  Value accessor;       // block reading the field of the current record
  int width = 10;       // in characters; 0 hides the column
  std::string header;   // lines joined by "\r"
  char type = 'C';      // 'C' text, 'D' date, 'N' number, 'L' logical
  int sortNumber = 0;   // 0: the column cannot sort
  bool logical = false; // shown as Tak/Nie
};

class BrowserModel : public QAbstractTableModel {
 public:
  BrowserModel(int areaNumber, QObject* parent);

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

  // The record of a row (0 past the end) and the row of a record (-1 when it
  // is not in the table).
  long long recnoAt(int row) const;
  int rowOf(long long recno) const;

  // The highlighted record; makeMarkedCurrent() selects the work area and
  // positions it there.
  void setMarked(long long recno) { marked_ = recno; }
  long long marked() const { return marked_; }
  void makeMarkedCurrent() const;

  // Forgets what was read and counts the rows again.
  void refresh();
  // With false, the model shows no rows until shown again (a reset either way).
  void setRowsShown(bool shown);
  void setOrder(int order);

  // Between these, rows are read without going back to the marked record
  // after each; endPaint() goes back once.
  void beginPaint();
  void endPaint();

 private:
  struct Row {
    std::vector<QString> texts;
    std::optional<QColor> foreground;
    std::optional<QColor> background;
  };
  const Row& row(int index) const;
  Row readRow(int index) const;
  void restore() const;
  QString format(const Value& value, const BrowserColumn& column) const;

  int areaNumber_;
  std::vector<BrowserColumn> columns_;
  Value colorBlock_;
  int lines_ = 1;
  long long marked_ = 0;
  mutable long long count_ = -1;
  bool rowsShown_ = true;
  mutable std::unordered_map<int, Row> rows_;
  mutable bool painting_ = false;
  mutable bool moved_ = false;  // the area was moved off the marked record
  mutable int savedArea_ = 0;   // the work area current before it was moved
};

}  // namespace rodo::ui::detail
