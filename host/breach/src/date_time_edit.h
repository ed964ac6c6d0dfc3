// A box for a local date and time, "DD.MM.RRRR GG:MM", that may be empty;
// "Teraz" beside it fills in the clock's now. What was typed is checked when
// the cursor leaves the line, as the date boxes are: a text that names no
// moment is told, saying what is wrong, and the cursor goes back.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "rodo/runtime/clock.h"

class QLineEdit;
class QPushButton;

namespace rodo::breach {

class DateTimeEdit : public QWidget {
 public:
  // `what` completes "Nieprawidłowa data i godzina …" ("wykrycia naruszenia").
  DateTimeEdit(const QString& what, QWidget* parent);

  // Nothing typed, or what was typed when it names a moment.
  bool isValid() const { return refusal().isEmpty(); }
  // Why what was typed names no moment; empty when it names one or nothing
  // was typed.
  QString refusal() const;
  std::optional<Instant> value() const;
  void setValue(std::optional<Instant> instant);
  QLineEdit* line() const { return line_; }
  QPushButton* nowButton() const { return now_; }

 private:
  QString what_;
  QLineEdit* line_;
  QPushButton* now_;
};

}  // namespace rodo::breach
