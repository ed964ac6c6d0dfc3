#include "table_printer.h"

#include <algorithm>
#include <cmath>

#include "fonts.h"
#include "glyph_font.h"
#include "rodo/print/area_cursor.h"
#include "rodo/runtime/functions.h"
#include "text_layout.h"

namespace rodo::print {
namespace {

constexpr int kMaxHeaderLines = 6;
constexpr long long kProgressEvery = 64;
// Added to a column's least width, so that a word measured to fit does.
constexpr double kSlack = 0.01;
// A text column holds at least a long word of the language on one line, so
// that values are not broken inside their words even under a short header.
const QString kLongWord = QStringLiteral("wynagrodzenie,");

// Positions on the page in device units, worked out once per print.
struct Geometry {
  double dpmm = 0;   // device units per millimetre
  double width = 0;  // printable area
  double height = 0;
  double pitch = 0;       // one line of the title band and the footer
  double tablePitch = 0;  // one line of the table: the pitch, or less when scaled
  double padX = 0;        // inside a cell
  double padY = 0;
  double line = 0;  // grid pen
  double titleBand = 0;
  double footerBand = 0;
  double headerTop = 0;
  double headerHeight = 0;
  double bodyTop = 0;
  double bodyBottom = 0;
  int maxRowLines = 1;    // of the table on one page
  std::vector<double> x;  // left edge of each column
  std::vector<double> w;  // width of each column (0: hidden)
};

// Pixel size of a font whose line (ascent plus descent) is exactly `pitch`.
double pixelsForPitch(double pitch) {
  const GlyphFont probe(printFont(12, false), 100);
  return probe.height() > 0 ? pitch * 100 / probe.height() : pitch;
}

// The widest single word of a text: a column narrower than that has to break
// the word in two.
double widestWord(const QString& text, const GlyphFont& font) {
  QString spaced = text;
  for (QChar& c : spaced)
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t')) c = QLatin1Char(' ');
  double widest = 0;
  for (const QString& word : spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    widest = std::max(widest, font.width(word));
  return widest;
}

bool isLogical(const Column& c) { return c.logical || c.type == 'L'; }

class PageWriter {
 public:
  PageWriter(Canvas& canvas, const Geometry& g, const PrintJob& job, const PageSettings& s, double pixels,
             double tablePixels)
      : c_(canvas),
        g_(g),
        job_(job),
        settings_(s),
        body_(printFont(12, false, true), tablePixels),
        bold_(printFont(12, true, true), tablePixels),
        title_(printFont(12, true), pixels * 1.3),
        footer_(printFont(12, false), pixels),
        date_(QString::fromStdString(rodo::today().display())) {}

  // The header lines of every column, once the widths are known: the header's
  // own lines, each broken between words where the column is too narrow.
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

  // Title, date, headers and page number; answers the top of the first row.
  double beginPage(int page, int pages) {
    const double dateWidth = title_.width(date_);
    const double titleBase = title_.ascent();
    c_.text(title_, QPointF(0, titleBase),
            cutText(QString::fromStdString(job_.title), title_, g_.width - dateWidth - 4 * g_.padX));
    c_.text(title_, QPointF(g_.width - dateWidth, titleBase), date_);
    double headingBase = title_.height() + g_.dpmm + footer_.ascent();
    for (const std::string& line : job_.heading) {
      c_.text(footer_, QPointF(0, headingBase), cutText(QString::fromStdString(line), footer_, g_.width));
      headingBase += g_.pitch;
    }

    const QString number =
        pages > 0 ? QStringLiteral("Strona %1 z %2").arg(page).arg(pages) : QStringLiteral("Strona %1").arg(page);
    c_.text(footer_, QPointF(g_.width - footer_.width(number), g_.height - footer_.descent()), number);

    c_.fill(QRectF(0, g_.headerTop, g_.width, g_.headerHeight), QColor(232, 232, 232));
    for (std::size_t i = 0; i < headers_.size(); ++i) {
      double y = g_.headerTop + g_.padY;
      for (const QString& line : headers_[i]) {
        c_.text(bold_, QPointF(g_.x[i] + g_.padX, y + baseline(bold_)), line);
        y += g_.tablePitch;
      }
    }
    c_.line(QPointF(0, g_.headerTop), QPointF(g_.width, g_.headerTop), kGrid, g_.line);
    c_.line(QPointF(0, g_.bodyTop), QPointF(g_.width, g_.bodyTop), kGrid, g_.line);
    return g_.bodyTop;
  }

  // Lays out the cells of a row: each cell's lines (one when values are cut).
  // Answers the lines the row takes, however many pages that is.
  int layoutRow(const std::vector<QString>& cells) {
    int n = 1;
    if (!settings_.wrap) return n;
    spans_.resize(std::max(spans_.size(), cells.size()));
    for (std::size_t i = 0; i < cells.size(); ++i) {
      spans_[i].clear();
      if (g_.w[i] <= 0 || cells[i].isEmpty()) continue;
      wrapSpans(cells[i], body_, inner(i), spans_[i]);
      n = std::max(n, static_cast<int>(spans_[i].size()));
    }
    return n;
  }

  // Draws lines [first, first + count) of the row laid out last at `top`,
  // the part of it on this page; answers its bottom. `last` is the row's last
  // part: should a record have grown since it was measured, its last line
  // ends in an ellipsis there.
  double rowPart(const std::vector<QString>& cells, int first, int count, bool last, double top) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (g_.w[i] <= 0 || cells[i].isEmpty()) continue;
      const double x = g_.x[i] + g_.padX;
      const double firstBaseline = top + g_.padY + baseline(body_);
      if (!settings_.wrap) {
        c_.text(body_, QPointF(x, firstBaseline), cutText(cells[i], body_, inner(i)));
        continue;
      }
      const QStringView text(cells[i]);
      const std::vector<Span>& spans = spans_[i];
      const std::size_t end = std::min<std::size_t>(spans.size(), static_cast<std::size_t>(first + count));
      for (std::size_t k = static_cast<std::size_t>(first); k < end; ++k) {
        const QStringView line = text.mid(spans[k].start, spans[k].length);
        const QPointF at(x, firstBaseline + static_cast<double>(k - static_cast<std::size_t>(first)) * g_.tablePitch);
        if (last && k + 1 == end && spans.size() > end)
          c_.text(body_, at, lastLineCut(line, body_, inner(i)));
        else
          c_.text(body_, at, line);
      }
    }
    const double bottom = top + count * g_.tablePitch + 2 * g_.padY;
    c_.line(QPointF(0, bottom), QPointF(g_.width, bottom), kRule, g_.line);
    return bottom;
  }

  void note(const QString& text, double top) {
    c_.text(body_, QPointF(g_.padX, top + g_.padY + baseline(body_)), text);
  }

  // The vertical grid of a page, from the headers down to `bottom`.
  void endPage(double bottom) {
    c_.line(QPointF(0, g_.headerTop), QPointF(0, bottom), kGrid, g_.line);
    for (std::size_t i = 0; i < g_.x.size(); ++i)
      if (g_.w[i] > 0)
        c_.line(QPointF(g_.x[i] + g_.w[i], g_.headerTop), QPointF(g_.x[i] + g_.w[i], bottom), kGrid, g_.line);
  }

 private:
  static inline const QColor kGrid{96, 96, 96};
  static inline const QColor kRule{160, 160, 160};
  double baseline(const GlyphFont& f) const { return (g_.tablePitch - f.height()) / 2 + f.ascent(); }
  double inner(std::size_t column) const { return g_.w[column] - 2 * g_.padX; }

  Canvas& c_;
  const Geometry& g_;
  const PrintJob& job_;
  const PageSettings& settings_;
  GlyphFont body_, bold_, title_, footer_;
  QString date_;
  std::vector<QStringList> headers_;
  std::vector<std::vector<Span>> spans_;  // of each cell of the row laid out last
};

}  // namespace

TablePrinter::TablePrinter(const PrintJob& job, const PageSettings& settings, qsizetype keptCharacters)
    : job_(job), settings_(settings), keptCharacters_(keptCharacters) {}

bool TablePrinter::print(Canvas& canvas, const Progress& progress) {
  if (!job_.area) throw Error("Brak danych do wydruku");
  pages_ = 0;

  Geometry g;
  g.dpmm = canvas.dotsPerMm();
  g.width = canvas.size().width();
  g.height = canvas.size().height();
  g.pitch = settings_.fontHeight / 10.0 * g.dpmm;
  g.padX = 0.8 * g.dpmm;
  g.padY = 0.4 * g.dpmm;
  g.line = 0.15 * g.dpmm;
  const double pixels = pixelsForPitch(g.pitch);
  g.titleBand = g.pitch * 1.3 + 2 * g.dpmm + static_cast<double>(job_.heading.size()) * g.pitch;
  g.footerBand = g.pitch + 2 * g.dpmm;

  // Every column must hold the longest word of its header (and a date or a
  // yes/no mark on one line), so that words are broken only between each
  // other. When the columns cannot all have that at the type size asked for,
  // the table (not the title) is printed smaller, down to kMinTableScale. The
  // table is set in the condensed face, where built in.
  const std::size_t n = job_.columns.size();
  std::vector<double> content(n, 0.0);
  double words = 0, padding = 0;
  {
    const GlyphFont bold(printFont(12, true, true), pixels), body(printFont(12, false, true), pixels);
    for (std::size_t i = 0; i < n; ++i) {
      const Column& c = job_.columns[i];
      if (c.width <= 0) continue;
      content[i] = widestWord(QString::fromStdString(c.header), bold);
      if (isLogical(c))
        content[i] = std::max(content[i], body.width(QStringLiteral("Tak")));
      else if (c.type == 'D')
        content[i] = std::max(content[i], body.width(QStringLiteral("00.00.0000")));
      else
        content[i] = std::max(content[i], body.width(kLongWord));
      words += content[i];
      padding += 2 * g.padX + g.line + kSlack;
    }
  }
  scale_ = 1;
  if (words > 0 && words + padding > g.width)
    scale_ = std::clamp((g.width * 0.999 - padding) / words, kMinTableScale, 1.0);
  g.tablePitch = g.pitch * scale_;
  std::vector<double> minimum(n, 0.0);
  for (std::size_t i = 0; i < n; ++i)
    if (content[i] > 0) minimum[i] = content[i] * scale_ + 2 * g.padX + g.line + kSlack;

  PageWriter writer(canvas, g, job_, settings_, pixels, pixels * scale_);
  g.w = fitWidths(job_.columns, g.width, minimum);
  double x = 0;
  for (double w : g.w) {
    g.x.push_back(x);
    x += w;
  }
  writer.layoutHeaders();
  g.headerTop = g.titleBand;
  g.headerHeight = writer.headerLines() * g.tablePitch + 2 * g.padY;
  g.bodyTop = g.headerTop + g.headerHeight;
  g.bodyBottom = g.height - g.footerBand;
  g.maxRowLines = std::max(1, static_cast<int>((g.bodyBottom - g.bodyTop - 2 * g.padY) / g.tablePitch));

  AreaCursor cursor(*job_.area, job_.columns);
  const long long total = 2 * job_.area->count();
  long long done = 0;
  auto tick = [&]() {
    ++done;
    return !progress || done % kProgressEvery != 0 || progress(done, total);
  };

  // Pass 1: the records in order and the lines each takes (always one when
  // values are cut, so their cells need not be read twice). The cells read
  // are kept for pass 2 while they stay within keptCharacters_: a register
  // of some thousand activities is read from the database once.
  const std::vector<long long> records = cursor.records();
  std::vector<int> lines;
  lines.reserve(records.size());
  std::vector<QString> cells;
  std::vector<std::vector<QString>> kept;
  qsizetype keptCharacters = 0;
  for (long long record : records) {
    if (settings_.wrap) {
      job_.area->goTo(record);
      cursor.read(cells);
      for (const QString& cell : cells) keptCharacters += cell.size();
      if (keptCharacters <= keptCharacters_) kept.push_back(cells);
    }
    lines.push_back(settings_.wrap ? writer.layoutRow(cells) : 1);
    if (!tick()) return false;
  }

  // Page breaks. A row goes where it fits whole, else on the next page; a row
  // taller than a page fills the rest of the page it starts on and goes on
  // over the next ones, so that no line of it is left out.
  struct Part {
    std::size_t row;
    int first, count;  // of the row's lines
  };
  std::vector<Part> parts;
  std::vector<std::size_t> pageStart{0};  // the first part of each page
  double y = g.bodyTop;
  for (std::size_t r = 0; r < lines.size(); ++r)
    for (int first = 0, rest = lines[r]; rest > 0;) {
      int count = rest;
      if (y + rest * g.tablePitch + 2 * g.padY > g.bodyBottom) {
        const int fits = static_cast<int>((g.bodyBottom - y - 2 * g.padY) / g.tablePitch);
        if (y > g.bodyTop && (rest <= g.maxRowLines || fits < 1)) {
          pageStart.push_back(parts.size());
          y = g.bodyTop;
          continue;
        }
        count = std::clamp(fits, 1, rest);
      }
      parts.push_back({r, first, count});
      y += count * g.tablePitch + 2 * g.padY;
      first += count;
      rest -= count;
    }
  pages_ = static_cast<int>(pageStart.size());

  // Pass 2: the pages.
  for (int page = 0; page < pages_; ++page) {
    if (page > 0) canvas.newPage();
    double top = writer.beginPage(page + 1, pages_);
    if (records.empty()) {
      writer.note(QStringLiteral("Brak pozycji do wydruku"), top);
      top += g.tablePitch + 2 * g.padY;
    }
    const auto at = static_cast<std::size_t>(page);
    const std::size_t end = at + 1 < pageStart.size() ? pageStart[at + 1] : parts.size();
    for (std::size_t p = pageStart[at]; p < end; ++p) {
      const Part& part = parts[p];
      if (part.first == 0) {
        if (part.row < kept.size()) {
          cells.swap(kept[part.row]);
          std::vector<QString>().swap(kept[part.row]);
        } else {
          job_.area->goTo(records[part.row]);
          cursor.read(cells);
        }
        writer.layoutRow(cells);
      }
      const bool last = part.first + part.count == lines[part.row];
      top = writer.rowPart(cells, part.first, part.count, last, top);
      if (last && !tick()) return false;
    }
    writer.endPage(top);
  }
  canvas.finish();
  if (progress) progress(total, total);
  return true;
}

}  // namespace rodo::print
