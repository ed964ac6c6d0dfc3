// Qt's own texts in Polish: the print, page setup and file dialogs and the
// text boxes' context menu speak the program's language whatever the
// system's locale.
#pragma once

#include <QTranslator>
#include <memory>

namespace rodo::app {

// Installs Qt's Polish translations in the running application; they stay
// while the answer lives. Null when they are not installed on this machine
// (Debian package qt6-translations-l10n).
std::unique_ptr<QTranslator> installPolishQtTexts();

}  // namespace rodo::app
