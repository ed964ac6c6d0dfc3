#include "table_printer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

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
  PageWriter(const Geometry& g, const PrintJob& job, const PageSettings& s, double pixels, double tablePixels)
      : g_(g),
        job_(job),
        settings_(s),
        body_(printFont(12, false, true), tablePixels),
        bold_(printFont(12, true, true), tablePixels),
        title_(printFont(12, true), pixels * 1.3),
        footer_(printFont(12, false), pixels),
        date_(QString::fromStdString(rodo::today().display())) {}

  void setCanvas(Canvas& canvas) { c_ = &canvas; }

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

  // The lines under the title, once the page's size is known.
  void layoutHeading() { heading_ = headingLines(job_.heading, footer_, g_.width, g_.height, g_.pitch); }
  qsizetype headingLineCount() const { return heading_.size(); }

  int headerLines() const {
    int n = 1;
    for (const QStringList& h : headers_) n = std::max(n, static_cast<int>(h.size()));
    return n;
  }

  // Title, date, headers and page number; answers the top of the first row.
  double beginPage(int page, int pages) {
    const double dateWidth = title_.width(date_);
    const double titleBase = title_.ascent();
    c_->text(title_, QPointF(0, titleBase),
             cutText(QString::fromStdString(job_.title), title_, g_.width - dateWidth - 4 * g_.padX));
    c_->text(title_, QPointF(g_.width - dateWidth, titleBase), date_);
    double headingBase = title_.height() + g_.dpmm + footer_.ascent();
    for (const QString& line : heading_) {
      c_->text(footer_, QPointF(0, headingBase), line);
      headingBase += g_.pitch;
    }

    const QString number =
        pages > 0 ? QStringLiteral("Strona %1 z %2").arg(page).arg(pages) : QStringLiteral("Strona %1").arg(page);
    c_->text(footer_, QPointF(g_.width - footer_.width(number), g_.height - footer_.descent()), number);

    c_->fill(QRectF(0, g_.headerTop, g_.width, g_.headerHeight), QColor(232, 232, 232));
    for (std::size_t i = 0; i < headers_.size(); ++i) {
      double y = g_.headerTop + g_.padY;
      for (const QString& line : headers_[i]) {
        c_->text(bold_, QPointF(g_.x[i] + g_.padX, y + baseline(bold_)), line);
        y += g_.tablePitch;
      }
    }
    c_->line(QPointF(0, g_.headerTop), QPointF(g_.width, g_.headerTop), kGrid, g_.line);
    c_->line(QPointF(0, g_.bodyTop), QPointF(g_.width, g_.bodyTop), kGrid, g_.line);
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
        c_->text(body_, QPointF(x, firstBaseline), cutText(cells[i], body_, inner(i)));
        continue;
      }
      const QStringView text(cells[i]);
      const std::vector<Span>& spans = spans_[i];
      const std::size_t end = std::min<std::size_t>(spans.size(), static_cast<std::size_t>(first + count));
      for (std::size_t k = static_cast<std::size_t>(first); k < end; ++k) {
        const QStringView line = text.mid(spans[k].start, spans[k].length);
        const QPointF at(x, firstBaseline + static_cast<double>(k - static_cast<std::size_t>(first)) * g_.tablePitch);
        if (last && k + 1 == end && spans.size() > end)
          c_->text(body_, at, lastLineCut(line, body_, inner(i)));
        else
          c_->text(body_, at, line);
      }
    }
    const double bottom = top + count * g_.tablePitch + 2 * g_.padY;
    c_->line(QPointF(0, bottom), QPointF(g_.width, bottom), kRule, g_.line);
    return bottom;
  }

  void note(const QString& text, double top) {
    c_->text(body_, QPointF(g_.padX, top + g_.padY + baseline(body_)), text);
  }

  // The vertical grid of a page, from the headers down to `bottom`.
  void endPage(double bottom) {
    c_->line(QPointF(0, g_.headerTop), QPointF(0, bottom), kGrid, g_.line);
    for (std::size_t i = 0; i < g_.x.size(); ++i)
      if (g_.w[i] > 0)
        c_->line(QPointF(g_.x[i] + g_.w[i], g_.headerTop), QPointF(g_.x[i] + g_.w[i], bottom), kGrid, g_.line);
  }

 private:
  static inline const QColor kGrid{96, 96, 96};
  static inline const QColor kRule{160, 160, 160};
  double baseline(const GlyphFont& f) const { return (g_.tablePitch - f.height()) / 2 + f.ascent(); }
  double inner(std::size_t column) const { return g_.w[column] - 2 * g_.padX; }

  Canvas* c_ = nullptr;
  const Geometry& g_;
  const PrintJob& job_;
  const PageSettings& settings_;
  GlyphFont body_, bold_, title_, footer_;
  QString date_;
  QStringList heading_;
  std::vector<QStringList> headers_;
  std::vector<std::vector<Span>> spans_;  // of each cell of the row laid out last
};

}  // namespace

// Where a page starts: the first row on it and the first of that row's lines
// (not 0 when the row began on the page before).
struct Position {
  std::size_t row = 0;
  int first = 0;
};

// What counting and drawing share: the page's geometry, its fonts, the
// records in order, where each page starts, and the cells kept from counting.
struct TablePrinter::State {
  Geometry g;
  std::optional<PageWriter> writer;
  std::size_t rows = 0;            // in the area when the printout began
  std::vector<long long> records;  // of the rows counted so far, in order
  std::vector<Position> starts{Position{}};
  std::size_t measured = 0;                // rows counted
  double y = 0;                            // where the next row would go on the last page counted
  std::vector<std::vector<QString>> kept;  // of the first rows
  qsizetype keptSize = 0;
  bool keeping = true;
  std::vector<QString> cells;  // of the row read last
  std::size_t cellsRow = SIZE_MAX;
  AreaCursor* cursor = nullptr;  // while print() walks; otherwise one per call
};

namespace {

// What a cell costs in memory beside its text, in characters.
constexpr qsizetype kCellOverhead = 24;

// The area's cursor for one call: print()'s own, or one made for the call so
// that between calls (the preview's) the area is the browser's again.
class CursorScope {
 public:
  CursorScope(AreaCursor*& shared, data::WorkArea& area, const std::vector<Column>& columns) : shared_(shared) {
    if (!shared_) {
      own_.emplace(area, columns);
      shared_ = &*own_;
    }
  }
  ~CursorScope() {
    if (own_) shared_ = nullptr;
  }
  CursorScope(const CursorScope&) = delete;
  CursorScope& operator=(const CursorScope&) = delete;

 private:
  AreaCursor*& shared_;
  std::optional<AreaCursor> own_;
};

}  // namespace

TablePrinter::TablePrinter(const PrintJob& job, const PageSettings& settings, qsizetype keptCharacters)
    : job_(job), settings_(settings), keptCharacters_(keptCharacters) {}

TablePrinter::~TablePrinter() = default;

void TablePrinter::begin(QSizeF area, double dotsPerMm) {
  if (!job_.area) throw Error("Brak danych do wydruku");
  s_ = std::make_unique<State>();
  Geometry& g = s_->g;
  g.dpmm = dotsPerMm;
  g.width = area.width();
  g.height = area.height();
  g.pitch = settings_.fontHeight / 10.0 * g.dpmm;
  g.padX = 0.8 * g.dpmm;
  g.padY = 0.4 * g.dpmm;
  g.line = 0.15 * g.dpmm;
  const double pixels = pixelsForPitch(g.pitch);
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

  PageWriter& writer = s_->writer.emplace(g, job_, settings_, pixels, pixels * scale_);
  g.w = fitWidths(job_.columns, g.width, minimum);
  double x = 0;
  for (double w : g.w) {
    g.x.push_back(x);
    x += w;
  }
  writer.layoutHeaders();
  writer.layoutHeading();
  g.titleBand = g.pitch * 1.3 + 2 * g.dpmm + static_cast<double>(writer.headingLineCount()) * g.pitch;
  g.headerTop = g.titleBand;
  g.headerHeight = writer.headerLines() * g.tablePitch + 2 * g.padY;
  g.bodyTop = g.headerTop + g.headerHeight;
  g.bodyBottom = g.height - g.footerBand;
  g.maxRowLines = std::max(1, static_cast<int>((g.bodyBottom - g.bodyTop - 2 * g.padY) / g.tablePitch));
  s_->y = g.bodyTop;

  // The records are read as the pages are counted, so that the first page
  // of a million rows does not wait for the last record's number.
  s_->rows = static_cast<std::size_t>(std::max(0LL, job_.area->count()));
}

bool TablePrinter::paginated() const { return s_ && s_->measured == s_->rows; }

int TablePrinter::pageCount() const {
  if (!s_) return 0;
  return static_cast<int>(s_->starts.size()) - (paginated() ? 0 : 1);
}

long long TablePrinter::rowCount() const { return s_ ? static_cast<long long>(s_->rows) : 0; }

long long TablePrinter::rowsMeasured() const { return s_ ? static_cast<long long>(s_->measured) : 0; }

bool TablePrinter::load(std::size_t row) {
  State& s = *s_;
  if (s.cellsRow == row) return true;
  if (row < s.kept.size()) {
    s.cells = s.kept[row];
  } else {
    job_.area->goTo(s.records[row]);
    // Deleted by another session since the pages were counted.
    if (job_.area->atEnd()) return false;
    s.cursor->read(s.cells);
  }
  s.cellsRow = row;
  return true;
}

// The lines a row takes: always one when values are cut, so that counting
// the pages reads nothing. While they stay within keptCharacters_, the cells
// read are kept for drawing: a register of some thousand activities is read
// from the database once.
int TablePrinter::measure(std::size_t row) {
  State& s = *s_;
  if (!settings_.wrap) return 1;
  if (!load(row)) return 0;
  if (s.keeping && row == s.kept.size()) {
    for (const QString& cell : s.cells) s.keptSize += cell.size() + kCellOverhead;
    s.keeping = s.keptSize <= keptCharacters_;
    if (s.keeping) s.kept.push_back(s.cells);
  }
  return s.writer->layoutRow(s.cells);
}

bool TablePrinter::paginate(long long rows) {
  if (!s_) throw Error("Wydruk nie został rozpoczęty");
  State& s = *s_;
  const Geometry& g = s.g;
  if (paginated()) return true;
  const CursorScope scope(s.cursor, *job_.area, job_.columns);
  const data::Database::ReadSnapshot snapshot(job_.area->database());
  // A row goes where it fits whole, else on the next page; a row taller than
  // a page fills the rest of the page it starts on and goes on over the next
  // ones, so that no line of it is left out.
  for (; s.measured < s.rows && rows > 0; ++s.measured, --rows) {
    const std::size_t r = s.measured;
    const long long record = job_.area->recnoAt(static_cast<long long>(r));
    if (record <= 0) {  // fewer rows than counted at the start: the printout ends here
      s.rows = r;
      break;
    }
    s.records.push_back(record);
    for (int first = 0, rest = measure(r); rest > 0;) {
      int count = rest;
      if (s.y + rest * g.tablePitch + 2 * g.padY > g.bodyBottom) {
        const int fits = static_cast<int>((g.bodyBottom - s.y - 2 * g.padY) / g.tablePitch);
        if (s.y > g.bodyTop && (rest <= g.maxRowLines || fits < 1)) {
          s.starts.push_back({r, first});
          s.y = g.bodyTop;
          continue;
        }
        count = std::clamp(fits, 1, rest);
      }
      s.y += count * g.tablePitch + 2 * g.padY;
      first += count;
      rest -= count;
    }
  }
  return paginated();
}

void TablePrinter::drawPage(Canvas& canvas, int page) {
  if (!s_ || page < 0 || page >= pageCount()) throw Error("Nie ma takiej strony wydruku");
  State& s = *s_;
  const Geometry& g = s.g;
  PageWriter& writer = *s.writer;
  writer.setCanvas(canvas);
  const CursorScope scope(s.cursor, *job_.area, job_.columns);
  const data::Database::ReadSnapshot snapshot(job_.area->database());
  s.cellsRow = SIZE_MAX;  // each page shows its records as they are now
  const auto at = static_cast<std::size_t>(page);
  double top = writer.beginPage(page + 1, paginated() ? pageCount() : 0);
  if (s.records.empty()) {
    writer.note(QStringLiteral("Brak pozycji do wydruku"), top);
    top += g.tablePitch + 2 * g.padY;
  }
  const Position from = s.starts[at];
  const Position end = at + 1 < s.starts.size() ? s.starts[at + 1] : Position{s.rows, 0};
  for (std::size_t r = from.row; r < s.records.size() && (r < end.row || (r == end.row && end.first > 0)); ++r) {
    if (!load(r)) continue;  // left out, not drawn empty
    const int lines = s.writer->layoutRow(s.cells);
    const int first = r == from.row ? from.first : 0;
    const bool continues = r == end.row;  // on the next page
    // A record grown since the pages were counted is cut where its page
    // ends; its last line there ends in an ellipsis.
    const int fits = std::max(1, static_cast<int>((g.bodyBottom - top - 2 * g.padY) / g.tablePitch));
    const int count = std::min(continues ? end.first - first : std::max(1, lines - first), fits);
    top = writer.rowPart(s.cells, first, count, !continues, top);
  }
  writer.endPage(top);
}

bool TablePrinter::print(Canvas& canvas, const Progress& progress) {
  if (!job_.area) throw Error("Brak danych do wydruku");
  // The whole printout reads one state of the database: what another program
  // commits meanwhile is either all in it or not at all.
  const data::Database::ReadSnapshot snapshot(job_.area->database());
  // One cursor for the whole walk; the pages are drawn as they are counted
  // only once all are known, for their numbers "Strona N z M".
  std::optional<AreaCursor> cursor;
  cursor.emplace(*job_.area, job_.columns);
  AreaCursor* walking = &*cursor;
  begin(canvas.size(), canvas.dotsPerMm());
  s_->cursor = walking;
  const long long total = 2 * rowCount();
  while (!paginate(kProgressEvery))
    if (progress && !progress(rowsMeasured(), total)) return false;
  const int pages = pageCount();
  for (int page = 0; page < pages; ++page) {
    if (page > 0) canvas.newPage();
    drawPage(canvas, page);
    const auto next = static_cast<std::size_t>(page) + 1;
    const long long drawn = next < s_->starts.size() ? static_cast<long long>(s_->starts[next].row) : rowCount();
    if (progress && !progress(rowCount() + drawn, total)) return false;
  }
  canvas.finish();
  if (progress) progress(total, total);
  return true;
}

}  // namespace rodo::print
