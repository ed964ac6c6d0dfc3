// Qt's own texts in the program's language: the text boxes' context menu and
// the print dialog come from Qt's Polish translations, whatever the system's
// locale.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>

#include "rodo/app/qt_texts.h"

namespace rodo::app {
namespace {

QStringList menuTexts() {
  QLineEdit line;
  const std::unique_ptr<QMenu> menu(line.createStandardContextMenu());
  QStringList texts;
  for (const QAction* action : menu->actions())
    if (!action->isSeparator()) texts << action->text().section(QLatin1Char('\t'), 0, 0);
  return texts;
}

TEST(QtTexts, TheTextBoxMenuIsPolish) {
  const QStringList english = menuTexts();
  ASSERT_TRUE(english.contains(QStringLiteral("&Paste"))) << english.join(QLatin1Char('|')).toStdString();
  {
    const std::unique_ptr<QTranslator> polish = installPolishQtTexts();
    ASSERT_NE(polish, nullptr) << "Qt's Polish translations are not installed (qt6-translations-l10n)";
    const QStringList texts = menuTexts();
    for (const char* expected : {"&Cofnij", "&Wklej", "Zaznacz wszystko"})
      EXPECT_TRUE(texts.contains(QString::fromUtf8(expected)))
          << expected << " in " << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("&Paste")));
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print").toStdString(), "Drukowanie");
  }
  EXPECT_EQ(menuTexts(), english);  // gone with the translator
}

}  // namespace
}  // namespace rodo::app
