/*
 * Keeps the windows alive while a database statement waits. The database calls onWait() repeatedly
 * with the time waited so far: each call lets pending events run, the first one past the threshold
 * also puts up a busy cursor and a note, and the closing call takes both down. While those events
 * run, databaseWaiting() answers true, and code reached from them must not use the database.
 */
#include "database_wait.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

#include "host_class.h"
#include "rodo/ui/ui.h"

namespace rodo::ui::detail {

const char* const kWaitNote = "Baza danych jest zajęta przez inny program; czekam…";

namespace {

// A wait shorter than this passes unnoticed.
constexpr std::chrono::milliseconds kNoteAfter{300};

// Tells that the override cursor is set, which gNote cannot: there may have been no window for a
// note, or the note may have been deleted with its window.
bool gNoted = false;
bool gInEvents = false;
QPointer<QLabel> gNote;

QWidget* noteWindow() {
  if (QWidget* w = QApplication::activeModalWidget()) return w;
  if (QWidget* w = QApplication::activeWindow()) return w;
  return mainParent();
}

void showNote() {
  gNoted = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QWidget* window = noteWindow();
  // Without a window the busy cursor alone shows the wait.
  if (!window) return;
  auto* note = new QLabel(qs(kWaitNote), window);
  note->setObjectName(QStringLiteral("databaseWaitNote"));
  note->setFrameShape(QFrame::StyledPanel);
  note->setAutoFillBackground(true);
  note->setBackgroundRole(QPalette::ToolTipBase);
  note->setForegroundRole(QPalette::ToolTipText);
  note->setMargin(6);
  // Decided before adjustSize(), which sizes the note by it: in a window 400 wide, a note wanting
  // more than 384 wraps.
  note->setWordWrap(note->sizeHint().width() > window->width() - 16);
  note->adjustSize();
  // In the middle, where the eye looks for what the window is doing.
  note->move(std::max(0, (window->width() - note->width()) / 2), std::max(0, (window->height() - note->height()) / 2));
  note->show();
  note->raise();
  gNote = note;
}

void endNote() {
  if (!gNoted) return;
  gNoted = false;
  delete gNote.data();
  QApplication::restoreOverrideCursor();
}

void onWait(std::chrono::milliseconds waited, bool over) {
  if (over) {
    endNote();
    return;
  }
  // A wait reported from inside the events below must not start another round of them.
  if (gInEvents || !QCoreApplication::instance()) return;
  // Done before the events run, so the note can be painted in this same call: at 250 ms nothing
  // shows, at 300 ms it does.
  if (!gNoted && waited >= kNoteAfter) showNote();
  gInEvents = true;
  // Timers and painting go on; keys and clicks wait for the statement.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  gInEvents = false;
}

}  // namespace

rodo::data::Database::WaitHook waitHook() { return onWait; }

bool databaseWaiting() { return gInEvents; }

}  // namespace rodo::ui::detail
