// Drives modal dialogs in tests: a dialog's exec() blocks the test, so what a
// person would do in it is scheduled beforehand and runs inside its event
// loop once it is up.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

namespace rodo::test {

class ModalDriver {
 public:
  // Runs `action` on the next modal dialog that opens (one other than the
  // modal dialog active now). Several calls run in order, each on its own
  // dialog. A dialog that does not open within the time is a test failure.
  void next(std::function<void(QWidget* dialog)> action, int timeoutMs = 5000);
  // Drops the actions whose dialog never opened, each a test failure, so
  // that none runs later in another test.
  void finish();

  // Keys and clicks a person would give.
  static void key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  static void type(QWidget* target, const QString& text);
  static void click(QWidget* dialog, const QString& buttonText);

  // Closes every modal dialog still open (rejecting it), so that a test that
  // failed half-way does not hang; answers how many there were.
  static int closeAll();

 private:
  std::vector<QPointer<QTimer>> pending_;
};

// The field controls of a form's drawing area, in creation order (labels
// left out); none for no form.
std::vector<QWidget*> controlsOf(QWidget* form);

// The first child of `parent` of type T with that object name, or (for an
// empty name) the first of type T.
template <class T>
T* child(QWidget* parent, const QString& name = {}) {
  return parent ? parent->findChild<T*>(name) : nullptr;
}

}  // namespace rodo::test
