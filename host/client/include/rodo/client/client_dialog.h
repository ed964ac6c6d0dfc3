// The window in which the user keeps the client register: the names, a line
// to type a new one ("Dodaj", Enter) and "Usuń" for the highlighted name
// after a question.
#pragma once

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace rodo::data {
class Database;
}

namespace rodo::client {

class ClientDialog : public QDialog {
 public:
  // `db` must outlive the dialog.
  ClientDialog(rodo::data::Database& db, QWidget* parent = nullptr);

  // Its parts, for keyboard focus and tests.
  QLineEdit* nameEdit() const { return name_; }
  QListWidget* list() const { return list_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* removeButton() const { return remove_; }

 private:
  void reload(const QString& select = {});
  void addTyped();
  void removeHighlighted();

  rodo::data::Database& db_;
  QListWidget* list_;
  QLineEdit* name_;
  QPushButton* add_;
  QPushButton* remove_;
};

}  // namespace rodo::client
