// The date box's widget: a line for DD.MM.RRRR with a calendar to pick from.
// It may allow the empty date; when it does not, the user cannot clear it.
#pragma once

#include <QLineEdit>

#include "rodo/runtime/value.h"

namespace rodo::ui::detail {

class DateEdit : public QLineEdit {
 public:
  DateEdit(bool allowEmpty, QWidget* parent);

  // Shows a date, or the empty date (also when the user may not enter one).
  void setDate(Date date);
  // The date shown: what the user typed when it is a whole valid date (or
  // empty, when allowed), else the last accepted date.
  Date date() const;
  bool allowsEmpty() const { return allowEmpty_; }

  // Reads a typed text: a valid date, the empty date for a text without
  // digits, or nothing for an incomplete or impossible date.
  static std::optional<Date> parse(const QString& text);

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Takes what was typed, or goes back to the last accepted date.
  void commit();
  void showCalendar();

  bool allowEmpty_;
  Date accepted_;
};

}  // namespace rodo::ui::detail
