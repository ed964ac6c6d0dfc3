/*
 * Prepares runtime text for Qt widgets, with nil shown as empty.
 */
#include "controls.h"

namespace rodo::ui::detail {

QString toWidgetText(const Value& value) {
  QString text = value.isNil() ? QString() : qs(value.toText());
  // Pairs go first; otherwise each CR LF would become two line ends.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace rodo::ui::detail
