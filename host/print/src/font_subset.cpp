/*
 * Reads the tables of a QRawFont and writes a smaller font file from them. of() checks the table
 * sizes once and fills the fields that the other methods rely on. subset() collects the glyphs to
 * keep, rebuilds glyf and loca around them, then lays out the table directory, the padding and the
 * checksums. Numbers in a font file are big-endian, so reading and writing go through the small
 * helpers at the top.
 */
#include "font_subset.h"

#include <algorithm>
#include <map>
#include <vector>

namespace rodo::print {
namespace {

// Big-endian numbers of a table; 0 past its end.
quint16 u16(const QByteArray& b, qsizetype at) {
  // An offset outside the table reads as 0; in the composite walk of subset() that means no
  // further component, so the walk ends.
  if (at < 0 || at + 2 > b.size()) return 0;
  return static_cast<quint16>((static_cast<quint8>(b[at]) << 8) | static_cast<quint8>(b[at + 1]));
}
qint16 s16(const QByteArray& b, qsizetype at) { return static_cast<qint16>(u16(b, at)); }
quint32 u32(const QByteArray& b, qsizetype at) { return (quint32{u16(b, at)} << 16) | u16(b, at + 2); }

void put16(QByteArray& b, quint16 v) {
  b.append(static_cast<char>(v >> 8));
  b.append(static_cast<char>(v & 0xFF));
}
void put32(QByteArray& b, quint32 v) {
  put16(b, static_cast<quint16>(v >> 16));
  put16(b, static_cast<quint16>(v & 0xFFFF));
}
void set16(QByteArray& b, qsizetype at, quint16 v) {
  b[at] = static_cast<char>(v >> 8);
  b[at + 1] = static_cast<char>(v & 0xFF);
}
void set32(QByteArray& b, qsizetype at, quint32 v) {
  set16(b, at, static_cast<quint16>(v >> 16));
  set16(b, at + 2, static_cast<quint16>(v & 0xFFFF));
}

quint32 checksum(const QByteArray& table) {
  quint32 sum = 0;
  for (qsizetype i = 0; i < table.size(); i += 4) {
    quint32 word = 0;
    // A last word short of four bytes is filled up with zeros, matching the padding subset()
    // writes: a tail of 01 02 03 counts as 0x01020300.
    for (qsizetype j = 0; j < 4; ++j) word = (word << 8) | static_cast<quint8>(i + j < table.size() ? table[i + j] : 0);
    sum += word;
  }
  return sum;
}

// Composite glyph flags.
constexpr quint16 kArgsAreWords = 0x0001;
constexpr quint16 kHaveScale = 0x0008;
constexpr quint16 kMoreComponents = 0x0020;
constexpr quint16 kHaveXYScale = 0x0040;
constexpr quint16 kHaveTwoByTwo = 0x0080;

}  // namespace

std::optional<TrueTypeFont> TrueTypeFont::of(const QRawFont& font) {
  if (!font.isValid()) return std::nullopt;
  TrueTypeFont f;
  f.head_ = font.fontTable("head");
  f.hhea_ = font.fontTable("hhea");
  f.maxp_ = font.fontTable("maxp");
  f.loca_ = font.fontTable("loca");
  f.glyf_ = font.fontTable("glyf");
  f.hmtx_ = font.fontTable("hmtx");
  f.cvt_ = font.fontTable("cvt ");
  f.fpgm_ = font.fontTable("fpgm");
  f.prep_ = font.fontTable("prep");
  // The minimum sizes cover the fixed fields read below. cvt, fpgm and prep are optional, so their
  // absence does not reject the font.
  if (f.head_.size() < 54 || f.hhea_.size() < 36 || f.maxp_.size() < 6 || f.loca_.isEmpty() || f.glyf_.isEmpty() ||
      f.hmtx_.isEmpty())
    return std::nullopt;
  f.unitsPerEm_ = u16(f.head_, 18);
  f.xMin_ = s16(f.head_, 36);
  f.yMin_ = s16(f.head_, 38);
  f.xMax_ = s16(f.head_, 40);
  f.yMax_ = s16(f.head_, 42);
  f.longOffsets_ = s16(f.head_, 50) == 1;
  f.ascent_ = s16(f.hhea_, 4);
  f.descent_ = s16(f.hhea_, 6);
  f.numberOfHMetrics_ = u16(f.hhea_, 34);
  f.numGlyphs_ = u16(f.maxp_, 4);
  // loca has one entry more than there are glyphs, because a glyph ends where the next begins: 100
  // glyphs need 202 bytes with short offsets, 404 with long ones.
  const qsizetype locaNeeded = static_cast<qsizetype>(f.numGlyphs_ + 1) * (f.longOffsets_ ? 4 : 2);
  if (f.unitsPerEm_ <= 0 || f.numGlyphs_ <= 0 || f.numberOfHMetrics_ <= 0 || f.loca_.size() < locaNeeded ||
      f.hmtx_.size() < f.numberOfHMetrics_ * 4)
    return std::nullopt;
  return f;
}

int TrueTypeFont::advance(quint32 glyph) const {
  // Glyphs past the last full metric share its advance: with 3 metrics, glyph 10 reads entry 2, at
  // byte 8.
  const int i = std::min<int>(static_cast<int>(glyph), numberOfHMetrics_ - 1);
  return u16(hmtx_, i * 4);
}

std::pair<quint32, quint32> TrueTypeFont::glyphRange(quint32 glyph) const {
  if (glyph >= static_cast<quint32>(numGlyphs_)) return {0, 0};
  quint32 from, to;
  if (longOffsets_) {
    from = u32(loca_, glyph * 4);
    to = u32(loca_, (glyph + 1) * 4);
  } else {
    // Short offsets are stored halved: an entry of 100 means byte 200.
    from = u16(loca_, glyph * 2) * 2u;
    to = u16(loca_, (glyph + 1) * 2) * 2u;
  }
  if (to < from || to > static_cast<quint32>(glyf_.size())) return {0, 0};
  return {from, to};
}

QByteArray TrueTypeFont::subset(const std::set<quint32>& wanted) const {
  // The glyphs to keep: those asked for, .notdef, and every component of a
  // composite glyph kept.
  std::set<quint32> keep{0};
  std::vector<quint32> todo(wanted.begin(), wanted.end());
  while (!todo.empty()) {
    const quint32 g = todo.back();
    todo.pop_back();
    // insert() reports a glyph that is already kept, so a shared component is walked once and
    // components that refer to each other cannot loop forever.
    if (g >= static_cast<quint32>(numGlyphs_) || !keep.insert(g).second) continue;
    const auto [from, to] = glyphRange(g);
    // A glyph's header is 10 bytes: the contour count, negative for a composite, and four bounds.
    // The component records start right after it.
    if (to - from < 10 || s16(glyf_, from) >= 0) continue;
    qsizetype at = from + 10;
    for (;;) {
      const quint16 flags = u16(glyf_, at);
      todo.push_back(u16(glyf_, at + 2));
      at += 4 + ((flags & kArgsAreWords) ? 4 : 2);
      if (flags & kHaveScale)
        at += 2;
      else if (flags & kHaveXYScale)
        at += 4;
      else if (flags & kHaveTwoByTwo)
        at += 8;
      if (!(flags & kMoreComponents) || at >= static_cast<qsizetype>(to)) break;
    }
  }

  QByteArray glyf;
  QByteArray loca;
  for (int g = 0; g < numGlyphs_; ++g) {
    // A dropped glyph adds no bytes, so its offset equals the next one and it reads as empty. If
    // glyphs 0 and 3 are kept and glyph 0 takes 50 bytes, padded to 52, the offsets begin 0, 52,
    // 52, 52.
    put32(loca, static_cast<quint32>(glyf.size()));
    if (!keep.count(static_cast<quint32>(g))) continue;
    const auto [from, to] = glyphRange(static_cast<quint32>(g));
    glyf.append(glyf_.constData() + from, to - from);
    while (glyf.size() % 4) glyf.append('\0');
  }
  put32(loca, static_cast<quint32>(glyf.size()));

  QByteArray head = head_;
  set16(head, 50, 1);  // long offsets in 'loca'
  set32(head, 8, 0);   // checkSumAdjustment, set below

  // The map keeps the tags sorted, as the table directory must be, and both loops below walk it in
  // the same order, so the offsets match the data.
  std::map<QByteArray, QByteArray> tables = {
      {"glyf", glyf}, {"head", head}, {"hhea", hhea_}, {"hmtx", hmtx_}, {"loca", loca}, {"maxp", maxp_},
  };
  if (!cvt_.isEmpty()) tables["cvt "] = cvt_;
  if (!fpgm_.isEmpty()) tables["fpgm"] = fpgm_;
  if (!prep_.isEmpty()) tables["prep"] = prep_;

  // The directory's search fields come from the largest power of two within the table count: 9
  // tables give 8 and log2 3, hence 128, 3 and 16.
  const auto count = static_cast<quint16>(tables.size());
  quint16 power = 1, log2 = 0;
  while (power * 2 <= count) power *= 2, ++log2;
  QByteArray out;
  put32(out, 0x00010000);
  put16(out, count);
  put16(out, static_cast<quint16>(power * 16));
  put16(out, log2);
  put16(out, static_cast<quint16>(count * 16 - power * 16));
  quint32 offset = 12 + 16u * count;
  qsizetype headAt = 0;
  for (const auto& [tag, data] : tables) {
    out.append(tag);
    put32(out, checksum(data));
    put32(out, offset);
    put32(out, static_cast<quint32>(data.size()));
    if (tag == "head") headAt = offset;
    offset += static_cast<quint32>((data.size() + 3) & ~3);
  }
  for (const auto& [tag, data] : tables) {
    out.append(data);
    while (out.size() % 4) out.append('\0');
  }
  // The adjustment field was 0 while both the table's and the file's checksums were taken. Filling
  // it last makes the whole file sum to 0xB1B0AFBA.
  set32(out, headAt + 8, 0xB1B0AFBA - checksum(out));
  return out;
}

}  // namespace rodo::print
