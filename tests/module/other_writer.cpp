/*
 * Talks to a child process line by line: the constructor waits for its greeting, then each send()
 * writes one command and reads one answer.
 */
#include "other_writer.h"

#include <gtest/gtest.h>

namespace rodo::test {

OtherWriter::OtherWriter(const QStringList& database) : process_(std::make_unique<QProcess>()) {
  process_->start(QStringLiteral(RODO_OTHER_WRITER), database);
  EXPECT_TRUE(process_->waitForStarted(10000)) << "the other writer did not start";
  const std::string said = answer();
  EXPECT_EQ(said, "ready") << process_->readAllStandardError().toStdString();
}

OtherWriter::~OtherWriter() {
  process_->closeWriteChannel();
  // Closing the input asks the child to end; it is killed only after fifteen seconds without an
  // exit.
  if (!process_->waitForFinished(15000)) process_->kill();
  process_->waitForFinished(5000);
}

std::string OtherWriter::send(const std::string& command) {
  process_->write(QByteArray::fromStdString(command + "\n"));
  process_->waitForBytesWritten(5000);
  return answer();
}

std::string OtherWriter::answer(int timeoutMs) {
  // A line arriving after the timeout stays queued and is read by the next call.
  while (!process_->canReadLine())
    if (!process_->waitForReadyRead(timeoutMs)) return "";
  return process_->readLine().trimmed().toStdString();
}

}  // namespace rodo::test
