// The window "Obsługa naruszenia": what the law asks to be recorded of one
// breach on top of its form, and the clock of the 72 hours, kept up to date
// while the window is open.
#pragma once

#include <QDialog>

#include "rodo/data/breach_handling.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;

namespace rodo::data {
class Database;
}

namespace rodo::breach {

class DateTimeEdit;

class HandlingDialog : public QDialog {
 public:
  // Reads the breach and its handling; an Error when the breach is gone.
  HandlingDialog(rodo::data::Database& db, long long recno, QWidget* parent);

  // Checks what is typed and stores it; tells the user why not and answers
  // false when it did not store.
  bool save();
  bool saved() const { return saved_; }
  // The handling as the window shows it now.
  rodo::data::BreachHandling shown() const;
  // Reads the clock again (the window does every half a minute).
  void refreshClock();

  void reject() override;

 private:
  void fill(const rodo::data::BreachHandling& h);
  void updateEnabled();
  // A Polish message for what is wrong with what is typed; the box to go to.
  QString problem(QWidget*& where) const;

  rodo::data::Database& db_;
  rodo::data::BreachRecord breach_;
  rodo::data::BreachHandling stored_;
  bool saved_ = false;
  QLabel* clock_;
  DateTimeEdit* discovered_;
  QCheckBox* notified_;
  DateTimeEdit* notifiedAt_;
  QLineEdit* reference_;
  QPlainTextEdit* notNotifiedWhy_;
  QPlainTextEdit* delayWhy_;
  QLineEdit* persons_;
  QLineEdit* records_;
  QPlainTextEdit* categories_;
  QCheckBox* informed_;
  DateTimeEdit* informedAt_;
  QPlainTextEdit* notInformedWhy_;
  QLineEdit* handler_;
  QCheckBox* closed_;
  QTimer* tick_;
};

}  // namespace rodo::breach
