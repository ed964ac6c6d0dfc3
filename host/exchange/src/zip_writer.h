// A zip archive written as a stream, for the OpenDocument files: entries
// stored or deflated (zlib) one after another, sizes and checksums in data
// descriptors, so that an entry is never held in memory whole.
#pragma once

#include <zlib.h>

#include <string>
#include <string_view>
#include <vector>

#include "output_file.h"

namespace rodo::exchange {

class ZipWriter {
 public:
  explicit ZipWriter(OutputFile& out);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // An entry stored uncompressed, with its sizes in its local header (what
  // ODF asks of its first entry, "mimetype").
  void addStored(std::string_view name, std::string_view data);
  // A deflated entry: begin, its bytes through write, ended by the next
  // begin or addStored, or by finish.
  void begin(std::string_view name);
  void write(std::string_view data);
  // Ends the last entry and writes the central directory.
  void finish();

 private:
  struct Entry {
    std::string name;
    unsigned long crc = 0;
    unsigned long long compressed = 0, size = 0, offset = 0;
    bool deflated = false;
  };
  void localHeader(const Entry& e, bool descriptor);
  void endEntry();
  void deflateChunk(std::string_view data, int flush);
  static unsigned long checked(unsigned long long value);

  OutputFile& out_;
  std::vector<Entry> entries_;
  bool open_ = false;
  z_stream z_{};
  bool zInit_ = false;
  std::vector<unsigned char> chunk_;
  unsigned short time_ = 0, date_ = 0;
};

}  // namespace rodo::exchange
