// The window of a record's history ("Historia") or of a whole register's
// ("Historia rejestru": a filter by days and user, the entries of deleted
// records, "Przywróć" and "Usuń trwale" on a deletion). Newest entries first; Enter on an
// entry shows it whole; both print.
#pragma once

#include <QDialog>
#include <set>
#include <vector>

#include "rodo/data/history.h"
#include "rodo/history/history.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace rodo::history {

class HistoryDialog : public QDialog {
 public:
  HistoryDialog(rodo::data::Database& db, Subject subject, QWidget* parent);

  // Reads the entries again under the filter; false (the user told why)
  // when a date typed in it cannot be read.
  bool reload();
  // Przywróć on the highlighted deletion, after its question.
  void restoreHighlighted();
  // "Usuń trwale" on the highlighted deletion: the deleted record's values
  // taken out of its history, after its question.
  void eraseHighlighted();
  // "Starsze wpisy": the next page of older entries below those shown.
  void loadOlder();
  // The entry highlighted, null for none.
  const rodo::data::history::Entry* highlighted() const;
  // Enter on an entry: the entry whole, in a window of its own.
  void showHighlighted();
  void print();

 private:
  // Shows entries from `from` on, below the rows already shown.
  void fillList(std::size_t from);
  // Reads the next page of the register's entries under the filter.
  void readPage(rodo::data::history::Filter filter);
  void updateButtons();

  rodo::data::Database& db_;
  Subject subject_;
  std::vector<rodo::data::history::Entry> entries_;  // the pages read, newest first
  rodo::data::history::Filter filter_;               // of the pages read
  bool more_ = false;                                // older entries than those read
  QPushButton* older_ = nullptr;
  std::set<long long> restorable_;
  QLineEdit* from_ = nullptr;
  QLineEdit* to_ = nullptr;
  QComboBox* who_ = nullptr;
  QTableWidget* list_;
  QLabel* status_;
  QPushButton* restore_ = nullptr;
  QPushButton* erase_ = nullptr;
};

}  // namespace rodo::history
