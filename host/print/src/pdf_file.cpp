/*
 * Turns numbered objects into PDF bytes: callers queue them through object() and stream(), and one
 * worker thread takes them in order, packs the streams, writes them and notes where each began.
 * One mutex and one condition variable serve both sides, the caller waiting for room and the
 * worker for work. finish() lets the worker empty the queue, joins it and only then writes the
 * table from its offsets.
 */
#include "pdf_file.h"

#include "rodo/runtime/value.h"

namespace rodo::print {
namespace {

constexpr std::size_t kQueued = 8;
// Fast deflate: the page content is repetitive text that compresses well even
// so, and the writing time is what a large register waits for.
constexpr int kCompression = 1;

}  // namespace

PdfFile::PdfFile(QIODevice& out) : out_(out) {
  // The header goes out before the thread starts, so a device that refuses it throws while there
  // is no thread to join.
  if (!write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n")) rethrow();
  worker_ = std::thread([this] { run(); });
}

PdfFile::~PdfFile() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool PdfFile::write(const QByteArray& bytes) {
  // A short write counts as a fault. written_ grows only by whole writes, because the offsets in
  // the table are taken from it.
  if (out_.write(bytes) == bytes.size()) {
    written_ += bytes.size();
    return true;
  }
  const std::lock_guard lock(mutex_);
  if (error_.empty()) error_ = "Nie można zapisać pliku PDF: " + out_.errorString().toStdString();
  return false;
}

void PdfFile::rethrow() {
  const std::lock_guard lock(mutex_);
  if (!error_.empty()) throw Error(error_);
}

void PdfFile::enqueue(Item item) {
  std::unique_lock lock(mutex_);
  // An error also ends the wait, so that the caller gets the exception instead of queueing more.
  changed_.wait(lock, [this] { return queue_.size() < kQueued || !error_.empty(); });
  if (!error_.empty()) throw Error(error_);
  queue_.push_back(std::move(item));
  lock.unlock();
  changed_.notify_all();
}

void PdfFile::object(int number, QByteArray body) { enqueue({number, std::move(body), {}, false}); }

void PdfFile::stream(int number, QByteArray data, QByteArray extra) {
  enqueue({number, std::move(data), std::move(extra), true});
}

void PdfFile::run() {
  for (;;) {
    Item item;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
      // Closing alone does not stop the worker: it leaves only once the queue is empty.
      if (queue_.empty()) return;
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    changed_.notify_all();
    if (!error_.empty()) continue;  // set by this thread only: after a fault, nothing more is written
    const auto slot = static_cast<std::size_t>(item.number);  // object numbers start at 1
    // Objects may come in any order of number: if 5 comes first, the vector grows to six places.
    if (slot >= offsets_.size()) offsets_.resize(slot + 1, 0);
    offsets_[slot] = written_;
    QByteArray text = QByteArray::number(item.number) + " 0 obj\n";
    if (item.compress) {
      // qCompress puts the length in front of the zlib stream; the PDF wants
      // the zlib stream alone.
      const QByteArray packed = qCompress(item.bytes, kCompression).mid(4);
      text +=
          "<< /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode" + item.extra + " >>\nstream\n";
      write(text) && write(packed) && write("\nendstream\nendobj\n");
    } else {
      write(text + item.bytes + "\nendobj\n");
    }
  }
}

void PdfFile::finish(int catalog, int info) {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() || !error_.empty(); });
    closing_ = true;
  }
  changed_.notify_all();
  // An empty queue does not mean a written one, as the last item may still be in the worker's
  // hands. After the join, its offsets and written_ can be read without the lock.
  worker_.join();
  rethrow();
  const qint64 xref = written_;
  offsets_.resize(static_cast<std::size_t>(last_) + 1, 0);
  QByteArray table = "xref\n0 " + QByteArray::number(last_ + 1) + "\n0000000000 65535 f \n";
  // Each entry must be exactly 20 bytes, hence the padding and the space before the newline:
  // offset 1234 becomes 0000001234.
  for (int i = 1; i <= last_; ++i)
    table += QByteArray::number(offsets_[static_cast<std::size_t>(i)]).rightJustified(10, '0') + " 00000 n \n";
  table += "trailer\n<< /Size " + QByteArray::number(last_ + 1) + " /Root " + QByteArray::number(catalog) +
           " 0 R /Info " + QByteArray::number(info) + " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  if (!write(table)) rethrow();
}

}  // namespace rodo::print
