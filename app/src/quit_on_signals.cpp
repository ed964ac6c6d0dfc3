/*
 * Ends the event loop with exit code 0 on SIGTERM, SIGINT or SIGHUP. The handler only writes a
 * byte to a pipe, because little else is allowed there, and a notifier in the event loop reads it
 * and calls exit(). The pipe is global as a handler gets no object, hence one instance at a time.
 */
#include "rodo/app/quit_on_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <stdexcept>

namespace rodo::app {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int gPipe[2] = {-1, -1};

void onSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
  // The handler may interrupt code that is about to read errno.
  errno = saved;
}

}  // namespace

QuitOnSignals::QuitOnSignals() {
  if (gPipe[0] >= 0) throw std::logic_error("QuitOnSignals is installed already");
  // Non-blocking at both ends: a full pipe cannot stall the handler, and the draining loop stops
  // once it is empty.
  if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe2 failed");
  notifier_ = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [] {
    char bytes[16];
    while (::read(gPipe[0], bytes, sizeof bytes) > 0) {
    }
    QCoreApplication::exit(0);
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    ::sigaction(kSignals[i], nullptr, &previous_[i]);
    // A signal ignored by whoever started the program (nohup) stays ignored.
    if (previous_[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &action, nullptr);
  }
}

QuitOnSignals::~QuitOnSignals() {
  // Handlers go first, so that no signal writes to a closed pipe.
  for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
  notifier_.reset();
  ::close(gPipe[0]);
  ::close(gPipe[1]);
  gPipe[0] = gPipe[1] = -1;
}

}  // namespace rodo::app
