// One window per database file on a desktop: the first rodo on a file
// listens on a local socket named from the user and the file's canonical
// path; a second one started on the same file asks it to come to the front
// and ends, instead of opening a second writer.
#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>

class QLocalServer;

namespace rodo::app {

// The socket's name for this user and database file.
QString instanceName(const std::filesystem::path& database);

// Asks the rodo listening under `name` to bring its window to the front;
// true when it answered that it did. False when nobody listens (also a
// socket left by a crashed rodo) or nobody answers in time.
bool handOverTo(const QString& name);

class InstanceServer {
 public:
  // Listens under `name`, taking over a socket no process answers on;
  // `toFront` runs when a second rodo asks. Listening may fail (told on
  // stderr): the program then works without it.
  InstanceServer(const QString& name, std::function<void()> toFront);
  ~InstanceServer();
  bool listening() const;

 private:
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace rodo::app
