/*
 * Prints one record as bold labels with their values wrapped and indented below. A first pass
 * gives every line its page and place without drawing, because each page's footer names the total;
 * a second pass draws title, date, heading, lines and footer page by page.
 */
#include "record_printer.h"

#include <vector>

#include "fonts.h"
#include "glyph_font.h"
#include "rodo/runtime/functions.h"
#include "text_layout.h"

namespace rodo::print {
namespace {

// The line pitch of the body, in millimetres (about 10 points type).
constexpr double kPitchMm = 4.5;

// Pages count from 0; positions are in the canvas's dots from the top left of the printable area.
struct Line {
  int page;
  double baseline;
  double x;
  bool bold;
  QString text;
};

}  // namespace

int printRecord(const RecordJob& job, Canvas& canvas) {
  const double dpmm = canvas.dotsPerMm();
  const double width = canvas.size().width(), height = canvas.size().height();
  const double pitch = kPitchMm * dpmm;
  const GlyphFont probe(printFont(12, false), 100);
  // Finds the font size whose line height equals the pitch by measuring at 100 pixels: with a
  // pitch of 45 dots and a measured height of 125, the size is 45 * 100 / 125 = 36.
  const double pixels = probe.height() > 0 ? pitch * 100 / probe.height() : pitch;
  GlyphFont title(printFont(12, true), pixels * 1.15), body(printFont(12, false), pixels),
      bold(printFont(12, true), pixels), small(printFont(12, false), pixels * 0.9);
  const double indent = 4 * dpmm;
  const QStringList heading = headingLines(job.heading, small, width, height, pitch);
  const double top = title.height() + 2 * dpmm + static_cast<double>(heading.size()) * pitch + 2 * dpmm;
  // Leaves one line and 2 mm at the foot for the page number.
  const double bottom = height - pitch - 2 * dpmm;

  // Where every line goes, first: so that the page count is known.
  std::vector<Line> lines;
  int page = 0;
  double y = top;
  auto place = [&](bool isBold, double x, QString text) {
    if (y + pitch > bottom) {
      ++page;
      y = top;
    }
    // The line is centred in its pitch, and the font's ascent leads from its top to the baseline.
    lines.push_back({page, y + (pitch - body.height()) / 2 + body.ascent(), x, isBold, std::move(text)});
    y += pitch;
  };
  std::vector<Span> spans;
  for (const RecordEntry& e : job.entries) {
    // A label is not left alone at the bottom of a page.
    if (y + 2 * pitch > bottom) {
      ++page;
      y = top;
    }
    place(true, 0, cutText(QString::fromStdString(e.label), bold, width));
    const QString value = e.value.empty() ? QStringLiteral("—") : QString::fromStdString(e.value);
    wrapSpans(value, body, width - indent, spans);
    // Spans are positions in the unchanged value, so tabs are replaced one for one after the cut.
    for (const Span& s : spans) place(false, indent, value.mid(s.start, s.length).replace(QLatin1Char('\t'), ' '));
    y += pitch / 3;
  }
  // A record without entries still gives one page.
  const int pages = page + 1;

  const QString date = QString::fromStdString(rodo::today().display());
  std::size_t next = 0;
  for (int p = 0; p < pages; ++p) {
    if (p > 0) canvas.newPage();
    const double dateWidth = title.width(date);
    canvas.text(title, QPointF(0, title.ascent()),
                cutText(QString::fromStdString(job.title), title, width - dateWidth - 4 * dpmm));
    canvas.text(title, QPointF(width - dateWidth, title.ascent()), date);
    double base = title.height() + dpmm + small.ascent();
    for (const QString& h : heading) {
      canvas.text(small, QPointF(0, base), h);
      base += pitch;
    }
    canvas.line(QPointF(0, top - dpmm), QPointF(width, top - dpmm), QColor(128, 128, 128), 0.15 * dpmm);
    // Lines were stored in page order, so one index running through all pages is enough.
    for (; next < lines.size() && lines[next].page == p; ++next)
      canvas.text(lines[next].bold ? bold : body, QPointF(lines[next].x, lines[next].baseline), lines[next].text);
    const QString number = QStringLiteral("Strona %1 z %2").arg(p + 1).arg(pages);
    canvas.text(small, QPointF(width - small.width(number), height - small.descent()), number);
  }
  canvas.finish();
  return pages;
}

}  // namespace rodo::print
