// "Kartoteki › Administrator danych": who the controller is (name, address,
// NIP, REGON) and the data protection officer or contact person, printed
// under the title of every printout.
#pragma once

#include <QDialog>

#include "rodo/data/controller.h"

class QLineEdit;
class QPlainTextEdit;

namespace rodo::data {
class Database;
}

namespace rodo::app {

class ControllerDialog : public QDialog {
 public:
  ControllerDialog(rodo::data::Database& db, QWidget* parent);

  // Checks the NIP and REGON and stores; tells the user why not and answers
  // false when nothing was stored.
  bool save();
  void reject() override;

 private:
  rodo::data::Controller shown() const;
  void fill(const rodo::data::Controller& c);

  rodo::data::Database& db_;
  rodo::data::Controller stored_;
  QLineEdit* name_;
  QPlainTextEdit* address_;
  QLineEdit* nip_;
  QLineEdit* regon_;
  QPlainTextEdit* contact_;
};

}  // namespace rodo::app
