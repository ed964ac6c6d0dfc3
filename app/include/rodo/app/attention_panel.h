// "Do zrobienia" on the main window: what needs attention today, most urgent
// first (rodo/data/attention.h), one line each; Enter or a double click
// opens the line's record. It is first read right after the window is up,
// and read again when this program saves
// or deletes anything, when another program or workstation commits, and
// every minute for the clocks.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "rodo/data/attention.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QTimer;

namespace rodo::data {
class Database;
}

namespace rodo::app {

class AttentionPanel : public QWidget {
 public:
  // Opens the record of a line: the register's code and the record.
  using Open = std::function<void(const rodo::data::AttentionItem& item)>;
  AttentionPanel(rodo::data::Database& db, Open open, QWidget* parent);

  // Reads the list again now.
  void refresh();
  // The lines shown (the quiet line when nothing needs attention).
  QStringList lines() const;
  QListWidget* list() const { return list_; }

 private:
  // Reads it again when anything it shows may have changed.
  void look();
  void openItem(QListWidgetItem* item);

  rodo::data::Database& db_;
  Open open_;
  QListWidget* list_;
  QTimer* watch_;
  std::vector<rodo::data::AttentionItem> items_;
  long long external_ = -1, writes_ = -1, hostTables_ = -1;
  qint64 readAt_ = 0;
};

}  // namespace rodo::app
