// The modal dialog of an edit form: the form's drawing area over the buttons
// "Zapisz" and "Anuluj". What confirming and closing do is the frame's
// protocol, handed in as callbacks.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "rodo/runtime/value.h"

class QPushButton;
class QKeySequence;
class QDialogButtonBox;

namespace rodo::ui::detail {

class EditDialog : public QDialog {
 public:
  explicit EditDialog(QWidget* parent);

  QWidget* drawingArea() const { return area_; }
  QPushButton* saveButton() const { return save_; }
  // A button of the form's own on the left of the row, with a window-wide
  // shortcut (none for an empty key sequence).
  QPushButton* addButton(const QString& caption, const QKeySequence& key, std::function<void()> action);

  // Runs on "Zapisz", Ctrl+Enter, and Enter when nothing else takes it.
  std::function<void()> onConfirm;
  // Asked before Esc, "Anuluj" or closing the window throws the form away.
  std::function<bool()> mayDiscard;
  // Whether Enter moves to the next control (Poruszanie).
  std::function<bool()> enterMoves;
  // A picker of the form renamed an entry of its table (plik); false when
  // the form leaves what its pickers show to them.
  std::function<bool(const std::string& table, const Value& oldName, const Value& newName)> entryRenamed;

  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* area_;
  QPushButton* save_;
  QDialogButtonBox* buttons_;
};

}  // namespace rodo::ui::detail
