// The printout's typeface: DejaVu Sans, built into the program so that Polish
// letters print the same on every machine and the PDF embeds the font; and
// its condensed faces for tables, when the program was built with them.
#pragma once

#include <QFont>
#include <QString>

namespace rodo::print {

// Registers the built-in fonts once; safe to call again. Needs a QGuiApplication.
void loadFonts();

// The printout's font, regular or bold, at the given size in points; the
// condensed face when asked and built in, else the normal one.
QFont printFont(double points, bool bold, bool condensed = false);

}  // namespace rodo::print
