/*
 * Builds a modal window around an empty drawing area and turns clicks, shortcuts and Enter into
 * calls to callbacks its owner sets. Confirming only runs onConfirm and closes nothing: the owner
 * calls accept() once the save succeeds, so a failed save leaves the form open. Giving up goes
 * through reject(), which may be refused.
 */
#include "edit_dialog.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

namespace rodo::ui::detail {

EditDialog::EditDialog(QWidget* parent) : QDialog(parent) {
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  // The window follows its contents and the user cannot resize it, so the drawing area needs a
  // size of its own from the owner.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->setContentsMargins(0, 0, 0, 8);
  area_ = new QWidget(this);
  area_->setObjectName(QStringLiteral("drawingArea"));
  layout->addWidget(area_);

  auto* buttons = buttons_ = new QDialogButtonBox(this);
  save_ = buttons->addButton(QStringLiteral("Zapisz"), QDialogButtonBox::AcceptRole);
  save_->setObjectName(QStringLiteral("zapisz"));
  save_->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  save_->setToolTip(QStringLiteral("Zapisz (Ctrl+Enter)"));
  QPushButton* cancel = buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("anuluj"));
  cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  cancel->setToolTip(QStringLiteral("Anuluj (Esc)"));
  auto* row = new QHBoxLayout;
  row->setContentsMargins(10, 0, 10, 0);
  row->addWidget(buttons);
  layout->addLayout(row);

  // The callback is looked up at each click, so it may be assigned after construction.
  connect(save_, &QPushButton::clicked, this, [this] {
    if (onConfirm) onConfirm();
  });
  connect(cancel, &QPushButton::clicked, this, &EditDialog::reject);
  // Qt reports the main Return key and the keypad Enter as different keys, so each needs a
  // shortcut.
  for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
    auto* confirm = new QShortcut(keys, this);
    confirm->setContext(Qt::WindowShortcut);
    confirm->setWhatsThis(save_->text());
    connect(confirm, &QShortcut::activated, this, [this] {
      // A box being typed in checks its entry when it loses the focus.
      save_->setFocus();
      if (onConfirm) onConfirm();
    });
  }
}

QPushButton* EditDialog::addButton(const QString& caption, const QKeySequence& key, std::function<void()> action) {
  QPushButton* button = buttons_->addButton(caption, QDialogButtonBox::ActionRole);
  // With auto-default on, Enter would press this button when focused; off, it passes to
  // keyPressEvent.
  button->setAutoDefault(false);
  connect(button, &QPushButton::clicked, this, [action = std::move(action)] {
    if (action) action();
  });
  if (!key.isEmpty()) {
    auto* shortcut = new QShortcut(key, this);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setWhatsThis(caption);
    // Going through click() means a disabled button also ignores its shortcut.
    connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    button->setToolTip(caption + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
  }
  return button;
}

// With no mayDiscard set, the dialog closes without asking.
void EditDialog::reject() {
  if (!mayDiscard || mayDiscard()) QDialog::reject();
}

void EditDialog::keyPressEvent(QKeyEvent* event) {
  // Enter reaches the dialog only when the focused control did not take it
  // (a multi-line box keeps it as a new line).
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Tested before confirming: while enterMoves answers true, plain Enter does not save.
  if (enter && event->modifiers() == Qt::NoModifier && enterMoves && enterMoves()) {
    focusNextChild();
    event->accept();
    return;
  }
  if (enter && event->modifiers() == Qt::NoModifier) {
    save_->setFocus();
    if (onConfirm) onConfirm();
    event->accept();
    return;
  }
  // The base class turns Esc into reject(), so mayDiscard is asked there too.
  QDialog::keyPressEvent(event);
}

}  // namespace rodo::ui::detail
