// "Plik › Otwórz bazę…", "Nowa baza…" and "Ostatnio otwierane": each opens
// the chosen database file in a new window of the program, which checks it
// as --db does and tells what is wrong with it (a file already open on this
// desktop brings its window to the front instead).
#pragma once

#include <QString>
#include <QtGlobal>

class QMenu;
class QWidget;

namespace rodo::app {

void addDatabaseItems(QWidget* window, QMenu* file);

// Starts the program (this one, unless named) on the file; answers its
// process id, or 0 (the user told why) when it cannot be started.
qint64 openInNewWindow(const QString& file, const QString& program = {});

}  // namespace rodo::app
