/*
 * Keeps the typed text independent of the list, so a name missing from the register survives each
 * new reading of it.
 */
#include "client_combo.h"

#include <QCompleter>
#include <QLineEdit>
#include <QSignalBlocker>

#include "rodo/ui/area.h"

namespace rodo::client {

ClientCombo::ClientCombo(QWidget* parent, std::function<QStringList()> names)
    : QComboBox(parent), names_(std::move(names)) {
  setEditable(true);
  // A name typed that is not registered stays as typed; it is not added.
  setInsertPolicy(QComboBox::NoInsert);
  setDuplicatesEnabled(false);
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(8);
  reload();
  if (QCompleter* c = completer()) {
    c->setCaseSensitivity(Qt::CaseInsensitive);
    c->setFilterMode(Qt::MatchContains);
    c->setCompletionMode(QCompleter::PopupCompletion);
  }
}

// An unknown name gives index -1, which clears the line; the text must therefore be set after the
// index. Signals are blocked because the user changed nothing.
void ClientCombo::setText(const QString& text) {
  const QSignalBlocker block(this);
  setCurrentIndex(findText(text, Qt::MatchExactly));
  setEditText(text);
}

void ClientCombo::reload() {
  // Taken before clear(), which would empty the line too.
  const QString shown = currentText();
  const QSignalBlocker block(this);
  clear();
  addItems(names_());
  setText(shown);
}

void ClientCombo::showPopup() {
  ui::guarded([this] { reload(); });
  QComboBox::showPopup();
}

}  // namespace rodo::client
