// How values become printed text: the text of a cell, lines wrapped or cut to
// a column, and column widths fitted to the page.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "glyph_font.h"
#include "rodo/print/print.h"

namespace rodo::print {

// The text a cell shows: logicals "Tak"/"Nie", dates DD.MM.YYYY, texts as
// stored without trailing blanks.
QString cellText(const rodo::Value& value, const Column& column);

// Widths of the visible columns (width > 0) in proportion to their character
// widths, adding up to `total`; hidden columns get 0. A column given a
// minimum (a date, which must fit on its line) gets at least that, and the
// others share the rest in proportion; minima that cannot all fit are
// ignored.
std::vector<double> fitWidths(const std::vector<Column>& columns, double total,
                              const std::vector<double>& minimum = {});

// Splits text into lines no wider than `width`: at line breaks, then between
// words, and inside a word that alone is too wide. At most maxLines lines; when
// the text needs more, the last one ends in an ellipsis. Never empty.
QStringList wrapText(const QString& text, const GlyphFont& font, double width, int maxLines);

// One line no wider than `width`: line breaks become spaces, and a text that
// does not fit is cut with an ellipsis.
QString cutText(const QString& text, const GlyphFont& font, double width);

}  // namespace rodo::print
