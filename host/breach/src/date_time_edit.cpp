/*
 * Lets the user type a local moment as text and explains in Polish why a text names none. The line
 * edit's text is the only state: value() parses it anew, setValue() overwrites it, and refusal()
 * wraps the reason found by fault() in a full sentence. That sentence goes to the check made on
 * leaving the line and to the dialog's check before saving.
 */
#include "date_time_edit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include "rodo/ui/leave_check.h"

namespace rodo::breach {
namespace {

// What is wrong with a text that names no moment, as a phrase after a
// colon; empty when it names one.
QString fault(const QString& typed) {
  const QString text = typed.trimmed();
  // The parser decides first; all that follows only looks for the reason of a refusal.
  if (fromDisplayLocal(text.toStdString())) return {};
  const qsizetype blank = text.indexOf(QLatin1Char(' '));
  const QString day = blank < 0 ? text : text.left(blank);
  const QString time = blank < 0 ? QString() : text.mid(blank + 1).trimmed();
  const std::optional<Date> date = Date::fromDisplay(day.toStdString());
  if (!date) {
    // Tells a date that does not exist from a text that is no date: "31.02.2024" has three parts
    // and a four-character year, "jutro" has one part.
    const QStringList parts = day.split(QLatin1Char('.'));
    if (parts.size() == 3 && !parts[0].isEmpty() && !parts[1].isEmpty() && parts[2].size() == 4)
      return QStringLiteral("dnia „%1” nie ma w kalendarzu").arg(day);
    return QStringLiteral("„%1” nie jest datą").arg(day);
  }
  if (time.isEmpty()) return QStringLiteral("brak godziny po dacie");
  const QStringList hm = time.split(QLatin1Char(':'));
  // The flags stay false when the shape is wrong, and the test below reads them first, so hm[1] is
  // touched only when there are two parts.
  bool hourRead = false, minuteRead = false;
  const int hour = hm.size() == 2 && hm[0].size() <= 2 ? hm[0].toInt(&hourRead) : -1;
  const int minute = hm.size() == 2 && hm[1].size() == 2 ? hm[1].toInt(&minuteRead) : -1;
  // toInt() also takes a sign, so "+9" would pass as an hour without this.
  const auto digits = [](const QString& s) {
    for (QChar c : s)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return !s.isEmpty();
  };
  if (!hourRead || !minuteRead || !digits(hm[0]) || !digits(hm[1]))
    return QStringLiteral("„%1” nie jest godziną w postaci GG:MM").arg(time);
  if (hour > 23) return QStringLiteral("godziny „%1” nie ma: godziny są od 00 do 23").arg(time);
  if (minute > 59) return QStringLiteral("godziny „%1” nie ma: minuty są od 00 do 59").arg(time);
  // Date and time are both well formed here, so what is left is an hour skipped by the clock
  // change, such as 02:30 on 31.03.2024 in Poland.
  return QStringLiteral("godziny %1 nie było %2: zegary przestawiono wtedy o godzinę do przodu")
      .arg(time, QString::fromStdString(date->display()));
}

}  // namespace

DateTimeEdit::DateTimeEdit(const QString& what, QWidget* parent) : QWidget(parent), what_(what) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  line_ = new QLineEdit(this);
  line_->setPlaceholderText(QStringLiteral("DD.MM.RRRR GG:MM"));
  line_->setMaxLength(20);
  now_ = new QPushButton(QStringLiteral("Teraz"), this);
  // Otherwise Return pressed in a dialog could trigger this button and overwrite the typed time.
  now_->setAutoDefault(false);
  row->addWidget(line_, 1);
  row->addWidget(now_);
  setFocusProxy(line_);
  connect(now_, &QPushButton::clicked, this, [this] { setValue(now()); });
  ui::checkOnLeaving(line_, [this] { return refusal().toStdString(); });
}

QString DateTimeEdit::refusal() const {
  const QString typed = line_->text();
  // An empty line is allowed; fault() would call it no date.
  if (typed.trimmed().isEmpty()) return {};
  const QString why = fault(typed);
  if (why.isEmpty()) return {};
  return QStringLiteral(
             "Nieprawidłowa data i godzina %1: %2. Wpisz datę i godzinę jako DD.MM.RRRR GG:MM "
             "(np. 14.06.2024 09:30).")
      .arg(what_, why);
}

// Empty and unreadable text both give no value; ask refusal() to tell them apart.
std::optional<Instant> DateTimeEdit::value() const { return fromDisplayLocal(line_->text().toStdString()); }

void DateTimeEdit::setValue(std::optional<Instant> instant) {
  line_->setText(instant ? QString::fromStdString(displayLocal(*instant)) : QString());
}

}  // namespace rodo::breach
