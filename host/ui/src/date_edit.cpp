/*
 * A masked line edit that takes the user's entry only as a real date. Keys and pastes go through
 * QLineEdit first, and digits it could not take are set aside in beyond_. refusal() then judges
 * the text together with those digits; both the check on leaving the box and date() rely on its
 * answer. The modified flag ties this together: it marks the text as the user's, and unmodified
 * text is never refused, so code that rewrites the user's entry with setText(), which clears the
 * flag, must set it again.
 */
#include "date_edit.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QWidgetAction>

#include "host_class.h"
#include "rodo/ui/leave_check.h"
#include "rodo/ui/ui.h"

namespace rodo::ui::detail {
namespace {

// The mask's dots stay in text() even when nothing is typed (".."), so an empty box is recognised
// by having no digits.
bool hasDigits(const QString& text) {
  for (QChar c : text)
    if (c.isDigit()) return true;
  return false;
}

std::optional<Date> dateOfText(const QString& text) { return Date::fromDisplay(utf8(text)); }

}  // namespace

DateEdit::DateEdit(bool allowEmpty, QWidget* parent) : QLineEdit(parent), allowEmpty_(allowEmpty) {
  setInputMask(QStringLiteral("99.99.9999;_"));
  setToolTip(allowEmpty
                 ? QStringLiteral("Data w postaci DD.MM.RRRR; może pozostać pusta (Alt+Strzałka w dół: kalendarz)")
                 : QStringLiteral("Data w postaci DD.MM.RRRR (Alt+Strzałka w dół: kalendarz)"));
  QAction* calendar = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
  calendar->setToolTip(QStringLiteral("Kalendarz"));
  connect(calendar, &QAction::triggered, this, [this] { showCalendar(); });
  // (The box tells of a change even when a key left its text as it was.)
  connect(this, &QLineEdit::textChanged, this, [this](const QString& now) {
    // A real change of the text makes the digits set aside obsolete, so correcting the entry also
    // ends their refusal.
    if (now != full_) beyond_.clear();
  });
  checkOnLeaving(
      this, [this] { return utf8(refusal()); }, [this] { showInFull(); });
}

void DateEdit::setDate(Date date) {
  setText(date.isEmpty() ? QString() : QString::fromStdString(date.display()));
  setModified(false);
}

Date DateEdit::date() const {
  if (const QString why = refusal(); !why.isEmpty()) throw Error(utf8(why));
  // Reached with no digits either when the box may be empty or when the program set the empty
  // date, which is answered even if the user may not enter it.
  if (!hasDigits(text())) return Date::empty();
  if (const std::optional<Date> shown = dateOfText(text())) return *shown;
  throw Error("Pole daty pokazuje tekst, który nie jest datą: " + utf8(text()));
}

QString DateEdit::refusal() const {
  if (!isModified()) return {};
  const QString typed = text();
  const QString name = fieldName();
  // Tested before the date itself: with 15.03.2024 in the box and 1530 set aside, the text alone
  // would pass.
  if (!beyond_.isEmpty())
    return (name.isEmpty() ? QStringLiteral("W polu daty") : QStringLiteral("W polu „%1”").arg(name)) +
           QStringLiteral(" wpisano więcej cyfr, niż mieści data (DD.MM.RRRR): po „%1” nie zmieściło się „%2”.")
               .arg(typed, beyond_);
  if (!hasDigits(typed)) {
    if (allowEmpty_) return {};
    return (name.isEmpty() ? QStringLiteral("Pole daty") : QStringLiteral("Pole „%1”").arg(name)) +
           QStringLiteral(" musi zawierać datę (DD.MM.RRRR).");
  }
  if (dateOfText(typed)) return {};
  const QString where = name.isEmpty() ? QStringLiteral("W polu daty") : QStringLiteral("W polu „%1”").arg(name);
  const QStringList parts = typed.split(QLatin1Char('.'));
  // Separates the two messages: 31.02.2024 has all its parts and is not in the calendar, while
  // 15..2024 lacks a month and is incomplete.
  const bool whole = parts.size() == 3 && !parts[0].isEmpty() && !parts[1].isEmpty() && parts[2].size() == 4;
  if (whole) return where + QStringLiteral(" wpisano datę, której nie ma w kalendarzu: „%1”.").arg(typed);
  return where + QStringLiteral(" wpisano niepełną datę „%1”. Wpisz dzień, miesiąc i rok (DD.MM.RRRR).").arg(typed);
}

QString DateEdit::fieldName() const {
  QWidget* area = parentWidget();
  if (!area) return {};
  const QRect box = geometry();
  const QLabel* nearest = nullptr;
  for (const QLabel* label : area->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    const QRect g = label->geometry();
    // Only a label that ends left of the box and whose height spans the box's middle is on its
    // row. For a box starting at 120, labels ending at 60 and 100 both qualify, and the one ending
    // at 100 wins.
    if (g.right() >= box.left() || g.top() > box.center().y() || g.bottom() < box.center().y()) continue;
    if (!nearest || g.right() > nearest->geometry().right()) nearest = label;
  }
  return nearest ? nearest->text().simplified() : QString();
}

void DateEdit::showInFull() {
  // A day or month of one digit is shown in full.
  if (const std::optional<Date> taken = dateOfText(text()); taken && isModified()) {
    const QString full = QString::fromStdString(taken->display());
    if (full != text()) {
      setText(full);
      // setText() has cleared the flag; without this the entry would count as set by the program.
      setModified(true);
    }
  }
}

void DateEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
    showCalendar();
    return;
  }
  // A digit the full box does not take (15032024 and then 1530) is kept
  // aside, so that the entry is refused rather than silently cut short.
  const QString before = text();
  const int at = cursorPosition();
  if (event->matches(QKeySequence::Paste)) {
    pasteKeepingWhatDoesNotFit(event);
    return;
  }
  // With a selection a digit replaces text instead of running past the end, so it is not a
  // candidate for setting aside.
  const bool digit = event->text().size() == 1 && event->text()[0].isDigit() && !hasSelectedText();
  QLineEdit::keyPressEvent(event);
  // Both must be unchanged: typing a digit over the same digit leaves the text alone but moves the
  // cursor, and that digit was taken.
  if (digit && text() == before && cursorPosition() == at) {
    beyond_ += event->text();
    full_ = before;
    // The key changed nothing, so the box may still be unmodified, and refusal() would then ignore
    // the digit.
    setModified(true);
  }
}

namespace {

QString digitsOf(const QString& text) {
  QString digits;
  for (const QChar c : text)
    if (c.isDigit()) digits += c;
  return digits;
}

}  // namespace

void DateEdit::pasteKeepingWhatDoesNotFit(QKeyEvent* event) {
  // The digits the paste brings, against those the box gained: what it
  // could not take is kept aside as a typed digit past the end is.
  const QString pasted = digitsOf(QGuiApplication::clipboard()->text());
  QString kept = text();
  // The paste replaces the selection, so its digits must not count as already there.
  if (hasSelectedText()) kept.remove(selectionStart(), selectedText().size());
  const qsizetype had = digitsOf(kept).size();
  QLineEdit::keyPressEvent(event);
  const qsizetype taken = digitsOf(text()).size() - had;
  // If the box gains 8 of 12 pasted digits, the last 4 are set aside; if it gains all of them,
  // nothing is.
  if (taken >= 0 && taken < pasted.size()) {
    // Set only after QLineEdit has handled the paste, because the textChanged handler may clear
    // beyond_ during it.
    beyond_ = pasted.mid(taken);
    full_ = text();
    setModified(true);
  }
}

void DateEdit::showCalendar() {
  QMenu menu(this);
  auto* calendar = new QCalendarWidget(&menu);
  // Month and day names in Polish whatever the system's locale.
  calendar->setLocale(QLocale(QLocale::Polish, QLocale::Poland));
  calendar->setFirstDayOfWeek(Qt::Monday);
  if (const std::optional<Date> shown = dateOfText(text()))
    calendar->setSelectedDate(QDate(shown->year(), shown->month(), shown->day()));
  auto* action = new QWidgetAction(&menu);
  action->setDefaultWidget(calendar);
  menu.addAction(action);
  // Captures by reference, which holds because exec() below does not return until the menu has
  // closed.
  const auto pick = [&](QDate d) {
    setDate(Date::fromYmd(d.year(), d.month(), d.day()));
    // setDate() marks the text as the program's; a picked date is the user's own entry.
    setModified(true);
    menu.close();
  };
  connect(calendar, &QCalendarWidget::activated, &menu, pick);
  connect(calendar, &QCalendarWidget::clicked, &menu, pick);
  calendar->setFocus();
  menu.exec(mapToGlobal(QPoint(0, height())));
}

}  // namespace rodo::ui::detail
