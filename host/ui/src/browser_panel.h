// What a browser shows above its rows: the search field with the count of
// what it found, and the register's filters, one button each. The panel is
// the widget placed in the drawing area; the table fills it below the strip,
// so the module's positions keep meaning the browser's whole area.
//
// Typing in the search field narrows the rows, after a short pause, to the
// records whose searched fields contain the words (View::find); a filter
// button chooses the date terms (View::filter). Both keep the order and go
// through the work area's view, so the table stays lazy.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "rodo/data/view.h"

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QTimer;

namespace rodo::ui::detail {

class BrowserView;

// A filter offered above the rows.
struct BrowserFilter {
  QString label;
  std::vector<rodo::data::DateRange> terms;
};

// The search box: Enter and Down go to the list, Esc clears it.
class SearchField : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  std::function<void()> toList;
  std::function<bool()> onEscape;  // true when there was something to clear

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class BrowserPanel : public QWidget {
 public:
  BrowserPanel(int areaNumber, QWidget* parent);

  BrowserView* view() const { return view_; }
  SearchField* searchField() const { return field_; }
  QLabel* countLabel() const { return count_; }

  // The filter buttons, the first chosen (its terms applied); none removes
  // them. Alt+1, Alt+2, ... choose them.
  void setFilters(std::vector<BrowserFilter> filters);
  const std::vector<BrowserFilter>& filters() const { return filters_; }
  int filterIndex() const { return chosen_; }
  void chooseFilter(int index);

  // Puts the cursor in the search field (Ctrl+F), its text selected.
  void focusSearch();
  // Applies what the field holds now, without waiting for the pause.
  void searchNow();
  // Shows the words of a view given to the browser from outside (the
  // command line's --find) in the field, and what they found.
  void showSearchOf(const rodo::data::View& view);

  // The count label's text for that many records found.
  static QString foundText(long long count);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrangeStrip();
  void startSearch(const QString& text);
  bool clearSearch();
  void apply();
  void showCount();

  BrowserView* view_;
  SearchField* field_;
  QLabel* count_;
  QWidget* filterBox_;
  QWidget* searchBox_ = nullptr;
  QHBoxLayout* strip_ = nullptr;
  QHBoxLayout* filterRow_ = nullptr;
  QButtonGroup* group_;
  QTimer* pause_;
  std::vector<BrowserFilter> filters_;
  int chosen_ = -1;
};

// The panel of a browser's view, or null.
BrowserPanel* panelOf(const BrowserView* view);

}  // namespace rodo::ui::detail
