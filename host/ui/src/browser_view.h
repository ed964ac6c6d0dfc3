// The browser's table view: rows of one work area, a highlighted row whose
// record is current, Enter and double-click running the chosen-row action,
// headers with a sort number sorting through the work area's index.
//
// The view shows a window of the table (see BrowserModel), so what it costs
// does not grow with the table. Qt's own vertical scrolling is not used: a
// scroll bar over the whole record count stands in its place, and the keys,
// the mouse wheel and that bar move the window. The highlight always stays
// on screen, so the record the user sees highlighted is the current one.
#pragma once

#include <QTableView>
#include <functional>

#include "area_lease.h"
#include "browser_model.h"

class QScrollBar;
class QTimer;

namespace rodo::ui::detail {

class BrowserView : public QTableView {
 public:
  BrowserView(int areaNumber, QWidget* parent);

  BrowserModel* browserModel() const { return model_; }

  // The work area, when it belongs to this browser: closed with the view
  // unless a form or printout started from it still holds it.
  void holdArea(AreaHold hold) { hold_ = std::move(hold); }
  const AreaHold& areaHold() const { return hold_; }

  void addColumn(BrowserColumn column);
  void setLines(int lines);

  void setItemSelected(Value block) { itemSelected_ = std::move(block); }
  const Value& itemSelected() const { return itemSelected_; }
  void setInputFocus(Value block) { inputFocus_ = std::move(block); }
  const Value& inputFocus() const { return inputFocus_; }
  // The action run when the highlight moves: makes the highlighted record
  // current.
  const Value& itemMarked() const { return itemMarked_; }

  // The absolute row of the highlight in the work area's order; -1 when the
  // table is empty.
  long long highlightedRow() const { return highlighted_; }
  // The scroll bar over all the records; its value is the window's top row.
  QScrollBar* recordScrollBar() const { return bar_; }
  // The rows that fit on screen whole (at least one).
  int pageRows() const;

  // Highlights the row of the record (or the nearest row when it is gone)
  // and makes it current; the highlight keeps its place on screen when it
  // can.
  void highlightRecord(long long recno);
  // Highlights an absolute row (clamped to the table), moving the window as
  // little as needed to show it.
  void highlightRow(long long row);
  // Moves the window to start at an absolute row; the highlight stays on its
  // record while that is on screen, otherwise on the nearest row shown.
  void scrollToRow(long long top);
  // Reads the count and the visible rows again, keeping the highlighted
  // record when it still exists.
  void refreshAll();
  // Shows what other sessions and processes committed since the last look,
  // when it can be done without disturbing what runs: not while the
  // database waits, nor under a dialog or a form or printout using the area.
  // The view looks by itself a few times a second.
  void noticeOthers();
  // Makes the highlighted record current and runs the chosen-row action.
  void chooseCurrent();
  // Sorts by the column's sort number, keeping the highlighted record; the
  // column already sorted by is reversed. A column without a sort number
  // does nothing.
  void sortByColumn(int column);
  // Shows the records of the view (a search, a filter, an order), on the
  // first of them when `toFirst`, else keeping the highlighted record (or
  // the first row when the view leaves it out).
  void setView(rodo::data::View view, bool toFirst);
  // The header's arrow on the column of the work area's order, the way it
  // runs; none when no shown column sorts that way.
  void showSortIndicator();

  // A printable character typed in the list: the search takes it.
  std::function<void(const QString&)> typed;
  // Esc in the list: true when it was used (a search cleared).
  std::function<bool()> escape;

  // Only the columns: rows are never scrolled by Qt, the window moves
  // instead.
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void updateGeometries() override;
  // A click or a key always highlights one whole row: never deselects it.
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event = nullptr) const override;
  // Qt's search would read every row for a match; the browser reads only what
  // it shows, and typed letters go to the search field instead.
  void keyboardSearch(const QString&) override {}

 private:
  int firstVisibleColumn() const;
  // The one place that moves the window and the highlight together.
  // Answers whether the highlighted record changed.
  bool showRows(long long top, long long row);
  void fitWindow();
  void updateScrollBar();
  void keepQtUnscrolled();
  void markedMoved();

  BrowserModel* model_;
  QScrollBar* bar_;
  QTimer* watch_;
  long long seen_ = 0;  // the database's version of other sessions' commits shown
  AreaHold hold_;
  Value itemSelected_;
  Value inputFocus_;
  Value itemMarked_;
  long long highlighted_ = -1;
  long long lastRow_ = -1;  // where the highlight was, for a record that is gone
  int wheelRest_ = 0;       // wheel turns short of a whole row
  bool applying_ = false;   // the view itself is changing the window or the current row
  bool fitting_ = false;
};

}  // namespace rodo::ui::detail
