#include "sqlite_wait.h"

#include <thread>

namespace rodo::data {
namespace {

using std::chrono::milliseconds;

// Between two tries: short, so that the statement runs soon after the other
// program lets go.
constexpr milliseconds kPause{1};

}  // namespace

void BusyWait::install(sqlite3* db) { sqlite3_busy_handler(db, &BusyWait::retry, this); }

void BusyWait::call(milliseconds waited, bool over) const {
  if (!hook_) return;
  try {
    hook_(waited, over);
  } catch (...) {
    // Nothing may leave through SQLite's C frames; the wait goes on.
  }
}

int BusyWait::retry(void* self, int) {
  BusyWait& w = *static_cast<BusyWait*>(self);
  const auto now = std::chrono::steady_clock::now();
  if (!w.since_) w.since_ = now;
  const auto waited = std::chrono::duration_cast<milliseconds>(now - *w.since_);
  if (waited >= kBound) return 0;  // the statement fails as busy; over() follows
  w.call(waited, false);
  std::this_thread::sleep_for(kPause);
  return 1;
}

void BusyWait::over() {
  if (!since_) return;
  const auto waited = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - *since_);
  since_.reset();
  call(waited, true);
}

}  // namespace rodo::data
