// How values become printed text: the text of a cell, lines wrapped or cut to
// a column, and column widths fitted to the page.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "glyph_font.h"
#include "rodo/print/area_cursor.h"
#include "rodo/print/print.h"

namespace rodo::print {

// Widths of the visible columns (width > 0) in proportion to their character
// widths, adding up to `total`; hidden columns get 0. A column given a
// minimum (a date, which must fit on its line) gets at least that, and the
// others share the rest in proportion; minima that cannot all fit are
// ignored.
std::vector<double> fitWidths(const std::vector<Column>& columns, double total,
                              const std::vector<double>& minimum = {});

// One line of a wrapped text: a part of the text, from a word to a word.
struct Span {
  qsizetype start = 0;
  qsizetype length = 0;
};

// Splits text into lines no wider than `width`: at line breaks, then between
// words, and inside a word that alone is too wide (after a hyphen, when that
// fills at least half the line). Trailing empty lines are dropped; never empty.
// Answers the lines as parts of the text, so that a printout of a hundred
// thousand cells does not copy them.
void wrapSpans(QStringView text, const GlyphFont& font, double width, std::vector<Span>& lines);

// The lines of wrapSpans as texts (tabs as spaces). At most maxLines lines;
// when the text needs more, the last one ends in an ellipsis.
QStringList wrapText(const QString& text, const GlyphFont& font, double width, int maxLines);

// The last of maxLines lines of a text that needs more: cut to leave room for
// an ellipsis, which ends it.
QString lastLineCut(QStringView line, const GlyphFont& font, double width);

// The lines a printout prints under its title (who the controller is), each
// broken between words to `width` as the cells are. They take at most a third
// of a page of `pageHeight` at `pitch` a line; past that the last ends in an
// ellipsis.
QStringList headingLines(const std::vector<std::string>& heading, const GlyphFont& font, double width,
                         double pageHeight, double pitch);

// One line no wider than `width`: line breaks become spaces, and a text that
// does not fit is cut with an ellipsis.
QString cutText(const QString& text, const GlyphFont& font, double width);

}  // namespace rodo::print
