// The date box's widget: a line for DD.MM.RRRR with a calendar to pick from.
// What the user types is taken only as the date it is: an impossible or
// incomplete date, more digits than the box holds, or an emptied box that
// may not be empty, is refused on leaving the box (a message naming the
// field, the text kept, the cursor back in the box) and is never answered
// as another date.
#pragma once

#include <QLineEdit>

#include "rodo/runtime/value.h"

namespace rodo::ui::detail {

class DateEdit : public QLineEdit {
 public:
  DateEdit(bool allowEmpty, QWidget* parent);

  // Shows a date, or the empty date (also when the user may not enter one).
  void setDate(Date date);
  // The date shown; an Error with refusal() while the entry is refused.
  Date date() const;
  // Why the user's entry is no date for this box, naming the field; empty
  // when it is one. What the program set is never refused.
  QString refusal() const;
  bool allowsEmpty() const { return allowEmpty_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // After the focus has gone elsewhere in the form with a date taken.
  void showInFull();
  // The field's name as the form shows it: the label nearest to the left
  // on the box's row.
  QString fieldName() const;
  void showCalendar();
  // Ctrl+V: the digits pasted past the full box are kept aside too.
  void pasteKeepingWhatDoesNotFit(QKeyEvent* event);

  bool allowEmpty_;
  QString beyond_;  // digits typed past the full box since it last changed
  QString full_;    // the box's text then
};

}  // namespace rodo::ui::detail
