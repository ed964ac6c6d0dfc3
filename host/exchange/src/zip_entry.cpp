/*
 * Reads zip parts through libzip, either whole into a string or piece by piece into Qt's XML
 * parser, and turns failures into Polish Errors. ZipFile::open checks the declared size and hands
 * out the handle that both read and XmlPart then drain. XmlPart::next drives the parsing: when the
 * parser runs dry it calls feed, which unpacks one piece, counts it against the limits, reports
 * progress and lets next try again. XmlPart keeps a reference to its ZipFile, so the ZipFile must
 * outlive it.
 */
#include "zip_entry.h"

#include "rodo/runtime/text.h"
#include "rodo/runtime/value.h"

namespace rodo::exchange::detail {

// Rounds down to whole mebibytes: 64ull << 20 gives "64 MB", and anything under 1 << 20 gives "0
// MB".
std::string megabytes(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

Error damagedPart(const ZipFile& zip, const std::string& name, const std::string& why) {
  return Error("Plik " + quote(zip.path().string()) + " jest uszkodzony (część " + quote(name) + ": " + why + ").");
}

std::string utf8(QStringView text) { return text.toUtf8().toStdString(); }

ZipFile::ZipFile(const std::filesystem::path& file) : path_(file) {
  int error = 0;
  zip_ = zip_open(file.c_str(), ZIP_RDONLY, &error);
  if (!zip_) {
    // These codes mean the file could not be reached or read; any other failure is told as a file
    // of the wrong kind.
    if (error == ZIP_ER_NOENT || error == ZIP_ER_OPEN || error == ZIP_ER_READ)
      throw Error("Nie można odczytać pliku " + quote(file.string()) + ".");
    throw Error("Plik " + quote(file.string()) + " nie jest arkuszem XLSX ani ODS (nie jest poprawnym plikiem zip).");
  }
}

ZipFile::~ZipFile() {
  if (zip_) zip_discard(zip_);
}

bool ZipFile::has(const std::string& name) const { return zip_name_locate(zip_, name.c_str(), 0) >= 0; }

ZipPart ZipFile::open(const std::string& name, std::uint64_t limit, std::uint64_t& size) const {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(zip_, name.c_str(), 0, &st) != 0)
    throw Error("Plik " + quote(path_.string()) + " nie ma części " + quote(name) + ".");
  // An undeclared size becomes 0, which passes the check below; the callers' own counting then
  // enforces the limit, and XmlPart reports no progress.
  size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
  if (size > limit) throw tooBig(name, limit);
  ZipPart f(zip_fopen(zip_, name.c_str(), 0));
  if (!f) throw Error("Nie można odczytać części " + quote(name) + " pliku " + quote(path_.string()) + ".");
  return f;
}

Error ZipFile::tooBig(const std::string& name, std::uint64_t limit) const {
  return Error("Część " + quote(name) + " pliku " + quote(path_.string()) + " po rozpakowaniu przekracza " +
               megabytes(limit) + "; takiego pliku nie można wczytać.");
}

std::string ZipFile::read(const std::string& name, std::uint64_t limit) const {
  std::uint64_t size = 0;
  const ZipPart f = open(name, limit, size);
  std::string out;
  char buffer[kPiece];
  for (;;) {
    const zip_int64_t n = zip_fread(f.get(), buffer, sizeof buffer);
    if (n < 0) throw Error("Plik " + quote(path_.string()) + " jest uszkodzony (część " + quote(name) + ").");
    if (n == 0) break;
    // Checked before the append, so out does not grow past limit even by one piece.
    if (out.size() + static_cast<std::uint64_t>(n) > limit) throw tooBig(name, limit);
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

XmlPart::XmlPart(const ZipFile& zip, const std::string& name, std::uint64_t limit, Progress progress)
    : zip_(zip), name_(name), limit_(limit), progress_(std::move(progress)) {
  // size_ has no value until this call fills it.
  file_ = zip.open(name, limit_, size_);
}

XmlPart::~XmlPart() = default;

bool XmlPart::feed() {
  char buffer[kPiece];
  const zip_int64_t n = zip_fread(file_.get(), buffer, sizeof buffer);
  if (n < 0) damaged("błąd rozpakowania");
  if (n == 0) return false;
  read_ += static_cast<std::uint64_t>(n);
  // Qt holds a token whole until it ends: a token without end is refused.
  fedSinceToken_ += static_cast<std::uint64_t>(n);
  // The count grows over successive feeds until next completes a token. With full pieces of 256
  // KB, 256 in a row reach exactly 64 MB and pass; one more is refused.
  if (fedSinceToken_ > kTokenLimit) damaged("element lub tekst dłuższy niż " + megabytes(kTokenLimit));
  // The size the zip declares may lie; what is unpacked is counted.
  if (read_ > limit_) throw zip_.tooBig(name_, limit_);
  xml_.addData(QByteArray(buffer, static_cast<qsizetype>(n)));
  // More may be unpacked than was declared, hence the cap at 1.0. A callback answering false stops
  // the reading by exception.
  if (progress_ && size_ > 0 && !progress_(std::min(1.0, static_cast<double>(read_) / static_cast<double>(size_))))
    throw Cancelled();
  return true;
}

bool XmlPart::next() {
  for (;;) {
    const QXmlStreamReader::TokenType token = xml_.readNext();
    // Running out of input is an error Qt recovers from once addData brings more, so it must be
    // handled before the hasError test, which would refuse every part larger than one piece.
    if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
      if (!feed()) {
        if (read_ == 0) damaged("część jest pusta");
        damaged("dokument XML urywa się");
      }
      continue;
    }
    if (xml_.hasError()) damaged(xml_.errorString().toStdString());
    fedSinceToken_ = 0;
    // The root counts as 1, so depth 256 passes and 257 is refused.
    if (token == QXmlStreamReader::StartElement && ++depth_ > kMaxDepth)
      damaged("elementy zagnieżdżone głębiej niż " + std::to_string(kMaxDepth) + " poziomów");
    if (token == QXmlStreamReader::EndElement) --depth_;
    return token != QXmlStreamReader::EndDocument;
  }
}

QStringView XmlPart::attribute(QLatin1StringView qualifiedName) const {
  for (const QXmlStreamAttribute& a : xml_.attributes())
    if (a.qualifiedName() == qualifiedName) return a.value();
  // This null view compares equal to the value of an attribute that is present but empty.
  return {};
}

void XmlPart::damaged(const std::string& why) const { throw damagedPart(zip_, name_, why); }

}  // namespace rodo::exchange::detail
