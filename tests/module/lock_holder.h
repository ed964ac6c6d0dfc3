// Runs rodo_lock_holder: another process holding a record lock on the test's
// database, as a second copy of the program would.
#pragma once

#include <QProcess>
#include <QStringList>
#include <memory>
#include <string>

namespace rodo::test {

class LockHolder {
 public:
  // Starts the process on the database the arguments name (UiTest's
  // databaseArguments()) and waits until it holds the lock of the record;
  // answers false (with the reason in `error`) when it could not take it.
  bool hold(const QStringList& database, const std::string& table, long long record);
  // Ends the process politely: it unlocks and exits.
  void release();
  // Kills the process; its lock must vanish with it.
  void kill();
  ~LockHolder();

  std::string error;

 private:
  std::unique_ptr<QProcess> process_;
};

}  // namespace rodo::test
