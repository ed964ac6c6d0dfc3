// The objects of a PDF file written in the order they come, with the table
// of their places at the end. Streams are compressed and everything is
// written by a thread of its own, so that laying out the next page does not
// wait for the last one to be packed; a queue of a few objects keeps the
// memory bounded.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rodo::print {

class PdfFile {
 public:
  // Writes the header to a device open for writing.
  explicit PdfFile(QIODevice& out);
  // Stops the writing thread; what was not finished is left unfinished.
  ~PdfFile();
  PdfFile(const PdfFile&) = delete;
  PdfFile& operator=(const PdfFile&) = delete;

  // A new object number.
  int reserve() { return ++last_; }
  // Object `number` with a dictionary (or other direct value) as its body.
  void object(int number, QByteArray body);
  // Object `number` as a compressed stream; `extra` goes into its dictionary.
  void stream(int number, QByteArray data, QByteArray extra = {});
  // Writes the cross-reference table and the trailer naming the catalog and
  // the information dictionary. A fault writing anything is an Error.
  void finish(int catalog, int info);

 private:
  struct Item {
    int number;
    QByteArray bytes;
    QByteArray extra;
    bool compress;
  };
  void enqueue(Item item);
  void run();
  bool write(const QByteArray& bytes);  // worker only
  void rethrow();

  QIODevice& out_;
  qint64 written_ = 0;
  std::vector<qint64> offsets_;  // by object number
  int last_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  bool closing_ = false;
  std::string error_;  // the first fault of the writing thread
  std::thread worker_;
};

}  // namespace rodo::print
