// A box for a local date and time, "DD.MM.RRRR GG:MM", that may be empty;
// "Teraz" beside it fills in the clock's now.
#pragma once

#include <QWidget>
#include <optional>

#include "rodo/runtime/clock.h"

class QLineEdit;
class QPushButton;

namespace rodo::breach {

class DateTimeEdit : public QWidget {
 public:
  explicit DateTimeEdit(QWidget* parent);

  // Nothing typed, or what was typed when it names a moment.
  bool isValid() const;
  std::optional<Instant> value() const;
  void setValue(std::optional<Instant> instant);
  QLineEdit* line() const { return line_; }
  QPushButton* nowButton() const { return now_; }

 private:
  QLineEdit* line_;
  QPushButton* now_;
};

}  // namespace rodo::breach
