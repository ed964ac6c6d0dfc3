/*
 * Loads and installs Qt's own Polish texts; the caller must keep the returned translator, as
 * destroying it removes them, and null means failure.
 */
#include "rodo/app/qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace rodo::app {

std::unique_ptr<QTranslator> installPolishQtTexts() {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_pl"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return nullptr;
  if (!QCoreApplication::installTranslator(translator.get())) return nullptr;
  return translator;
}

}  // namespace rodo::app
