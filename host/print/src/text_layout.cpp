#include "text_layout.h"

#include <algorithm>

namespace rodo::print {
namespace {

const QChar kEllipsis(0x2026);

// Longest prefix of `word` (at least one character) that fits in `width`.
qsizetype fittingPrefix(const QString& word, const GlyphFont& fm, double width) {
  qsizetype n = 0;
  double used = 0;
  while (n < word.size()) {
    qsizetype step = word.at(n).isHighSurrogate() && n + 1 < word.size() ? 2 : 1;
    used += step == 1 ? fm.width(word.at(n)) : fm.width(word.mid(n, step));
    if (used > width && n > 0) break;
    n += step;
  }
  return n;
}

// Ends a line with an ellipsis, dropping characters until both fit.
QString withEllipsis(QString line, const GlyphFont& fm, double width) {
  while (!line.isEmpty() && fm.width(line + kEllipsis) > width) line.chop(1);
  return line.trimmed() + kEllipsis;
}

}  // namespace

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

std::vector<double> fitWidths(const std::vector<Column>& columns, double total, const std::vector<double>& minimum) {
  const std::size_t n = columns.size();
  auto least = [&](std::size_t i) { return i < minimum.size() && columns[i].width > 0 ? minimum[i] : 0.0; };
  double sumOfMinima = 0;
  for (std::size_t i = 0; i < n; ++i) sumOfMinima += least(i);
  std::vector<bool> fixed(n, false);
  std::vector<double> widths(n, 0.0);
  if (sumOfMinima > total)
    for (std::size_t i = 0; i < n; ++i) fixed[i] = columns[i].width <= 0;
  // Each round fixes the columns that their share leaves too narrow; at most
  // one round per column.
  for (std::size_t round = 0; round <= n; ++round) {
    double room = total;
    long long share = 0;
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

QStringList wrapText(const QString& text, const GlyphFont& fm, double width, int maxLines) {
  if (maxLines < 1) maxLines = 1;
  QStringList lines;
  bool overflow = false;  // a non-empty line past maxLines: the text is cut
  const double space = fm.width(QLatin1Char(' '));
  QString normalized = text;
  normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  normalized.replace(QLatin1Char('\t'), QLatin1Char(' '));
  auto add = [&](const QString& line) {
    if (lines.size() >= maxLines && !line.isEmpty()) overflow = true;
    lines << line;
  };
  for (const QString& paragraph : normalized.split(QLatin1Char('\n'))) {
    if (overflow) break;
    QString line;
    double lineWidth = 0;
    for (QString word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      double w = fm.width(word);
      if (!line.isEmpty() && lineWidth + space + w <= width) {
        line += QLatin1Char(' ') + word;
        lineWidth += space + w;
        continue;
      }
      if (!line.isEmpty()) add(line);
      // A word wider than the column is broken where it has to be.
      while (w > width) {
        const qsizetype n = fittingPrefix(word, fm, width);
        if (n >= word.size()) break;
        add(word.left(n));
        word = word.mid(n);
        w = fm.width(word);
      }
      line = word;
      lineWidth = w;
    }
    add(line);
  }
  // Trailing empty lines (a text ending in line breaks) print as nothing.
  while (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
  if (overflow) {
    lines = lines.mid(0, maxLines);
    lines.last() = withEllipsis(lines.last(), fm, width);
  }
  return lines;
}

QString cutText(const QString& text, const GlyphFont& fm, double width) {
  QString line = text;
  for (QChar& c : line)
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t')) c = QLatin1Char(' ');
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
