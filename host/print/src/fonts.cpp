#include "fonts.h"

#include <QFontDatabase>
#include <QStringList>

// Outside any namespace, as the resource macro requires.
static void initFontResources() { Q_INIT_RESOURCE(print_fonts); }

namespace rodo::print {
namespace {

QString& family() {
  static QString name;
  return name;
}

}  // namespace

void loadFonts() {
  if (!family().isEmpty()) return;
  initFontResources();
  QString name;
  for (const char* file : {":/rodo/print/DejaVuSans.ttf", ":/rodo/print/DejaVuSans-Bold.ttf"}) {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (name.isEmpty() && !families.isEmpty()) name = families.first();
  }
  // Should the built-in font fail to load, fall back to the system's sans
  // serif rather than printing nothing.
  family() = name.isEmpty() ? QStringLiteral("DejaVu Sans") : name;
}

QFont printFont(double points, bool bold) {
  loadFonts();
  QFont font(family());
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setKerning(false);  // widths add up, so that measuring words is exact
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

}  // namespace rodo::print
