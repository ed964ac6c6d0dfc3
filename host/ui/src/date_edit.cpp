#include "date_edit.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QWidgetAction>

namespace rodo::ui::detail {

DateEdit::DateEdit(bool allowEmpty, QWidget* parent) : QLineEdit(parent), allowEmpty_(allowEmpty) {
  setInputMask(QStringLiteral("99.99.9999;_"));
  setToolTip(allowEmpty ? QStringLiteral("Data w postaci DD.MM.RRRR; może pozostać pusta (Alt+Strzałka w dół: kalendarz)")
                        : QStringLiteral("Data w postaci DD.MM.RRRR (Alt+Strzałka w dół: kalendarz)"));
  QAction* calendar = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
  calendar->setToolTip(QStringLiteral("Kalendarz"));
  connect(calendar, &QAction::triggered, this, [this] { showCalendar(); });
  connect(this, &QLineEdit::editingFinished, this, [this] { commit(); });
}

std::optional<Date> DateEdit::parse(const QString& text) {
  QString digits;
  for (QChar c : text)
    if (c.isDigit()) digits += c;
  if (digits.isEmpty()) return Date::empty();
  const QStringList parts = text.split(QLatin1Char('.'));
  if (parts.size() != 3) return std::nullopt;
  bool okD = false, okM = false, okY = false;
  const int d = parts[0].trimmed().remove(QLatin1Char('_')).toInt(&okD);
  const int m = parts[1].trimmed().remove(QLatin1Char('_')).toInt(&okM);
  const QString year = parts[2].trimmed().remove(QLatin1Char('_'));
  const int y = year.toInt(&okY);
  if (!okD || !okM || !okY || year.size() != 4) return std::nullopt;
  const Date date = Date::fromYmd(y, m, d);
  if (date.isEmpty()) return std::nullopt;  // 31.02 and the like
  return date;
}

void DateEdit::setDate(Date date) {
  accepted_ = date;
  setText(date.isEmpty() ? QString() : QString::fromStdString(date.display()));
  setModified(false);
}

Date DateEdit::date() const {
  const std::optional<Date> typed = parse(text());
  if (typed && (!typed->isEmpty() || allowEmpty_)) return *typed;
  return accepted_;
}

void DateEdit::commit() {
  const std::optional<Date> typed = parse(text());
  if (typed && (!typed->isEmpty() || allowEmpty_)) {
    accepted_ = *typed;
    return;
  }
  QApplication::beep();
  setDate(accepted_);
}

void DateEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  commit();
}

void DateEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
    showCalendar();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void DateEdit::showCalendar() {
  QMenu menu(this);
  auto* calendar = new QCalendarWidget(&menu);
  calendar->setFirstDayOfWeek(Qt::Monday);
  const Date shown = date();
  if (!shown.isEmpty()) calendar->setSelectedDate(QDate(shown.year(), shown.month(), shown.day()));
  auto* action = new QWidgetAction(&menu);
  action->setDefaultWidget(calendar);
  menu.addAction(action);
  connect(calendar, &QCalendarWidget::activated, &menu, [&](QDate d) {
    setDate(Date::fromYmd(d.year(), d.month(), d.day()));
    setModified(true);
    menu.close();
  });
  connect(calendar, &QCalendarWidget::clicked, &menu, [&](QDate d) {
    setDate(Date::fromYmd(d.year(), d.month(), d.day()));
    setModified(true);
    menu.close();
  });
  calendar->setFocus();
  menu.exec(mapToGlobal(QPoint(0, height())));
}

}  // namespace rodo::ui::detail
