/*
 * Writes a zip archive front to back, never seeking: each entry's local header and data go out at
 * once, and a record of it stays in entries_ for the central directory that finish writes last.
 * Deflated entries run begin, write, endEntry through one z_stream used again for each; their
 * checksum and sizes follow the data in a descriptor. Starting an entry or finishing closes the
 * one still open, so callers never close entries themselves. Without finish the output has no
 * directory.
 */
#include "zip_writer.h"

#include <ctime>

#include "output_file.h"

namespace rodo::exchange {
namespace {

constexpr unsigned short kUtf8Names = 0x0800;   // general purpose flag 11
constexpr unsigned short kDescriptor = 0x0008;  // flag 3: sizes after the data
constexpr unsigned short kVersion = 20;         // 2.0: deflate, data descriptors
constexpr std::size_t kChunk = 1 << 16;

// Zip numbers are stored low byte first: 0x0800 is written as the bytes 00 08.
void put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, unsigned long v) {
  put16(s, static_cast<unsigned>(v & 0xFFFF));
  put16(s, static_cast<unsigned>((v >> 16) & 0xFFFF));
}

}  // namespace

ZipWriter::ZipWriter(OutputFile& out) : out_(out), chunk_(kChunk) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The packed DOS time has two-second steps: 14:30:10 gives (14 << 11) | (30 << 5) | 5 = 29637.
  // The date below counts years from 1980, tm_year from 1900, hence the 80. All entries share this
  // one stamp.
  time_ = static_cast<unsigned short>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  date_ = static_cast<unsigned short>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

ZipWriter::~ZipWriter() {
  if (zInit_) deflateEnd(&z_);
}

// Sizes and offsets have four-byte fields in this format, so 4294967295 is the largest value that
// passes; a larger one throws instead of being cut short.
unsigned long ZipWriter::checked(unsigned long long value) {
  if (value > 0xFFFFFFFFull) throw WriteError("Arkusz jest za duży: plik przekroczyłby 4 GB.");
  return static_cast<unsigned long>(value);
}

void ZipWriter::localHeader(const Entry& e, bool descriptor) {
  std::string h;
  put32(h, 0x04034b50);
  put16(h, kVersion);
  put16(h, kUtf8Names | (descriptor ? kDescriptor : 0));
  put16(h, e.deflated ? 8 : 0);
  put16(h, time_);
  put16(h, date_);
  // With a descriptor these values are not known yet, so zeros go here and the flag set above
  // tells readers to look after the data.
  put32(h, descriptor ? 0 : e.crc);
  put32(h, descriptor ? 0 : checked(e.compressed));
  put32(h, descriptor ? 0 : checked(e.size));
  put16(h, static_cast<unsigned>(e.name.size()));
  put16(h, 0);
  h += e.name;
  out_.write(h);
}

void ZipWriter::addStored(std::string_view name, std::string_view data) {
  endEntry();
  Entry e;
  e.name = name;
  e.offset = out_.written();
  e.crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  e.compressed = e.size = data.size();
  localHeader(e, false);
  out_.write(data);
  entries_.push_back(std::move(e));
}

void ZipWriter::begin(std::string_view name) {
  // Must come before written() is read: closing the open entry still puts out compressed data and
  // a descriptor, which move this entry's offset.
  endEntry();
  Entry e;
  e.name = name;
  e.offset = out_.written();
  e.deflated = true;
  e.crc = crc32(0, nullptr, 0);
  localHeader(e, true);
  entries_.push_back(std::move(e));
  if (!zInit_) {
    // Negative window bits select raw deflate without zlib's own header and trailer, which is the
    // form a zip entry holds.
    if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw WriteError("Nie można spakować pliku: brak pamięci.");
    zInit_ = true;
  } else {
    // Keeps the settings and the allocated memory, and drops the state of the previous entry.
    deflateReset(&z_);
  }
  open_ = true;
}

void ZipWriter::deflateChunk(std::string_view data, int flush) {
  Entry& e = entries_.back();
  z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z_.avail_in = static_cast<uInt>(data.size());
  // A full output buffer may mean that more is waiting, so the loop ends only when deflate leaves
  // room in it. A call that finds nothing more to do returns Z_BUF_ERROR, which is harmless, so
  // only Z_STREAM_ERROR is fatal.
  do {
    z_.next_out = chunk_.data();
    z_.avail_out = static_cast<uInt>(chunk_.size());
    const int rc = deflate(&z_, flush);
    if (rc == Z_STREAM_ERROR) throw WriteError("Nie można spakować pliku.");
    const std::size_t produced = chunk_.size() - z_.avail_out;
    out_.write(chunk_.data(), produced);
    e.compressed += produced;
  } while (z_.avail_out == 0);
}

// Needs an entry started by begin. Checksum and size cover the bytes as given; the compressed
// count grows in deflateChunk.
void ZipWriter::write(std::string_view data) {
  Entry& e = entries_.back();
  // zlib takes at most 4 GB at once; the pieces written here are far smaller.
  e.crc = crc32(e.crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  e.size += data.size();
  deflateChunk(data, Z_NO_FLUSH);
}

void ZipWriter::endEntry() {
  if (!open_) return;
  open_ = false;
  // Flushing the rest adds to e.compressed, so it must come before the descriptor is built.
  deflateChunk({}, Z_FINISH);
  const Entry& e = entries_.back();
  std::string d;
  put32(d, 0x08074b50);
  put32(d, e.crc);
  put32(d, checked(e.compressed));
  put32(d, checked(e.size));
  out_.write(d);
}

void ZipWriter::finish() {
  endEntry();
  const unsigned long long start = out_.written();
  for (const Entry& e : entries_) {
    std::string c;
    put32(c, 0x02014b50);
    put16(c, (3 << 8) | kVersion);  // made on Unix
    put16(c, kVersion);
    // Flags and method must repeat what the local header said. The checksum and sizes are known by
    // now and are written in full even for deflated entries.
    put16(c, kUtf8Names | (e.deflated ? kDescriptor : 0));
    put16(c, e.deflated ? 8 : 0);
    put16(c, time_);
    put16(c, date_);
    put32(c, e.crc);
    put32(c, checked(e.compressed));
    put32(c, checked(e.size));
    put16(c, static_cast<unsigned>(e.name.size()));
    put16(c, 0);                                          // extra
    put16(c, 0);                                          // comment
    put16(c, 0);                                          // disk
    put16(c, 0);                                          // internal attributes
    // The upper 16 bits hold the Unix mode: octal 0100600 is 0x8180, so the field becomes
    // 0x81800000.
    put32(c, static_cast<unsigned long>(0100600) << 16);  // a regular file, rw for the owner
    put32(c, checked(e.offset));
    c += e.name;
    out_.write(c);
  }
  std::string end;
  put32(end, 0x06054b50);
  put16(end, 0);
  put16(end, 0);
  // The entries on this disk and in total, equal because the archive is a single volume.
  put16(end, static_cast<unsigned>(entries_.size()));
  put16(end, static_cast<unsigned>(entries_.size()));
  put32(end, checked(out_.written() - start));
  put32(end, checked(start));
  put16(end, 0);
  out_.write(end);
  out_.flush();
}

}  // namespace rodo::exchange
