#include "table_printer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "area_cursor.h"
#include "fonts.h"
#include "glyph_font.h"
#include "rodo/runtime/functions.h"
#include "text_layout.h"

namespace rodo::print {
namespace {

constexpr int kMaxHeaderLines = 6;
constexpr long long kProgressEvery = 64;

// Positions on the page in device units, worked out once per print.
struct Geometry {
  double dpmm = 0;   // device units per millimetre
  double width = 0;  // paintable area
  double height = 0;
  double pitch = 0;  // one text line
  double padX = 0;   // inside a cell
  double padY = 0;
  double line = 0;   // grid pen
  double titleBand = 0;
  double footerBand = 0;
  double headerTop = 0;
  double headerHeight = 0;
  double bodyTop = 0;
  double bodyBottom = 0;
  int maxRowLines = 1;
  std::vector<double> x;  // left edge of each column
  std::vector<double> w;  // width of each column (0: hidden)
};

// Pixel size of a font whose line (ascent plus descent) is exactly `pitch`.
double pixelsForPitch(double pitch) {
  const GlyphFont probe(printFont(12, false), 100);
  return probe.height() > 0 ? pitch * 100 / probe.height() : pitch;
}

class PageWriter {
 public:
  PageWriter(QPainter& painter, const Geometry& g, const PrintJob& job, const PageSettings& s, double pixels)
      : p_(painter),
        g_(g),
        job_(job),
        settings_(s),
        body_(printFont(12, false), pixels),
        bold_(printFont(12, true), pixels),
        title_(printFont(12, true), pixels * 1.3),
        date_(QString::fromStdString(rodo::today().display())) {}

  double textWidth(const QString& text) const { return std::max(body_.width(text), bold_.width(text)); }

  // The header lines of every column, once the widths are known.
  void layoutHeaders() {
    headers_.clear();
    for (std::size_t i = 0; i < job_.columns.size(); ++i) {
      QStringList lines;
      if (g_.w[i] > 0)
        for (const QString& part : QString::fromStdString(job_.columns[i].header).split(QLatin1Char('\r')))
          lines += wrapText(part, bold_, g_.w[i] - 2 * g_.padX, kMaxHeaderLines);
      headers_.push_back(lines.mid(0, kMaxHeaderLines));
    }
  }

  int headerLines() const {
    int n = 1;
    for (const QStringList& h : headers_) n = std::max(n, static_cast<int>(h.size()));
    return n;
  }

  // Lines of one cell as printed.
  QStringList cellLines(const QString& text, std::size_t column) const {
    const double inner = g_.w[column] - 2 * g_.padX;
    if (settings_.wrap) return wrapText(text, body_, inner, g_.maxRowLines);
    return {cutText(text, body_, inner)};
  }

  int rowLines(const std::vector<QString>& cells) const {
    int n = 1;
    for (std::size_t i = 0; i < cells.size(); ++i)
      if (g_.w[i] > 0 && settings_.wrap)
        n = std::max(n, static_cast<int>(wrapText(cells[i], body_, g_.w[i] - 2 * g_.padX, g_.maxRowLines).size()));
    return n;
  }

  // Title, date, headers and page number; answers the top of the first row.
  double beginPage(int page, int pages) {
    p_.setPen(Qt::black);
    const double dateWidth = title_.width(date_);
    const double titleBase = title_.ascent();
    title_.draw(p_, QPointF(0, titleBase),
                cutText(QString::fromStdString(job_.title), title_, g_.width - dateWidth - 4 * g_.padX));
    title_.draw(p_, QPointF(g_.width - dateWidth, titleBase), date_);

    const QString number = pages > 0 ? QStringLiteral("Strona %1 z %2").arg(page).arg(pages)
                                     : QStringLiteral("Strona %1").arg(page);
    body_.draw(p_, QPointF(g_.width - body_.width(number), g_.height - body_.descent()), number);

    p_.fillRect(QRectF(0, g_.headerTop, g_.width, g_.headerHeight), QColor(232, 232, 232));
    for (std::size_t i = 0; i < headers_.size(); ++i) {
      double y = g_.headerTop + g_.padY;
      for (const QString& line : headers_[i]) {
        bold_.draw(p_, QPointF(g_.x[i] + g_.padX, y + baseline(bold_)), line);
        y += g_.pitch;
      }
    }
    p_.setPen(QPen(QColor(96, 96, 96), g_.line));
    p_.drawLine(QPointF(0, g_.headerTop), QPointF(g_.width, g_.headerTop));
    p_.drawLine(QPointF(0, g_.bodyTop), QPointF(g_.width, g_.bodyTop));
    p_.setPen(Qt::black);
    return g_.bodyTop;
  }

  // Draws one row at `top`; answers its bottom.
  double row(const std::vector<QString>& cells, int lines, double top) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (g_.w[i] <= 0 || cells[i].isEmpty()) continue;
      double y = top + g_.padY;
      for (const QString& line : cellLines(cells[i], i)) {
        body_.draw(p_, QPointF(g_.x[i] + g_.padX, y + baseline(body_)), line);
        y += g_.pitch;
      }
    }
    const double bottom = top + lines * g_.pitch + 2 * g_.padY;
    p_.setPen(QPen(QColor(160, 160, 160), g_.line));
    p_.drawLine(QPointF(0, bottom), QPointF(g_.width, bottom));
    p_.setPen(Qt::black);
    return bottom;
  }

  void note(const QString& text, double top) {
    body_.draw(p_, QPointF(g_.padX, top + g_.padY + baseline(body_)), text);
  }

  // The vertical grid of a page, from the headers down to `bottom`.
  void endPage(double bottom) {
    p_.setPen(Qt::black);
    for (GlyphFont* f : {&body_, &bold_, &title_}) f->flush(p_);
    p_.setPen(QPen(QColor(96, 96, 96), g_.line));
    p_.drawLine(QPointF(0, g_.headerTop), QPointF(0, bottom));
    for (std::size_t i = 0; i < g_.x.size(); ++i)
      if (g_.w[i] > 0) p_.drawLine(QPointF(g_.x[i] + g_.w[i], g_.headerTop), QPointF(g_.x[i] + g_.w[i], bottom));
    p_.setPen(Qt::black);
  }

 private:
  double baseline(const GlyphFont& f) const { return (g_.pitch - f.height()) / 2 + f.ascent(); }

  QPainter& p_;
  const Geometry& g_;
  const PrintJob& job_;
  const PageSettings& settings_;
  GlyphFont body_, bold_, title_;
  QString date_;
  std::vector<QStringList> headers_;
};

}  // namespace

TablePrinter::TablePrinter(const PrintJob& job, const PageSettings& settings) : job_(job), settings_(settings) {}

bool TablePrinter::print(QPagedPaintDevice& device, const Progress& progress) {
  if (!job_.area) throw Error("Brak danych do wydruku");
  pages_ = 0;

  Geometry g;
  g.dpmm = device.logicalDpiY() / 25.4;
  g.width = device.width();
  g.height = device.height();
  g.pitch = settings_.fontHeight / 10.0 * g.dpmm;
  g.padX = 0.8 * g.dpmm;
  g.padY = 0.4 * g.dpmm;
  g.line = std::max(1.0, 0.15 * g.dpmm);
  const double pixels = pixelsForPitch(g.pitch);
  g.titleBand = g.pitch * 1.3 + 2 * g.dpmm;
  g.footerBand = g.pitch + 2 * g.dpmm;

  QPainter painter;
  if (!painter.begin(&device)) throw Error("Nie można rozpocząć wydruku");
  PageWriter writer(painter, g, job_, settings_, pixels);
  // Dates and yes/no marks always fit on their line.
  std::vector<double> minimum;
  for (const Column& c : job_.columns) {
    const bool logical = c.logical || c.type == 'L';
    const QString widest = logical ? QStringLiteral("Tak") : c.type == 'D' ? QStringLiteral("00.00.0000") : QString();
    minimum.push_back(widest.isEmpty() ? 0.0 : writer.textWidth(widest) + 2 * g.padX + g.line);
  }
  g.w = fitWidths(job_.columns, g.width, minimum);
  double x = 0;
  for (double w : g.w) {
    g.x.push_back(x);
    x += w;
  }
  writer.layoutHeaders();
  g.headerTop = g.titleBand;
  g.headerHeight = writer.headerLines() * g.pitch + 2 * g.padY;
  g.bodyTop = g.headerTop + g.headerHeight;
  g.bodyBottom = g.height - g.footerBand;
  g.maxRowLines = std::max(1, static_cast<int>((g.bodyBottom - g.bodyTop - 2 * g.padY) / g.pitch));

  AreaCursor cursor(*job_.area, job_.columns);
  const long long total = 2 * job_.area->count();
  long long done = 0;
  auto tick = [&]() {
    ++done;
    return !progress || done % kProgressEvery != 0 || progress(done, total);
  };

  // Pass 1: the records in order and the lines each takes (always one when
  // values are cut, so their cells need not be read twice).
  const std::vector<long long> records = cursor.records();
  std::vector<int> lines;
  lines.reserve(records.size());
  std::vector<QString> cells;
  for (long long record : records) {
    if (settings_.wrap) {
      job_.area->goTo(record);
      cursor.read(cells);
    }
    lines.push_back(settings_.wrap ? writer.rowLines(cells) : 1);
    if (!tick()) return false;
  }

  // Page breaks: each page takes rows while they fit, and at least one.
  std::vector<std::size_t> pageStart{0};
  double y = g.bodyTop;
  for (std::size_t r = 0; r < lines.size(); ++r) {
    const double h = lines[r] * g.pitch + 2 * g.padY;
    if (y + h > g.bodyBottom && y > g.bodyTop) {
      pageStart.push_back(r);
      y = g.bodyTop;
    }
    y += h;
  }
  pages_ = static_cast<int>(pageStart.size());

  // Pass 2: the pages.
  for (int page = 0; page < pages_; ++page) {
    if (page > 0 && !device.newPage()) throw Error("Nie można dodać strony wydruku");
    double top = writer.beginPage(page + 1, pages_);
    if (records.empty()) {
      writer.note(QStringLiteral("Brak pozycji do wydruku"), top);
      top += g.pitch + 2 * g.padY;
    }
    const std::size_t end = page + 1 < pages_ ? pageStart[page + 1] : records.size();
    for (std::size_t r = pageStart[page]; r < end; ++r) {
      job_.area->goTo(records[r]);
      cursor.read(cells);
      top = writer.row(cells, lines[r], top);
      if (!tick()) return false;
    }
    writer.endPage(top);
  }
  painter.end();
  if (progress) progress(total, total);
  return true;
}

}  // namespace rodo::print
