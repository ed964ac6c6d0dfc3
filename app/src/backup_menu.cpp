/*
 * Adds backup and restore commands to a main window's file menu and runs them on the database that
 * ui::database() returns. Both commands take the same path: check that backups are possible, get a
 * file name, copy under a cancellable progress dialog, then report the result. An empty file name
 * ends either command quietly.
 */
#include "rodo/app/backup_menu.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>

#include <filesystem>
#include <memory>

#include "rodo/data/backup.h"
#include "rodo/data/database.h"
#include "rodo/runtime/text.h"
#include "rodo/ui/area.h"
#include "rodo/ui/ui.h"

namespace rodo::app {
namespace {

// While this is empty the Qt file dialogs are used; once set, it answers for every window.
BackupFileChooser gChooser;

const QString kBackupFilter = QStringLiteral("Kopie rejestrów (*.sqlite);;Wszystkie pliki (*)");

QMenu* fileMenu(QMainWindow& window) {
  QMenuBar* bar = window.menuBar();
  // The menu is matched by its exact text, ampersand included, so a differently labelled one is
  // missed and a second menu is made. A new menu goes first in the bar; with an empty bar the null
  // position appends it.
  for (QAction* a : bar->actions())
    if (a->menu() && a->text() == QStringLiteral("&Plik")) return a->menu();
  auto* menu = new QMenu(QStringLiteral("&Plik"), bar);
  bar->insertMenu(bar->actions().isEmpty() ? nullptr : bar->actions().front(), menu);
  return menu;
}

std::string chooseFile(QWidget* parent, bool restore, const std::filesystem::path& suggested) {
  if (gChooser) return gChooser(restore, suggested.string());
  const QString start = QString::fromStdString(suggested.string());
  return (restore
              ? QFileDialog::getOpenFileName(parent, QStringLiteral("Przywróć z kopii – wybierz plik"), start, kBackupFilter)
              : QFileDialog::getSaveFileName(parent, QStringLiteral("Kopia zapasowa rejestrów"), start, kBackupFilter))
      .toStdString();
}

void makeBackup(QMainWindow& window) {
  data::Database& db = ui::database();
  // Asked again at each click, because addBackupActions sets the enabled state only once.
  if (const std::string why = data::backupUnavailable(db); !why.empty()) return ui::tell(why);
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const std::filesystem::path suggested =
      std::filesystem::path(documents.toStdString()) /
      ("rejestry-rodo-" + QDate::currentDate().toString(Qt::ISODate).toStdString() + ".sqlite");
  const std::string file = chooseFile(&window, false, suggested);
  if (file.empty()) return;
  {
    // The block destroys the dialog before the closing message appears, and also when the copy
    // throws.
    BackupProgressDialog progress(&window, QStringLiteral("Zapisywanie kopii zapasowej…"));
    data::backupDatabase(db, file, progress.callback());
  }
  ui::tell("Zapisano kopię zapasową rejestrów w pliku " + quote(file) + ".");
}

void restoreBackup(QMainWindow& window) {
  data::Database& db = ui::database();
  if (const std::string why = data::backupUnavailable(db); !why.empty()) return ui::tell(why);
  const std::filesystem::path folder = data::backupFolder(db.describe());
  const std::string file = chooseFile(&window, true, folder);
  if (file.empty()) return;
  // Confirmation comes before the windows are closed, so a refusal leaves everything as it was.
  if (!ui::ask("Zastąpić wszystkie rejestry zawartością kopii " + quote(file) +
               "? Obecna zawartość zostanie najpierw zachowana w folderze kopii " + quote(folder.string()) +
               ". Inne stanowiska pracujące na tej bazie zobaczą zawartość kopii."))
    return;
  // No register window goes on showing what is replaced.
  ui::closeRegisterWindows();
  std::filesystem::path aside;
  {
    BackupProgressDialog progress(&window, QStringLiteral("Przywracanie rejestrów z kopii…"));
    aside = data::restoreDatabase(db, file, progress.callback());
  }
  ui::tell("Przywrócono rejestry z kopii " + quote(file) + ". Zawartość sprzed przywrócenia zachowano w pliku " +
           quote(aside.string()) + ".");
}

}  // namespace

BackupProgressDialog::BackupProgressDialog(QWidget* parent, const QString& text)
    : dialog_(text, QStringLiteral("Anuluj"), 0, 100, parent) {
  dialog_.setWindowTitle(QStringLiteral("Kopia zapasowa"));
  dialog_.setWindowModality(Qt::WindowModal);
  dialog_.setMinimumDuration(300);
  // Stays up, full, while the copy is checked after its last page.
  dialog_.setAutoClose(false);
  dialog_.setAutoReset(false);
  dialog_.setValue(0);
}

// The returned function captures this, so it must not be called after the dialog is gone. It
// returns false once the user has pressed Cancel.
data::BackupProgress BackupProgressDialog::callback() {
  return [this](long long done, long long total) {
    // Both numbers are capped at 1073741824 so that they fit the int QProgressDialog takes.
    dialog_.setMaximum(static_cast<int>(std::min<long long>(total, 1 << 30)));
    // For a modal dialog setValue also processes pending events, which is how a click on Cancel
    // gets noticed during the copy.
    dialog_.setValue(static_cast<int>(std::min<long long>(done, 1 << 30)));
    return !dialog_.wasCanceled();
  };
}

void setBackupFileChooser(BackupFileChooser chooser) { gChooser = std::move(chooser); }

void addBackupActions(QMainWindow& window) {
  QMenu* menu = fileMenu(window);
  QAction* backup = menu->addAction(QStringLiteral("&Kopia zapasowa…"));
  QAction* restore = menu->addAction(QStringLiteral("&Przywróć z kopii…"));
  // The window is the context object, so the connection ends with it and the captured reference is
  // not used afterwards.
  QObject::connect(backup, &QAction::triggered, &window, [&window] { ui::guarded([&] { makeBackup(window); }); });
  QObject::connect(restore, &QAction::triggered, &window, [&window] { ui::guarded([&] { restoreBackup(window); }); });
  // This text remains the reason if ui::database() throws Error; an empty string from
  // backupUnavailable is what enables the actions.
  std::string why = "Baza danych nie jest otwarta.";
  try {
    why = data::backupUnavailable(ui::database());
  } catch (const Error&) {
  }
  for (QAction* a : {backup, restore}) {
    a->setEnabled(why.empty());
    a->setToolTip(QString::fromStdString(why));
    a->setStatusTip(QString::fromStdString(why));
  }
  menu->setToolTipsVisible(true);
}

}  // namespace rodo::app
