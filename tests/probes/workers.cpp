/*
 * Runs the worker program as a child process and turns its output into lines. The constructor
 * returns once the worker has said it is ready; listen then empties the pipe while it runs, and
 * finish or kill ends it. Both go through reap, which takes the exit status and the output still
 * in the pipe.
 */
#include "workers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace rodo::probes {

using Clock = std::chrono::steady_clock;

Worker::Worker(const std::vector<std::string>& database, int id, int seconds, unsigned seed) {
  std::vector<std::string> args{RODO_PROBE_WORKER};
  args.insert(args.end(), database.begin(), database.end());
  args.insert(args.end(), {std::to_string(id), std::to_string(seconds), std::to_string(seed)});
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must not change until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  // Close-on-exec keeps this pipe out of workers started later; one holding its write end would
  // hide the end of this worker's output. The copy made by dup2 stays open.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  errorFile_ = (std::filesystem::temp_directory_path() /
                ("rodo-probe-" + std::to_string(::getpid()) + "-" + std::to_string(id) + ".err"))
                   .string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  out_ = fds[0];
  if (spawned != 0) {
    pid_ = -1;
    throw std::runtime_error("posix_spawn " + args[0]);
  }
  const auto until = Clock::now() + std::chrono::seconds(30);
  while (lines_.empty() && Clock::now() < until && read(std::chrono::milliseconds(100))) {
  }
  if (lines_.empty() || lines_.front() != kReady) throw std::runtime_error("worker not ready: " + errors());
}

Worker::~Worker() {
  if (pid_ > 0) kill();
  if (out_ >= 0) ::close(out_);
  std::filesystem::remove(errorFile_);
}

// False means the output has ended; a wait that ran out answers true.
bool Worker::read(std::chrono::milliseconds time) {
  pollfd p{out_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(time.count())) <= 0) return true;
  char buffer[4096];
  const ssize_t n = ::read(out_, buffer, sizeof buffer);
  if (n <= 0) return false;
  // A chunk can stop inside a line: "licznik 5 1" waits here until "2" and the newline arrive.
  partial_.append(buffer, static_cast<std::size_t>(n));
  for (std::size_t end; (end = partial_.find('\n')) != std::string::npos; partial_.erase(0, end + 1))
    lines_.push_back(partial_.substr(0, end));
  return true;
}

bool Worker::listen(std::chrono::milliseconds time) {
  const auto until = Clock::now() + time;
  for (auto now = Clock::now(); now < until; now = Clock::now())
    if (!read(std::chrono::duration_cast<std::chrono::milliseconds>(until - now))) return false;
  return true;
}

void Worker::reap() {
  ::waitpid(pid_, &status_, 0);
  // Marks the worker as ended, so that the destructor does not signal a process number the system
  // may have reused.
  pid_ = -1;
  // What was written before the worker died is still in the pipe, and these last reports count as
  // commits.
  while (read(std::chrono::milliseconds(1000))) {
  }
}

void Worker::kill() {
  ::kill(pid_, SIGKILL);
  reap();
}

bool Worker::finish(std::chrono::milliseconds time) {
  const auto until = Clock::now() + time;
  while (Clock::now() < until && read(std::chrono::milliseconds(100))) {
  }
  // Time ran out with the output still open, so the worker is killed and counts as failed.
  if (Clock::now() >= until) {
    kill();
    return false;
  }
  reap();
  return WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}

// The status means something only after reap, hence the test of pid_. A worker that exited before
// the signal came answers false.
bool Worker::killed() const { return pid_ < 0 && WIFSIGNALED(status_) && WTERMSIG(status_) == SIGKILL; }

std::string Worker::errors() const {
  std::ifstream in(errorFile_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace rodo::probes
