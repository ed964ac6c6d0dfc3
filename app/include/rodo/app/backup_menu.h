// "Plik › Kopia zapasowa…" and "Plik › Przywróć z kopii…" of the main window:
// a copy of the register database in use, and the return to such a copy
// (after a question, the contents before kept aside, the register windows
// closed so that none shows what was replaced). With PostgreSQL both are
// disabled and say that pg_dump does it.
#pragma once

#include <QProgressDialog>
#include <functional>
#include <string>

#include "rodo/data/backup.h"

class QMainWindow;

namespace rodo::app {

// Adds both entries to the window's "Plik" menu (made first in the menu bar
// when there is none yet), enabled by the database installed in the ui layer.
void addBackupActions(QMainWindow& window);

// Where the entries write and read when set: the file (`restore` tells which
// entry asks, `suggested` is the file the dialog would offer; "" gives up)
// instead of asking with a file dialog; an empty function brings the dialog
// back. Tests answer the dialog through it.
using BackupFileChooser = std::function<std::string(bool restore, const std::string& suggested)>;
void setBackupFileChooser(BackupFileChooser chooser);

// A progress bar over the pages a backup or a restore copies, shown when the
// work takes a moment; "Anuluj" stops it.
class BackupProgressDialog {
 public:
  BackupProgressDialog(QWidget* parent, const QString& text);
  data::BackupProgress callback();

 private:
  QProgressDialog dialog_;
};

}  // namespace rodo::app
