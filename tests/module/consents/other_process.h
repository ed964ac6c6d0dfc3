// Another copy of the program holding the lock of one record of the test's
// database, in its own process.
#pragma once

#include <QProcess>
#include <filesystem>
#include <memory>
#include <string>

namespace rodo::test {

class OtherProcessLock {
 public:
  // Starts the process and waits until it holds the lock; false (the reason
  // in `error`) when it could not.
  bool take(const std::filesystem::path& database, const std::string& table, long long record);
  // The process unlocks and ends.
  void release();
  ~OtherProcessLock();

  std::string error;

 private:
  std::unique_ptr<QProcess> process_;
};

}  // namespace rodo::test
