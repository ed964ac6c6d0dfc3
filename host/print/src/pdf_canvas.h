// The printout written straight into a PDF file: one line of text is one
// text-showing operator whose glyphs the viewer places by the font's widths,
// where Qt's PDF writer places every glyph with an operator of its own. That
// makes the page content several times smaller, and a register of ten
// thousand activities prints in a fraction of the time. The fonts are
// embedded once, cut down to the glyphs used (TrueType or CFF outlines), with
// a map back to Unicode so that the text can be searched and copied.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QPageLayout>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "canvas.h"
#include "pdf_file.h"

namespace rodo::print {

class PdfCanvas final : public Canvas {
 public:
  // Writes to a device open for writing, pages of the given layout; `title`
  // and `creator` go into the document's information.
  PdfCanvas(QIODevice& out, const QPageLayout& layout, const QString& title, const QString& creator);
  ~PdfCanvas() override;

  QSizeF size() const override;
  double dotsPerMm() const override;
  void newPage() override;
  void text(GlyphFont& font, QPointF origin, QStringView text) override;
  void fill(const QRectF& rect, const QColor& colour) override;
  void line(QPointF from, QPointF to, const QColor& colour, double width) override;
  void finish() override;

  // True when a text had characters the printout's fonts lack (they show as
  // empty boxes) or a font has no program this writer can embed (see
  // FontProgram): the caller then prints through Qt, which finds other fonts
  // and draws any font.
  bool lacksGlyphs() const { return lacksGlyphs_; }

 private:
  struct Font;
  Font& fontOf(const GlyphFont& font);
  void endPage();
  // False when the font program could not be cut down: nothing is written.
  bool writeFont(const Font& font);
  // Page coordinates (points, from the bottom left) of a device position.
  double pdfX(double x) const { return left_ + x; }
  double pdfY(double y) const { return top_ - y; }

  PdfFile file_;
  std::vector<int> pageObjects_;
  double pageWidth_, pageHeight_;  // points
  double left_, top_;              // the printable area's top-left corner, in points
  QSizeF area_;                    // the printable area, in points
  QString title_, creator_;
  QByteArray graphics_, texts_;  // this page's content: fills and lines, then texts
  const Font* currentFont_ = nullptr;
  double currentSize_ = 0;
  QByteArray strokeColour_, fillColour_;
  double strokeWidth_ = -1;
  std::map<std::string, std::unique_ptr<Font>> fonts_;
  const GlyphFont* lastGlyphFont_ = nullptr;  // and its Font: texts come in runs of one font
  Font* lastFont_ = nullptr;
  std::vector<quint32> glyphs_;  // scratch
  bool lacksGlyphs_ = false;
  bool finished_ = false;
};

}  // namespace rodo::print
