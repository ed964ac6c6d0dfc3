// Runs rodo_other_writer: another program adding, changing and deleting
// records of the test's database, or holding its write lock for a while,
// as a second workstation would.
#pragma once

#include <QProcess>
#include <QStringList>
#include <memory>
#include <string>

namespace rodo::test {

class OtherWriter {
 public:
  // Starts the process on the database the arguments name (UiTest's
  // databaseArguments()) and waits until it has opened it.
  explicit OtherWriter(const QStringList& database);
  ~OtherWriter();

  // Sends one command (see other_writer_main.cpp) and answers the process's
  // next line: "error: ..." when it failed, "" when it said nothing in time.
  std::string send(const std::string& command);
  // The next line the process says ("" when nothing comes in time).
  std::string answer(int timeoutMs = 10000);

 private:
  std::unique_ptr<QProcess> process_;
};

}  // namespace rodo::test
