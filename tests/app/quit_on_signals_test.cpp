// A signal that ends the session also ends a modal dialog's event loop and
// the program's own, so that the program unwinds as after "Zakończ".
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <csignal>

#include "rodo/app/quit_on_signals.h"

namespace rodo::app {
namespace {

// Ends the event loops with the code the application's loop gives back.
int runLoops(int signal) {
  int dialogsLeft = 0;
  QObject context;
  QTimer::singleShot(0, &context, [&] {
    QDialog form;  // an edit form in exec()
    QTimer::singleShot(0, &form, [&] {
      QMessageBox question(QMessageBox::Question, "Pytanie", "Czy porzucić wprowadzone zmiany?",
                           QMessageBox::Yes | QMessageBox::No, &form);
      QTimer::singleShot(50, &question, [signal] { ::raise(signal); });
      question.exec();
      ++dialogsLeft;
    });
    form.exec();
    ++dialogsLeft;
  });
  QTimer guard;  // what ends the loops when the signal does not
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(2000);
  const int code = QCoreApplication::exec();
  EXPECT_EQ(dialogsLeft, 2);
  return code;
}

TEST(QuitOnSignals, EndsEveryEventLoopFromInsideNestedModalDialogs) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    std::signal(signal, SIG_DFL);
    const QuitOnSignals quit;
    EXPECT_EQ(runLoops(signal), 0);
  }
}

// nohup: a hang-up the program was started to survive does not end it.
TEST(QuitOnSignals, LeavesASignalIgnoredAtStartIgnored) {
  std::signal(SIGHUP, SIG_IGN);
  {
    const QuitOnSignals quit;
    EXPECT_EQ(runLoops(SIGHUP), 99);
  }
  std::signal(SIGHUP, SIG_DFL);
}

}  // namespace
}  // namespace rodo::app
