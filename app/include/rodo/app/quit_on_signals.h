// Ends the program as "Zakończ" does when the session ends or the user
// interrupts it: SIGTERM (logout, shutdown), SIGINT (Ctrl+C in a terminal)
// and SIGHUP (the terminal closed). The signal only writes a byte to a pipe;
// the event loop reads it and leaves every running event loop, a modal
// dialog's too, so that the program unwinds normally and closes its database
// (SQLite then moves the WAL into the database file and removes it). A
// signal the program was started with ignored (nohup) stays ignored.
#pragma once

#include <csignal>
#include <memory>

class QSocketNotifier;

namespace rodo::app {

class QuitOnSignals {
 public:
  // One at a time; the handlers that were there come back with the destructor.
  QuitOnSignals();
  ~QuitOnSignals();
  QuitOnSignals(const QuitOnSignals&) = delete;
  QuitOnSignals& operator=(const QuitOnSignals&) = delete;

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction previous_[3];
};

}  // namespace rodo::app
