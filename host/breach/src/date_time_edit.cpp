/*
 * Keeps the moment as text in the line and converts it on each read, so value() follows what is
 * typed without a stored copy.
 */
#include "date_time_edit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace rodo::breach {

DateTimeEdit::DateTimeEdit(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  line_ = new QLineEdit(this);
  line_->setPlaceholderText(QStringLiteral("DD.MM.RRRR GG:MM"));
  line_->setMaxLength(20);
  now_ = new QPushButton(QStringLiteral("Teraz"), this);
  // Otherwise Enter in a dialog could press "Teraz" and overwrite the typed time.
  now_->setAutoDefault(false);
  row->addWidget(line_, 1);
  row->addWidget(now_);
  setFocusProxy(line_);
  connect(now_, &QPushButton::clicked, this, [this] { setValue(now()); });
}

// Tells an empty line, which is allowed, from text that names no moment.
bool DateTimeEdit::isValid() const { return line_->text().trimmed().isEmpty() || value().has_value(); }

std::optional<Instant> DateTimeEdit::value() const { return fromDisplayLocal(line_->text().toStdString()); }

void DateTimeEdit::setValue(std::optional<Instant> instant) {
  line_->setText(instant ? QString::fromStdString(displayLocal(*instant)) : QString());
}

}  // namespace rodo::breach
