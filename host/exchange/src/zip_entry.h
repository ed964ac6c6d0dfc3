// Parts of a zip file (XLSX and ODS are zip files), read in pieces with a
// bound on what each part unpacks to, so that a small file made to unpack to
// gigabytes is refused instead of filling memory.
#pragma once

#include <zip.h>

#include <QXmlStreamReader>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "rodo/exchange/sheet.h"
#include "rodo/runtime/value.h"  // Error

namespace rodo::exchange::detail {

// How much of an archive's entry is read at a time.
inline constexpr std::size_t kPiece = 256 * 1024;

// An open part of a zip file, closed when it goes.
struct ZipPartCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipPart = std::unique_ptr<zip_file_t, ZipPartCloser>;

class ZipFile {
 public:
  // A Polish rodo::Error when the file cannot be opened or is no zip file.
  explicit ZipFile(const std::filesystem::path& file);
  ~ZipFile();
  ZipFile(const ZipFile&) = delete;
  ZipFile& operator=(const ZipFile&) = delete;

  bool has(const std::string& name) const;
  // The whole part, at most `limit` bytes unpacked (an Error beyond).
  std::string read(const std::string& name, std::uint64_t limit) const;
  // Opens a part to be read in pieces, refused (an Error) when it is missing
  // or declares more than `limit` bytes unpacked; `size` gets what it
  // declares.
  ZipPart open(const std::string& name, std::uint64_t limit, std::uint64_t& size) const;
  // The Error of a part that unpacks to more than `limit` bytes (the size a
  // zip declares may lie: what is unpacked is counted too).
  Error tooBig(const std::string& name, std::uint64_t limit) const;
  const std::filesystem::path& path() const { return path_; }
  zip_t* handle() const { return zip_; }

 private:
  std::filesystem::path path_;
  zip_t* zip_ = nullptr;
};

// One part of a zip file as XML, unpacked piece by piece as the parser asks.
class XmlPart {
 public:
  XmlPart(const ZipFile& zip, const std::string& name, std::uint64_t limit, Progress progress = {});
  ~XmlPart();
  XmlPart(const XmlPart&) = delete;
  XmlPart& operator=(const XmlPart&) = delete;

  // The next token; false at the end of the document. A damaged part is an
  // Error, and so are elements nested deeper than kMaxDepth and a token
  // (a tag, a run of text) longer than kTokenLimit.
  bool next();
  QXmlStreamReader& xml() { return xml_; }
  // The attribute's value (qualified name, e.g. "table:number-rows-repeated").
  QStringView attribute(QLatin1StringView qualifiedName) const;
  // The Error of a part damaged as `why` says.
  [[noreturn]] void damaged(const std::string& why) const;

 private:
  bool feed();

  const ZipFile& zip_;
  std::string name_;
  ZipPart file_;
  std::uint64_t limit_, size_, read_ = 0;
  std::uint64_t fedSinceToken_ = 0;
  int depth_ = 0;
  Progress progress_;
  QXmlStreamReader xml_;
};

// The bounds: a sheet's part may unpack to this much (it is parsed as it
// unpacks, never held), the parts held whole to less.
inline constexpr std::uint64_t kSheetPartLimit = 2ull << 30;
inline constexpr std::uint64_t kHeldPartLimit = 256ull << 20;
inline constexpr std::uint64_t kSmallPartLimit = 16ull << 20;
// The deepest elements may be nested, and the longest token of a part
// parsed by Qt (which holds a token whole): more is refused as damaged.
inline constexpr int kMaxDepth = 256;
inline constexpr std::uint64_t kTokenLimit = 64ull << 20;

std::string utf8(QStringView text);
// "256 MB"
std::string megabytes(std::uint64_t bytes);
// The Error of a zip part damaged as `why` says.
Error damagedPart(const ZipFile& zip, const std::string& name, const std::string& why);

}  // namespace rodo::exchange::detail
