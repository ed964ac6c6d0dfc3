#include "font_program.h"

#include <hb-subset.h>
#include <hb.h>

#include <string_view>

namespace rodo::print {
namespace {

// Big-endian numbers of a table; 0 past its end.
quint8 u8(const QByteArray& b, qsizetype at) { return at >= 0 && at < b.size() ? static_cast<quint8>(b[at]) : 0; }
quint16 u16(const QByteArray& b, qsizetype at) { return static_cast<quint16>((u8(b, at) << 8) | u8(b, at + 1)); }
qint16 s16(const QByteArray& b, qsizetype at) { return static_cast<qint16>(u16(b, at)); }
quint32 offset(const QByteArray& b, qsizetype at, int size) {
  quint32 v = 0;
  for (int i = 0; i < size; ++i) v = (v << 8) | u8(b, at + i);
  return v;
}

// The tables a PDF's font program is made of, of either outline flavour. The
// layout tables (GSUB, GPOS, kern) stay behind: the PDF places every glyph.
constexpr const char* kTables[] = {"head", "hhea", "hmtx", "maxp", "OS/2", "name", "post",
                                   "cmap", "glyf", "loca", "cvt ", "fpgm", "prep", "CFF "};

// Whether a CFF font is CID-keyed: the first operator of its Top DICT, after
// the header and the Name INDEX, is ROS (12 30).
bool cidKeyed(const QByteArray& cff) {
  const qsizetype names = u8(cff, 2);  // the header's size
  const quint16 nameCount = u16(cff, names);
  qsizetype top = names + 2;
  if (nameCount > 0) {
    const int size = u8(cff, names + 2);
    top = names + 3 + (nameCount + 1) * size - 1 + offset(cff, names + 3 + nameCount * size, size);
  }
  if (u16(cff, top) == 0) return false;
  const int size = u8(cff, top + 2);
  qsizetype at = top + 3 + (u16(cff, top) + 1) * size - 1 + offset(cff, top + 3, size);
  while (at < cff.size()) {  // the operands before the first operator
    const quint8 b = u8(cff, at);
    if (b <= 21) return b == 12 && u8(cff, at + 1) == 30;
    if (b == 30) {  // a real number: nibbles up to one of 0xF
      do ++at;
      while (at < cff.size() && (u8(cff, at) & 0x0F) != 0x0F && (u8(cff, at) >> 4) != 0x0F);
      ++at;
      continue;
    }
    at += b == 28 ? 3 : b == 29 ? 5 : b >= 247 && b <= 254 ? 2 : 1;
  }
  return false;
}

}  // namespace

void FontProgram::FaceDeleter::operator()(hb_face_t* face) const { hb_face_destroy(face); }
void FontProgram::FontDeleter::operator()(hb_font_t* font) const { hb_font_destroy(font); }

std::optional<FontProgram> FontProgram::of(const QRawFont& raw) {
  if (!raw.isValid()) return std::nullopt;
  // The font file is put together again from the tables Qt reads (it gives
  // no file name), for the subsetter to read it as a whole.
  const std::unique_ptr<hb_face_t, FaceDeleter> builder(hb_face_builder_create());
  QByteArray head, hhea, cff;
  bool glyf = false, loca = false;
  for (const char* tag : kTables) {
    auto* table = new QByteArray(raw.fontTable(tag));
    if (table->isEmpty()) {
      delete table;
      continue;
    }
    const std::string_view name(tag);
    if (name == "head") head = *table;
    if (name == "hhea") hhea = *table;
    if (name == "CFF ") cff = *table;
    glyf = glyf || name == "glyf";
    loca = loca || name == "loca";
    hb_blob_t* blob = hb_blob_create(table->constData(), static_cast<unsigned>(table->size()), HB_MEMORY_MODE_READONLY,
                                     table, [](void* data) { delete static_cast<QByteArray*>(data); });
    hb_face_builder_add_table(builder.get(), HB_TAG(tag[0], tag[1], tag[2], tag[3]), blob);
    hb_blob_destroy(blob);
  }
  if (head.size() < 54 || hhea.size() < 36) return std::nullopt;
  FontProgram f;
  if (glyf && loca)
    f.outlines_ = Outlines::TrueType;
  else if (!cff.isEmpty() && !cidKeyed(cff))
    f.outlines_ = Outlines::Cff;
  else
    return std::nullopt;
  hb_blob_t* file = hb_face_reference_blob(builder.get());
  f.face_.reset(hb_face_create(file, 0));
  hb_blob_destroy(file);
  f.font_.reset(hb_font_create(f.face_.get()));  // scaled to font units
  f.unitsPerEm_ = static_cast<int>(hb_face_get_upem(f.face_.get()));
  f.xMin_ = s16(head, 36);
  f.yMin_ = s16(head, 38);
  f.xMax_ = s16(head, 40);
  f.yMax_ = s16(head, 42);
  f.ascent_ = s16(hhea, 4);
  f.descent_ = s16(hhea, 6);
  if (f.unitsPerEm_ <= 0 || hb_face_get_glyph_count(f.face_.get()) == 0) return std::nullopt;
  return f;
}

int FontProgram::advance(quint32 glyph) const { return hb_font_get_glyph_h_advance(font_.get(), glyph); }

QByteArray FontProgram::subset(const std::set<quint32>& glyphs) const {
  const std::unique_ptr<hb_subset_input_t, decltype(&hb_subset_input_destroy)> input(hb_subset_input_create_or_fail(),
                                                                                     hb_subset_input_destroy);
  if (!input) return {};
  hb_set_t* keep = hb_subset_input_glyph_set(input.get());
  for (quint32 g : glyphs) hb_set_add(keep, g);
  // Glyph numbers kept: the glyphs left out become empty.
  hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS);
  const std::unique_ptr<hb_face_t, FaceDeleter> cut(hb_subset_or_fail(face_.get(), input.get()));
  if (!cut) return {};
  hb_blob_t* blob = hb_face_reference_blob(cut.get());
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  QByteArray out(data, static_cast<qsizetype>(length));
  hb_blob_destroy(blob);
  return out;
}

}  // namespace rodo::print
