// The probes' second processes: rodo_probe_worker started on the test's
// database, its report read line by line while it runs, and killed or let
// run to its end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "probe_records.h"

namespace rodo::probes {

class Worker {
 public:
  // Starts a worker: `database` as rodo_probe_worker takes it ("--db FILE"
  // or "--pg CONNINFO"), its id, how long it runs (0: until killed) and the
  // seed of its choices. Waits until it says it is ready.
  Worker(const std::vector<std::string>& database, int id, int seconds, unsigned seed);
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Reads what it says for this long (so that it never waits on a full
  // pipe); false once its output has ended.
  bool listen(std::chrono::milliseconds time);
  // Kills it with SIGKILL, then reads what it said before it died.
  void kill();
  // Waits until it ends by itself, reading what it says; false when it did
  // not end within the time or ended with a failure.
  bool finish(std::chrono::milliseconds time);

  // Whether kill() ended it (and not an exit of its own before).
  bool killed() const;

  // Every whole line it said, in order, "gotowy" first.
  const std::vector<std::string>& lines() const { return lines_; }
  // What it wrote to its error output.
  std::string errors() const;

 private:
  // Reads what is there, waiting up to `time`; false at the end of the output.
  bool read(std::chrono::milliseconds time);
  void reap();

  pid_t pid_ = -1;
  int out_ = -1;
  std::string partial_;
  std::vector<std::string> lines_;
  std::string errorFile_;
  int status_ = 0;
};

}  // namespace rodo::probes
