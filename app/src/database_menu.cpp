/*
 * Adds the File menu items that open, create or reopen a database, each in a process of its own,
 * so the current window keeps its database. The open and new items ask for a path first, the
 * recent ones already carry it, and all of them end in openInNewWindow(), which starts the program
 * with --db and that path.
 */
#include "rodo/app/database_menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QProcess>
#include <QSettings>

#include "rodo/app/recent_databases.h"
#include "rodo/ui/ui.h"

namespace rodo::app {
namespace {

const QString kDatabaseFilter = QStringLiteral("Bazy danych rodo (*.sqlite);;Wszystkie pliki (*)");

void chooseToOpen(QWidget* window) {
  const QString file = QFileDialog::getOpenFileName(window, QStringLiteral("Otwórz bazę danych"), QString(), kDatabaseFilter);
  if (!file.isEmpty()) openInNewWindow(file);
}

void chooseNew(QWidget* window) {
  // An existing file is never replaced: it is a database already (or not one).
  QString file = QFileDialog::getSaveFileName(window, QStringLiteral("Nowa baza danych"), QString(), kDatabaseFilter, nullptr,
                                              QFileDialog::DontConfirmOverwrite);
  if (file.isEmpty()) return;
  // "biuro" becomes "biuro.sqlite", while "biuro.db" stays as typed. This comes before the check
  // for an existing file, which must see the final name.
  if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".sqlite");
  if (QFileInfo::exists(file)) {
    ui::tell("Plik „" + file.toStdString() + "” już istnieje. Aby go otworzyć, użyj „Plik › Otwórz bazę…”.");
    return;
  }
  // Nothing is created here; the started program gets a path where no file exists yet.
  openInNewWindow(file);
}

}  // namespace

// Answers the new process's id, or 0 after telling the user that it could not be started. An empty
// program means this same executable. Success says only that the process started, not that it
// opened the database.
qint64 openInNewWindow(const QString& file, const QString& program) {
  qint64 pid = 0;
  const QString self = program.isEmpty() ? QCoreApplication::applicationFilePath() : program;
  if (!QProcess::startDetached(self, {QStringLiteral("--db"), file}, QString(), &pid)) {
    ui::tell("Nie można uruchomić programu dla bazy „" + file.toStdString() + "”.");
    return 0;
  }
  return pid;
}

void addDatabaseItems(QWidget* window, QMenu* file) {
  QAction* open = file->addAction(QStringLiteral("&Otwórz bazę…"));
  open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  // With the window as context, the connection ends when the window is destroyed, so the captured
  // pointer is not used after that.
  QObject::connect(open, &QAction::triggered, window, [window] { chooseToOpen(window); });
  QAction* create = file->addAction(QStringLiteral("&Nowa baza…"));
  create->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  QObject::connect(create, &QAction::triggered, window, [window] { chooseNew(window); });
  QMenu* recent = file->addMenu(QStringLiteral("Ostatnio &otwierane"));
  // Read when shown: another window may have opened one since.
  QObject::connect(recent, &QMenu::aboutToShow, window, [window, recent] {
    // Without this, each showing would add the list once more.
    recent->clear();
    const QStringList files = recentDatabases(QSettings());
    for (const QString& path : files) {
      QAction* item = recent->addAction(path);
      // A file that has been moved or deleted stays listed but cannot be chosen.
      item->setEnabled(QFileInfo(path).isFile());
      QObject::connect(item, &QAction::triggered, window, [path] { openInNewWindow(path); });
    }
    if (files.isEmpty()) recent->addAction(QStringLiteral("(brak)"))->setEnabled(false);
  });
}

}  // namespace rodo::app
