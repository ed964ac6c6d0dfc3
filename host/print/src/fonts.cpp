#include "fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

// Outside any namespace, as the resource macro requires.
static void initFontResources() { Q_INIT_RESOURCE(print_fonts); }

namespace rodo::print {
namespace {

struct Families {
  QString normal;
  QString condensed;  // empty when not built in
};

Families& families() {
  static Families f;
  return f;
}

// Adds a built-in font file; answers the families it holds.
QStringList add(const char* file) {
  if (!QFile::exists(QString::fromLatin1(file))) return {};
  const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
  return id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
}

}  // namespace

void loadFonts() {
  Families& f = families();
  if (!f.normal.isEmpty()) return;
  initFontResources();
  QString name;
  for (const char* file : {":/rodo/print/DejaVuSans.ttf", ":/rodo/print/DejaVuSans-Bold.ttf"}) {
    const QStringList found = add(file);
    if (name.isEmpty() && !found.isEmpty()) name = found.first();
  }
  // A condensed face names its own family beside the normal one.
  for (const char* file : {":/rodo/print/DejaVuSansCondensed.ttf", ":/rodo/print/DejaVuSansCondensed-Bold.ttf"})
    for (const QString& family : add(file))
      if (family.contains(QLatin1String("Condensed"))) f.condensed = family;
  // Should the built-in font fail to load, fall back to the system's sans
  // serif rather than printing nothing.
  f.normal = name.isEmpty() ? QStringLiteral("DejaVu Sans") : name;
}

QFont printFont(double points, bool bold, bool condensed) {
  loadFonts();
  const Families& f = families();
  QFont font(condensed && !f.condensed.isEmpty() ? f.condensed : f.normal);
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setKerning(false);  // widths add up, so that measuring words is exact
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

}  // namespace rodo::print
