// Waiting for another connection's lock on an SQLite database: the busy
// handler of a connection retries every few milliseconds up to a bound and
// calls the program's hook meanwhile, so that a window keeps painting and
// can say why it waits, and a short busy spell costs about its own length.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <optional>

namespace rodo::data {

class BusyWait {
 public:
  // How long a statement waits for the database before it fails as busy.
  static constexpr std::chrono::milliseconds kBound{5000};
  using Hook = std::function<void(std::chrono::milliseconds waited, bool over)>;

  // Makes this the connection's busy handler; it must outlive the connection.
  void install(sqlite3* db);
  void setHook(Hook hook) { hook_ = std::move(hook); }
  // True while a statement of the connection waits: the connection must not
  // be used meanwhile.
  bool waiting() const { return since_.has_value(); }
  // Called after every step: ends the wait the step went through, if any.
  void over();

 private:
  static int retry(void* self, int attempts);
  void call(std::chrono::milliseconds waited, bool over) const;

  Hook hook_;
  std::optional<std::chrono::steady_clock::time_point> since_;
};

}  // namespace rodo::data
