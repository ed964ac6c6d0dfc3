/*
 * Polls with timers for a modal dialog, since the test itself is blocked in exec() while the
 * dialog's own event loop still delivers timeouts. next() starts one timer for each expected
 * dialog and keeps it in pending_; the timer runs its action once and deletes itself. finish()
 * turns timers still waiting into test failures, and closeAll() clears away dialogs left open.
 */
#include "modal_driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <memory>

namespace rodo::test {

void ModalDriver::next(std::function<void(QWidget*)> action, int timeoutMs) {
  // A guarded pointer: if that dialog is destroyed it becomes null, so a new dialog at the same
  // address is not mistaken for it.
  QPointer<QWidget> before = QApplication::activeModalWidget();
  auto* timer = new QTimer;
  // Shared with the lambda, which still reads it after next() has returned.
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, before, clock, timeoutMs, action] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != before && modal->isVisible()) {
      // Stopped first, because the wait and the action below run event loops in which another
      // timeout would start the action again.
      timer->stop();
      // Deleted later, as the timer is still emitting the signal handled here.
      timer->deleteLater();
      // Keys reach a dialog's shortcuts only once it is the active window,
      // as a window manager makes a new dialog.
      QPointer<QWidget> dialog(modal);
      if (QApplication::activeWindow() != modal) modal->activateWindow();
      if (!QTest::qWaitFor([dialog] { return !dialog || QApplication::activeWindow() == dialog; }, 2000))
        ADD_FAILURE() << "the dialog did not become the active window";
      // The dialog may have closed during the wait; the action must not get a dead pointer. If it
      // is merely not active, the failure is recorded and the action still runs, so that it can
      // close the dialog.
      if (!dialog) return;
      action(modal);
      return;
    }
    if (clock->elapsed() > timeoutMs) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "no modal dialog opened within " << timeoutMs << " ms";
    }
  });
  timer->start();
  pending_.push_back(timer);
}

void ModalDriver::finish() {
  // Timers that have done their work are null here, or stopped and waiting to be deleted.
  for (const QPointer<QTimer>& timer : pending_)
    if (timer && timer->isActive()) {
      ADD_FAILURE() << "a modal dialog was expected but never opened";
      delete timer.data();
    }
  pending_.clear();
}

void ModalDriver::key(QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

void ModalDriver::type(QWidget* target, const QString& text) {
  // QTest::keyClicks knows only ASCII keys; a letter like "ź" comes as the
  // text of a key the keyboard has no Qt code for, as an input method gives it.
  for (QChar c : text) {
    if (c.unicode() < 128)
      QTest::keyClick(target, c.toLatin1());
    else
      QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

void ModalDriver::click(QWidget* dialog, const QString& buttonText) {
  for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
    if (b->text() == buttonText) {
      b->click();
      return;
    }
  ADD_FAILURE() << "no button \"" << buttonText.toStdString() << "\"";
}

int ModalDriver::closeAll() {
  int closed = 0;
  while (QWidget* modal = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->done(QDialog::Rejected);  // without the discard question
    else
      modal->close();
    ++closed;
    // Lets the closing take effect before looking for the next modal dialog.
    QApplication::processEvents();
    // Gives up after 21 dialogs, so one that keeps reopening cannot hold the test for ever.
    if (closed > 20) break;
  }
  return closed;
}

std::vector<QWidget*> controlsOf(QWidget* form) {
  std::vector<QWidget*> controls;
  QWidget* area = form ? form->findChild<QWidget*>(QStringLiteral("drawingArea")) : nullptr;
  if (!area) return controls;
  // Direct children only: the inner widgets of a compound control are not fields of their own.
  for (QWidget* w : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!qobject_cast<QLabel*>(w)) controls.push_back(w);
  return controls;
}

}  // namespace rodo::test
