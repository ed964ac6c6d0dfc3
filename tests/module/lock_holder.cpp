/*
 * Drives a child process over its standard streams: hold() starts it and reads one line as the
 * verdict, release() ends it by closing its input, kill() ends it by force.
 */
#include "lock_holder.h"

namespace rodo::test {

bool LockHolder::hold(const QStringList& database, const std::string& table, long long record) {
  process_ = std::make_unique<QProcess>();
  process_->start(QStringLiteral(RODO_LOCK_HOLDER), QStringList(database)
                                                        << QString::fromStdString(table) << QString::number(record));
  if (!process_->waitForStarted(10000)) {
    error = "the lock holder did not start";
    return false;
  }
  // The ten seconds bound each wait, not the total, and a partial line keeps the loop going.
  while (!process_->canReadLine())
    if (!process_->waitForReadyRead(10000)) {
      error = "the lock holder said nothing: " + process_->readAllStandardError().toStdString();
      return false;
    }
  const QByteArray said = process_->readLine().trimmed();
  if (said != "zablokowany") {
    error = "the lock holder answered: " + said.toStdString();
    return false;
  }
  return true;
}

void LockHolder::release() {
  // Null before the first hold() and after an earlier release() or kill(), so repeated calls do
  // nothing.
  if (!process_) return;
  process_->closeWriteChannel();
  process_->waitForFinished(10000);
  process_.reset();
}

void LockHolder::kill() {
  if (!process_) return;
  process_->kill();
  process_->waitForFinished(10000);
  process_.reset();
}

LockHolder::~LockHolder() { kill(); }

}  // namespace rodo::test
