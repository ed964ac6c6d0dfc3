/*
 * Writes the printout as PDF operators, without QPainter. During a page, text() appends to one
 * buffer and fill() and line() to another; endPage() joins them into the page's content stream.
 * Fonts wait until finish(), since only then is it known which glyphs were used, so their object
 * numbers are reserved early and filled in late. lacksGlyphs_ records that a character or a font
 * program could not be had, while writing goes on.
 */
#include "pdf_canvas.h"

#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "font_program.h"
#include "rodo/runtime/value.h"

namespace rodo::print {
namespace {

// Object numbers fixed by the order of the reservations in the constructor. The page and catalog
// dictionaries also spell out 2 0 R and 3 0 R as text, so the numbers must change together.
constexpr int kCatalog = 1, kPages = 2, kResources = 3, kInfo = 4;

// A number in a content stream: at most two decimals, no trailing zeros.
char* putNumber(char* out, double v) {
  // Works in whole hundredths: -3.456 becomes -346 and prints as -3.46. As the sign is tested
  // after rounding, -0.001 prints as 0 and not as -0.
  long long h = std::llround(v * 100);
  if (h < 0) {
    *out++ = '-';
    h = -h;
  }
  out = std::to_chars(out, out + 20, h / 100).ptr;
  if (const int fraction = static_cast<int>(h % 100)) {
    *out++ = '.';
    *out++ = static_cast<char>('0' + fraction / 10);
    // The tenths digit is written even when it is zero: 5.05 keeps it, while 5.5 stops after one
    // decimal.
    if (fraction % 10) *out++ = static_cast<char>('0' + fraction % 10);
  }
  return out;
}

void number(QByteArray& b, double v) {
  char buffer[32];
  b.append(buffer, putNumber(buffer, v) - buffer);
}

QByteArray numbers(std::initializer_list<double> values) {
  QByteArray b;
  for (double v : values) {
    if (!b.isEmpty()) b += ' ';
    number(b, v);
  }
  return b;
}

QByteArray colour(const QColor& c) { return numbers({c.redF(), c.greenF(), c.blueF()}); }

// A text of the document's information: UTF-16 with its byte-order mark.
QByteArray textString(const QString& text) {
  QByteArray hex = "<FEFF";
  // Adding 0x10000 yields five hex digits, and dropping the first leaves four with leading zeros:
  // A is 0x41, then 10041, then 0041. Surrogate pairs pass through as two units, as UTF-16 wants.
  for (QChar c : text) hex += QByteArray::number(c.unicode() + 0x10000, 16).mid(1).toUpper();
  return hex + ">";
}

// A PDF name from a font's name: letters, digits and hyphens only.
QByteArray fontName(const QRawFont& raw) {
  // Spaces and other signs are dropped, as they would need escaping in a name: DejaVu Sans in the
  // style Bold gives DejaVuSans-Bold.
  QByteArray name;
  for (QChar c : raw.familyName() + QLatin1Char('-') + raw.styleName())
    if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-'))
      name += static_cast<char>(c.unicode());
  return name.isEmpty() ? QByteArray("Font") : name;
}

QByteArray hex4(quint32 v) { return QByteArray::number(v + 0x10000, 16).mid(1).toUpper(); }

}  // namespace

// What the document knows of one typeface, shared by all sizes of it. The used table serves twice
// in writeFont(): its nonzero entries are the glyphs to embed, and their values build the map back
// to characters.
struct PdfCanvas::Font {
  QByteArray resource;  // "/F1"
  int object = 0;       // its Type0 font dictionary
  QRawFont raw;
  std::optional<FontProgram> program;
  std::vector<char16_t> used;  // by glyph: the character it shows, 0 when unused
};

PdfCanvas::PdfCanvas(QIODevice& out, const QPageLayout& layout, const QString& title, const QString& creator)
    : file_(out), title_(title), creator_(creator) {
  const QRectF full = layout.fullRectPoints();
  const QRectF paint = layout.paintRectPoints();
  pageWidth_ = full.width();
  pageHeight_ = full.height();
  left_ = paint.left();
  // PDF measures y upwards from the bottom of the page, so the upper edge of the printable area is
  // a height: 814 on an 842 point page with a 28 point margin.
  top_ = pageHeight_ - paint.top();
  area_ = paint.size();
  // Objects 1 to 4 are the catalog, the page tree, the shared resources and
  // the information, written last.
  for (int i = 0; i < kInfo; ++i) file_.reserve();
}

PdfCanvas::~PdfCanvas() = default;

QSizeF PdfCanvas::size() const { return area_; }

// The canvas works in points, 72 to the inch, or about 2.83 to the millimetre.
double PdfCanvas::dotsPerMm() const { return 72 / 25.4; }

PdfCanvas::Font& PdfCanvas::fontOf(const GlyphFont& font) {
  // Consecutive texts mostly repeat a font, so its address is compared first, before a key string
  // is built.
  if (&font == lastGlyphFont_) return *lastFont_;
  lastGlyphFont_ = &font;
  const QRawFont& raw = font.rawFont();
  // The size is left out of the key, so a typeface printed in several sizes is embedded once.
  const std::string key = (raw.familyName() + QLatin1Char('/') + raw.styleName()).toStdString();
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return *(lastFont_ = it->second.get());
  auto f = std::make_unique<Font>();
  // One entry for each 16-bit glyph number, so the masked index in text() is always in range.
  f->used.assign(0x10000, 0);
  f->resource = "/F" + QByteArray::number(fonts_.size() + 1);
  f->object = file_.reserve();
  f->raw = raw;
  f->program = FontProgram::of(raw);
  if (!f->program) lacksGlyphs_ = true;  // nothing to embed: let Qt print it
  return *(lastFont_ = fonts_.emplace(key, std::move(f)).first->second.get());
}

void PdfCanvas::text(GlyphFont& font, QPointF origin, QStringView text) {
  if (text.isEmpty()) return;
  Font& f = fontOf(font);
  if (!font.glyphIndexes(text, glyphs_)) lacksGlyphs_ = true;
  // Texts follow the graphics in the page's stream, so black has to be set again after any fill
  // colour.
  if (texts_.isEmpty()) texts_ = "BT\n0 g\n";
  // The font operator is written only on a change; endPage() clears this memory, because a new
  // content stream starts with no font.
  if (currentFont_ != &f || currentSize_ != font.pixelSize()) {
    currentFont_ = &f;
    currentSize_ = font.pixelSize();
    texts_ += f.resource + ' ';
    number(texts_, currentSize_);
    texts_ += " Tf\n";
  }
  // Tm sets an absolute position, so a text does not depend on where the one before it ended.
  char head[80] = "1 0 0 1 ";
  char* p = putNumber(head + 8, pdfX(origin.x()));
  *p++ = ' ';
  p = putNumber(p, pdfY(origin.y()));
  for (const char c : {' ', 'T', 'm', ' ', '('}) *p++ = c;
  texts_.append(head, p - head);
  // Two bytes per glyph (the Identity-H encoding), escaped as a literal
  // string must be.
  const qsizetype start = texts_.size();
  // Room for the worst case: two bytes per glyph, each with a backslash. The surplus is cut off
  // after the loop.
  texts_.resize(start + 4 * text.size());
  char* out = texts_.data() + start;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const quint32 g = glyphs_[static_cast<std::size_t>(i)] & 0xFFFF;
    // The first character seen for a glyph stays. A tab and a space share a glyph, so the earlier
    // of them is what copied text will yield.
    if (!f.used[g]) f.used[g] = text.at(i).unicode();
    for (const char byte : {static_cast<char>(g >> 8), static_cast<char>(g & 0xFF)}) {
      // The test is on single bytes of the glyph number: glyph 0x0128 is written as byte 01, a
      // backslash and a parenthesis. A bare carriage return would be read back as a line feed,
      // giving another glyph.
      if (byte == '(' || byte == ')' || byte == '\\') {
        *out++ = '\\';
        *out++ = byte;
      } else if (byte == '\r') {
        *out++ = '\\';
        *out++ = 'r';
      } else {
        *out++ = byte;
      }
    }
  }
  texts_.resize(out - texts_.data());
  texts_ += ") Tj\n";
}

void PdfCanvas::fill(const QRectF& rect, const QColor& c) {
  const QByteArray rgb = colour(c);
  // Colours are compared as written, so two that differ only beyond the second decimal need no new
  // operator.
  if (rgb != fillColour_) {
    fillColour_ = rgb;
    graphics_ += rgb + " rg\n";
  }
  // The re operator takes a corner and a size; with y turned upwards, the lower left corner comes
  // from the rectangle's bottom.
  graphics_ += numbers({pdfX(rect.left()), pdfY(rect.bottom()), rect.width(), rect.height()}) + " re f\n";
}

void PdfCanvas::line(QPointF from, QPointF to, const QColor& c, double width) {
  const QByteArray rgb = colour(c);
  if (rgb != strokeColour_) {
    strokeColour_ = rgb;
    graphics_ += rgb + " RG\n";
  }
  if (width != strokeWidth_) {
    strokeWidth_ = width;
    number(graphics_, width);
    graphics_ += " w\n";
  }
  graphics_ += numbers({pdfX(from.x()), pdfY(from.y())}) + " m " + numbers({pdfX(to.x()), pdfY(to.y())}) + " l S\n";
}

void PdfCanvas::endPage() {
  // Both numbers are reserved first, because the page dictionary refers to a content stream that
  // is written after it.
  const int page = file_.reserve();
  const int content = file_.reserve();
  pageObjects_.push_back(page);
  file_.object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + numbers({pageWidth_, pageHeight_}) +
                         "] /Resources 3 0 R /Contents " + QByteArray::number(content) + " 0 R >>");
  // Closes the text object that the first text() of the page opened.
  if (!texts_.isEmpty()) texts_ += "ET\n";
  // Graphics go first, so that texts lie on top of fills even when the fill was called later.
  file_.stream(content, graphics_ + texts_);
  graphics_.clear();
  texts_.clear();
  // Every page's content starts from the default state.
  currentFont_ = nullptr;
  currentSize_ = 0;
  strokeColour_.clear();
  fillColour_.clear();
  // A negative width matches no real one, so the first line of the next page sets its width.
  strokeWidth_ = -1;
}

// The next page needs no start of its own; its objects are reserved when it ends.
void PdfCanvas::newPage() { endPage(); }

// Needs a font with a program. An empty subset returns false before any object is reserved or
// written here.
bool PdfCanvas::writeFont(const Font& f) {
  std::set<quint32> glyphs;
  std::vector<std::pair<quint32, char16_t>> entries;
  for (quint32 g = 0; g < f.used.size(); ++g)
    if (f.used[g]) {
      glyphs.insert(g);
      entries.emplace_back(g, f.used[g]);
    }
  const FontProgram& t = *f.program;
  const QByteArray subset = t.subset(glyphs);
  if (subset.isEmpty()) return false;
  const bool trueType = t.outlines() == FontProgram::Outlines::TrueType;
  const int descendant = file_.reserve(), descriptor = file_.reserve(), program = file_.reserve(),
            toUnicode = file_.reserve();
  // The subset's tag: six capital letters that differ with the glyphs in it.
  quint32 hash = 2166136261u;
  // The set is walked in ascending order, so the same glyphs give the same tag, whatever order
  // they were printed in.
  for (quint32 g : glyphs) hash = (hash ^ g) * 16777619u;
  QByteArray tag;
  for (int i = 0; i < 6; ++i, hash /= 26) tag += static_cast<char>('A' + hash % 26);
  const QByteArray base = "/" + tag + "+" + fontName(f.raw);
  // PDF states glyph metrics in thousandths of the em: with 2048 units per em, an advance of 1229
  // becomes 600.
  const double scale = 1000.0 / t.unitsPerEm();

  file_.object(f.object, "<< /Type /Font /Subtype /Type0 /BaseFont " + base +
                             " /Encoding /Identity-H /DescendantFonts [" + QByteArray::number(descendant) +
                             " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R >>");

  QByteArray widths;
  for (quint32 g : glyphs)
    widths += QByteArray::number(g) + " [" + QByteArray::number(std::lround(t.advance(g) * scale)) + "] ";
  // A TrueType font's glyphs are chosen by the map from CIDs; CFF outlines
  // that are not CID-keyed take the CIDs as glyph numbers.
  file_.object(descendant, QByteArray("<< /Type /Font /Subtype ") + (trueType ? "/CIDFontType2" : "/CIDFontType0") +
                               " /BaseFont " + base +
                               " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                               " /FontDescriptor " +
                               QByteArray::number(descriptor) + " 0 R" + (trueType ? " /CIDToGIDMap /Identity" : "") +
                               " /W [" + widths + "] >>");

  // Flag 4 marks the font as symbolic, which suits codes that are glyph numbers and not a standard
  // Latin character set.
  file_.object(descriptor, "<< /Type /FontDescriptor /FontName " + base + " /Flags 4 /FontBBox [" +
                               numbers({std::round(t.xMin() * scale), std::round(t.yMin() * scale),
                                        std::round(t.xMax() * scale), std::round(t.yMax() * scale)}) +
                               "] /ItalicAngle 0 /Ascent " + QByteArray::number(std::lround(t.ascent() * scale)) +
                               " /Descent " + QByteArray::number(std::lround(t.descent() * scale)) + " /CapHeight " +
                               QByteArray::number(std::lround(t.ascent() * scale)) + " /StemV 80 " +
                               (trueType ? "/FontFile2 " : "/FontFile3 ") + QByteArray::number(program) + " 0 R >>");

  // FontFile2 needs the program's plain length as Length1, while FontFile3 has to name its format.
  file_.stream(program, subset, trueType ? " /Length1 " + QByteArray::number(subset.size()) : " /Subtype /OpenType");

  QByteArray cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // A bfchar block may hold at most 100 entries, so 250 glyphs make blocks of 100, 100 and 50.
  for (std::size_t i = 0; i < entries.size(); i += 100) {
    const std::size_t n = std::min<std::size_t>(100, entries.size() - i);
    cmap += QByteArray::number(n) + " beginbfchar\n";
    for (std::size_t j = i; j < i + n; ++j)
      cmap += "<" + hex4(entries[j].first) + "> <" + hex4(entries[j].second) + ">\n";
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  // This map lets a reader search and copy the text, as the codes on the page are only glyph
  // numbers.
  file_.stream(toUnicode, cmap);
  return true;
}

void PdfCanvas::finish() {
  // A second call does nothing, so the closing objects are not written twice.
  if (finished_) return;
  finished_ = true;
  // The page in progress is written even when it is empty, so a document has at least one page. It
  // has to come before the page tree, which lists it.
  endPage();
  QByteArray fonts;
  bool openType = false;
  for (const auto& [key, f] : fonts_) {
    // A failed subset is noted and the file still completed, as with a character the font lacks.
    if (f->program && !writeFont(*f)) lacksGlyphs_ = true;
    openType = openType || (f->program && f->program->outlines() == FontProgram::Outlines::Cff);
    fonts += f->resource + " " + QByteArray::number(f->object) + " 0 R ";
  }
  // All pages share this one resource dictionary, whichever fonts they use.
  file_.object(kResources, "<< /Font << " + fonts + ">> /ProcSet [/PDF /Text] >>");

  QByteArray kids;
  for (int p : pageObjects_) kids += QByteArray::number(p) + " 0 R ";
  file_.object(kPages,
               "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageObjects_.size()) + " >>");
  // An OpenType font program is of PDF 1.6; the header, written first, says 1.4.
  file_.object(kCatalog, QByteArray("<< /Type /Catalog /Pages 2 0 R") + (openType ? " /Version /1.6" : "") + " >>");
  file_.object(kInfo, "<< /Title " + textString(title_) + " /Creator " + textString(creator_) + " /Producer " +
                          textString(creator_) + " /CreationDate (D:" +
                          QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
                          "Z) >>");
  // Comes last, once the catalog and the information it names have been written.
  file_.finish(kCatalog, kInfo);
}

}  // namespace rodo::print
