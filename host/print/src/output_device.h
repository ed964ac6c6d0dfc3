// A printout written as a device onto the program's one output file
// (rodo/data/output_file.h): Qt's and the direct PDF writers see a device
// open for writing, in order.
#pragma once

#include <QIODevice>
#include <string>

#include "rodo/data/output_file.h"

namespace rodo::print {

class OutputDevice : public QIODevice {
 public:
  explicit OutputDevice(data::OutputFile& out) : out_(out) { open(QIODevice::WriteOnly); }
  bool isSequential() const override { return true; }
  // The Polish message of the write that failed, "" while none did.
  const std::string& failure() const { return failure_; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    try {
      out_.write(data, static_cast<std::size_t>(size));
      return size;
    } catch (const data::WriteError& e) {
      failure_ = e.what();
      setErrorString(QString::fromStdString(failure_));
      return -1;
    }
  }

 private:
  data::OutputFile& out_;
  std::string failure_;
};

}  // namespace rodo::print
