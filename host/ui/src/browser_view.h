// The browser's table view: rows of one work area, a highlighted row whose
// record is current, Enter and double-click running the chosen-row action,
// headers with a sort number sorting through the work area's index.
#pragma once

#include <QTableView>

#include "browser_model.h"

namespace rodo::ui::detail {

class BrowserView : public QTableView {
 public:
  BrowserView(int areaNumber, QWidget* parent);

  BrowserModel* browserModel() const { return model_; }

  void addColumn(BrowserColumn column);
  void setLines(int lines);

  void setItemSelected(Value block) { itemSelected_ = std::move(block); }
  const Value& itemSelected() const { return itemSelected_; }
  void setInputFocus(Value block) { inputFocus_ = std::move(block); }
  const Value& inputFocus() const { return inputFocus_; }
  // The action run when the highlight moves: makes the highlighted record
  // current.
  const Value& itemMarked() const { return itemMarked_; }

  // Highlights the row of the record (or the nearest row when it is gone)
  // and makes it current.
  void highlightRecord(long long recno);
  // Reads the count and the visible rows again, keeping the highlighted
  // record when it still exists.
  void refreshAll();
  // Makes the highlighted record current and runs the chosen-row action.
  void chooseCurrent();
  // Sorts by the column's sort number, keeping the highlighted record.
  void sortByColumn(int column);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  // Typing letters would search every row for a match; the browser reads only
  // what it shows, so there is no such search.
  void keyboardSearch(const QString&) override {}

 private:
  int firstVisibleColumn() const;
  void selectRow(int row);

  BrowserModel* model_;
  Value itemSelected_;
  Value inputFocus_;
  Value itemMarked_;
  int lastRow_ = -1;
};

}  // namespace rodo::ui::detail
