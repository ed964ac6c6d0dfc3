/*
 * Turns the values of a record into text and breaks or cuts that text to the width a column or
 * page gives it. fitWidths shares the page among the columns, and wrapSpans, the core of the
 * wrapping, finds the lines of a text by summing the widths of its characters. wrapText and
 * headingLines build on wrapSpans and limit the number of lines, while cutText makes a single line
 * without it. Nothing is kept between calls: fonts, widths and results pass through the arguments,
 * in the units the font measures in.
 */
#include "text_layout.h"

#include <algorithm>

namespace rodo::print {
namespace {

const QChar kEllipsis(0x2026);

// Longest prefix of `word` (at least one character) that fits in `width`.
qsizetype fittingPrefix(QStringView word, const GlyphFont& fm, double width) {
  qsizetype n = 0;
  double used = 0;
  // A surrogate pair is measured and taken as one step, so the cut never falls inside it. The
  // first step is taken even when it is too wide; otherwise wrapSpans would cut nothing and loop
  // forever.
  while (n < word.size()) {
    qsizetype step = word.at(n).isHighSurrogate() && n + 1 < word.size() ? 2 : 1;
    used += step == 1 ? fm.width(word.at(n)) : fm.width(word.mid(n, step).toString());
    if (used > width && n > 0) break;
    n += step;
  }
  return n;
}

double widthOf(QStringView text, const GlyphFont& fm) {
  double w = 0;
  for (QChar c : text) w += fm.width(c);
  return w;
}

// One space for one tab, which is also the width wrapSpans counts for a tab.
QString withTabsAsSpaces(QStringView line) {
  QString text = line.toString();
  text.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return text;
}

}  // namespace

// The column's type decides first: in a logical column a value that is not logical reads "Nie"
// when empty, else "Tak". Text in a 'D' column that does not parse as an ISO date falls through
// and is shown as it stands, less its trailing blanks.
QString cellText(const rodo::Value& value, const Column& column) {
  if (column.logical || column.type == 'L')
    return value.isLogical() ? (value.asLogical() ? QStringLiteral("Tak") : QStringLiteral("Nie"))
                             : (rodo::isEmpty(value) ? QStringLiteral("Nie") : QStringLiteral("Tak"));
  if (value.isDate()) return QString::fromStdString(value.asDate().display());
  if (column.type == 'D' && value.isText())
    if (auto d = Date::fromIso(std::string(trimBlanks(value.asText())))) return QString::fromStdString(d->display());
  const std::string text = value.toText();
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(trimTrailingBlanks(text).size()));
}

// Shares `total` in proportion to the columns' own widths, then raises those below their minimum
// and shares out the rest again. With total 100, widths 1 and 3 and minima 40 and 20, the first
// round gives 25 and 75; the first column is fixed at 40, and the second round gives the other 60.
std::vector<double> fitWidths(const std::vector<Column>& columns, double total, const std::vector<double>& minimum) {
  const std::size_t n = columns.size();
  auto least = [&](std::size_t i) { return i < minimum.size() && columns[i].width > 0 ? minimum[i] : 0.0; };
  double sumOfMinima = 0;
  for (std::size_t i = 0; i < n; ++i) sumOfMinima += least(i);
  std::vector<bool> fixed(n, false);
  std::vector<double> widths(n, 0.0);
  // When the minima cannot all be met they are ignored, and the shares stay purely proportional.
  if (sumOfMinima > total)
    for (std::size_t i = 0; i < n; ++i) fixed[i] = columns[i].width <= 0;
  // Each round fixes the columns that their share leaves too narrow; at most
  // one round per column.
  for (std::size_t round = 0; round <= n; ++round) {
    double room = total;
    double share = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (fixed[i])
        room -= widths[i];
      else if (columns[i].width > 0)
        share += columns[i].width;
    }
    bool changed = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (fixed[i]) continue;
      widths[i] = share > 0 && columns[i].width > 0 ? std::max(0.0, room) * columns[i].width / share : 0.0;
      if (sumOfMinima <= total && widths[i] < least(i)) {
        widths[i] = least(i);
        fixed[i] = true;
        changed = true;
      }
    }
    if (!changed) break;
  }
  return widths;
}

// The spans are offsets into `text`, so they hold only while it is unchanged. Blanks around a line
// break belong to no span. With every character 1 wide, "ab  cd" is one span at width 6 and the
// spans {0, 2} and {4, 2} at width 5.
void wrapSpans(QStringView text, const GlyphFont& fm, double width, std::vector<Span>& lines) {
  lines.clear();
  const double space = fm.width(QLatin1Char(' '));
  const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  const auto lineBreak = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
  const qsizetype n = text.size();
  qsizetype at = 0;
  for (;;) {
    qsizetype end = at;  // the paragraph is [at, end)
    while (end < n && !lineBreak(text.at(end))) ++end;
    qsizetype lineStart = -1, lineEnd = 0;
    double lineWidth = 0;
    for (qsizetype p = at; p < end;) {
      double gap = 0;
      while (p < end && blank(text.at(p))) gap += space, ++p;
      if (p >= end) break;
      const qsizetype wordStart = p;
      double w = 0;
      while (p < end && !blank(text.at(p))) w += fm.width(text.at(p++));
      if (lineStart >= 0 && lineWidth + gap + w <= width) {
        lineEnd = p;
        lineWidth += gap + w;
        continue;
      }
      if (lineStart >= 0) lines.push_back({lineStart, lineEnd - lineStart});
      // A word wider than the column is broken where it has to be: after a
      // hyphen that fills at least half the line, else after the last
      // character that fits.
      qsizetype from = wordStart;
      while (w > width) {
        const QStringView word = text.mid(from, p - from);
        qsizetype cut = fittingPrefix(word, fm, width);
        // The rest is a single step wider than the column; it stays whole.
        if (cut >= word.size()) break;
        // At width 10, with characters 1 wide, "abcdefg-hijkl" would be cut after 10; the hyphen
        // ends a part of 8, at least half the line, so the cut moves back there.
        if (const qsizetype hyphen = word.lastIndexOf(QLatin1Char('-'), cut - 1);
            hyphen > 0 && hyphen + 1 < cut && widthOf(word.left(hyphen + 1), fm) >= width / 2)
          cut = hyphen + 1;
        lines.push_back({from, cut});
        from += cut;
        w = widthOf(text.mid(from, p - from), fm);
      }
      // What is left of a broken word opens the next line, and later words may still join it.
      lineStart = from;
      lineEnd = p;
      lineWidth = w;
    }
    // An empty or blank paragraph still gives a span of length 0, which keeps blank lines between
    // paragraphs.
    lines.push_back(lineStart >= 0 ? Span{lineStart, lineEnd - lineStart} : Span{at, 0});
    if (end >= n) break;
    // CR LF ends one line, as CR and LF alone do.
    at = end + (text.at(end) == QLatin1Char('\r') && end + 1 < n && text.at(end + 1) == QLatin1Char('\n') ? 2 : 1);
  }
  // Trailing empty lines (a text ending in line breaks) print as nothing.
  while (lines.size() > 1 && lines.back().length == 0) lines.pop_back();
}

// Adds the ellipsis even to a line that fits, because it marks text left out after it.
QString lastLineCut(QStringView line, const GlyphFont& fm, double width) {
  QString text = withTabsAsSpaces(line);
  while (!text.isEmpty() && fm.width(text + kEllipsis) > width) text.chop(1);
  return text.trimmed() + kEllipsis;
}

QStringList wrapText(const QString& text, const GlyphFont& fm, double width, int maxLines) {
  if (maxLines < 1) maxLines = 1;
  std::vector<Span> spans;
  wrapSpans(text, fm, width, spans);
  QStringList lines;
  const std::size_t shown = std::min<std::size_t>(spans.size(), static_cast<std::size_t>(maxLines));
  for (std::size_t i = 0; i < shown; ++i)
    lines << withTabsAsSpaces(QStringView(text).mid(spans[i].start, spans[i].length));
  // wrapSpans leaves at least one span, even for an empty text, so there is a last line to
  // replace.
  if (spans.size() > shown) lines.last() = lastLineCut(lines.last(), fm, width);
  return lines;
}

QStringList headingLines(const std::vector<std::string>& heading, const GlyphFont& fm, double width, double pageHeight,
                         double pitch) {
  if (heading.empty()) return {};
  QString text;
  for (const std::string& line : heading) {
    // Empty lines at the start of the heading vanish, since a break is added only once there is
    // text.
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += QString::fromStdString(line);
  }
  // The heading may take a third of the page: height 3000 and pitch 50 allow 20 lines. A result of
  // 0 is raised to 1 in wrapText.
  const int most = pitch > 0 ? static_cast<int>(pageHeight / 3 / pitch) : 1;
  return wrapText(text, fm, width, most);
}

QString cutText(const QString& text, const GlyphFont& fm, double width) {
  QString line = text;
  for (QChar& c : line)
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t')) c = QLatin1Char(' ');
  // Runs of blanks shrink to one space even when the text fits uncut.
  line = line.simplified();
  if (fm.width(line) <= width) return line;
  // Widths add up, so the cut is where the next character would not leave
  // room for the ellipsis.
  const double room = width - fm.width(kEllipsis);
  double used = 0;
  qsizetype n = 0;
  while (n < line.size() && used + fm.width(line.at(n)) <= room) used += fm.width(line.at(n++));
  return line.left(n).trimmed() + kEllipsis;
}

}  // namespace rodo::print
