/*
 * Shows the register and changes it through addClient() and removeClient(), reading the whole list
 * again after a change. The list is never edited in place, so its order and contents come from
 * clientNames(). The actions started by buttons and keys run inside ui::guarded().
 */
#include "rodo/client/client_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "rodo/client/client.h"
#include "rodo/runtime/help_topic.h"
#include "rodo/ui/area.h"
#include "rodo/ui/ui.h"

namespace rodo::client {

ClientDialog::ClientDialog(data::Database& db, QWidget* parent) : QDialog(parent), db_(db) {
  setWindowTitle(QStringLiteral("Klienci"));
  setProperty(kHelpTopicProperty, QStringLiteral("Klienci"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Klienci, których można wybrać w rejestrach:"), this));
  list_ = new QListWidget(this);
  layout->addWidget(list_, 1);

  auto* row = new QHBoxLayout;
  name_ = new QLineEdit(this);
  // The same limit as in addClient(), so a name too long cannot be typed here.
  name_->setMaxLength(100);
  name_->setPlaceholderText(QStringLiteral("Nazwa nowego klienta"));
  add_ = new QPushButton(QStringLiteral("&Dodaj"), this);
  row->addWidget(name_, 1);
  row->addWidget(add_);
  layout->addLayout(row);

  auto* buttons = new QDialogButtonBox(this);
  remove_ = buttons->addButton(QStringLiteral("&Usuń"), QDialogButtonBox::ActionRole);
  buttons->addButton(QStringLiteral("&Zamknij"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);

  // Enter in the name line adds; Delete in the list removes.
  add_->setAutoDefault(false);
  remove_->setAutoDefault(false);
  // Buttons in a dialog take Enter by default. Left so, Enter in the name line could also press
  // "Usuń" or "Zamknij" besides adding the name.
  for (QAbstractButton* b : buttons->buttons()) {
    if (auto* push = qobject_cast<QPushButton*>(b)) push->setAutoDefault(false);
  }
  connect(name_, &QLineEdit::returnPressed, this, [this] { ui::guarded([this] { addTyped(); }); });
  connect(add_, &QPushButton::clicked, this, [this] { ui::guarded([this] { addTyped(); }); });
  connect(remove_, &QPushButton::clicked, this, [this] { ui::guarded([this] { removeHighlighted(); }); });
  auto* del = new QShortcut(QKeySequence::Delete, list_);
  del->setWhatsThis(QStringLiteral("Usuń klienta"));
  // Works while the list itself has the focus. With the usual window-wide context, Delete pressed
  // while correcting a name in the line would ask to remove a client.
  del->setContext(Qt::WidgetShortcut);
  connect(del, &QShortcut::activated, this, [this] { ui::guarded([this] { removeHighlighted(); }); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  resize(420, 380);
  ui::guarded([this] { reload(); });
  name_->setFocus();
}

// Fills the list anew, which loses the highlight; `select` names the entry to highlight again. The
// default empty text matches nothing, as clientNames() leaves out blank names.
void ClientDialog::reload(const QString& select) {
  list_->clear();
  for (const std::string& n : clientNames(db_)) list_->addItem(QString::fromStdString(n));
  const auto found = list_->findItems(select, Qt::MatchExactly);
  if (!found.isEmpty()) list_->setCurrentItem(found.first());
  remove_->setEnabled(list_->count() > 0);
}

void ClientDialog::addTyped() {
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) return;
  if (!addClient(db_, name.toStdString())) {
    ui::tell("Klient „" + name.toStdString() + "” jest już w rejestrze klientów.");
    // The typed name stays in the line to be corrected.
    return;
  }
  name_->clear();
  // Highlights the new client. The name was trimmed before it was added, so it equals the list
  // entry exactly.
  reload(name);
}

void ClientDialog::removeHighlighted() {
  const QListWidgetItem* item = list_->currentItem();
  // The button is enabled whenever the list has entries, so there may be nothing highlighted.
  if (!item) return;
  const std::string name = item->text().toStdString();
  if (!ui::ask("Czy jesteś pewien, że chcesz usunąć klienta " + name + "?")) return;
  if (!removeClient(db_, name)) {
    ui::tell("Nie można usunąć klienta „" + name + "”: jego zapis jest zablokowany przez innego użytkownika.");
    return;
  }
  reload();
}

}  // namespace rodo::client
