#include "rodo/app/single_instance.h"

#include <unistd.h>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <iostream>

namespace rodo::app {
namespace {

// What the second rodo asks and the first answers.
constexpr char kToFront[] = "naprzod\n";
constexpr char kDone[] = "ok\n";
constexpr int kConnectMs = 1000, kAnswerMs = 3000;

}  // namespace

QString instanceName(const std::filesystem::path& database) {
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(database, ec);
  if (ec) canonical = std::filesystem::absolute(database, ec).lexically_normal();
  const QByteArray hash =
      QCryptographicHash::hash(QByteArray::fromStdString(canonical.string()), QCryptographicHash::Sha256).toHex();
  // Sockets are files under a short path: the name stays short whatever the path.
  return QStringLiteral("rodo-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash.left(32)));
}

bool handOverTo(const QString& name) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(kConnectMs)) return false;
  socket.write(kToFront);
  if (!socket.waitForBytesWritten(kAnswerMs)) return false;
  while (!socket.canReadLine())
    if (!socket.waitForReadyRead(kAnswerMs)) return false;
  return socket.readLine() == kDone;
}

InstanceServer::InstanceServer(const QString& name, std::function<void()> toFront)
    : server_(std::make_unique<QLocalServer>()) {
  // Only this user may ask.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name)) {
    // A socket file that nobody answers on is left by a rodo that crashed:
    // handOverTo() has just found nobody there.
    QLocalServer::removeServer(name);
    if (!server_->listen(name)) {
      std::cerr << "Nie można nasłuchiwać na gnieździe " << name.toStdString() << ": "
                << server_->errorString().toStdString() << std::endl;
      return;
    }
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this, toFront] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, toFront] {
        if (!socket->canReadLine()) return;
        if (socket->readLine() != kToFront) {
          socket->disconnectFromServer();
          return;
        }
        if (toFront) toFront();
        socket->write(kDone);
        socket->flush();
      });
    }
  });
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listening() const { return server_->isListening(); }

}  // namespace rodo::app
