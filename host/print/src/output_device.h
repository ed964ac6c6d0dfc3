// A printout written as a device onto the program's one output file
// (rodo/data/output_file.h): Qt's and the direct PDF writers see a device
// open for writing, in order.
#pragma once

#include <QIODevice>

#include "rodo/data/output_file.h"

namespace rodo::print {

class OutputDevice : public QIODevice {
 public:
  explicit OutputDevice(data::OutputFile& out) : out_(out) { open(QIODevice::WriteOnly); }
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    try {
      out_.write(data, static_cast<std::size_t>(size));
      return size;
    } catch (const data::WriteError& e) {
      setErrorString(QString::fromUtf8(e.what()));
      return -1;
    }
  }

 private:
  data::OutputFile& out_;
};

}  // namespace rodo::print
