/*
 * Checks a box once keyboard focus has left it: an event filter sees the focus go, a timer puts
 * the check off until that event is handled, then either the refusal is told and focus returns, or
 * the taken callback runs.
 */
#include "rodo/ui/leave_check.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QTimer>

#include "rodo/ui/ui.h"

namespace rodo::ui {
namespace {

class LeaveCheck : public QObject {
 public:
  LeaveCheck(QWidget* box, std::function<std::string()> refusal, std::function<void()> taken)
      : QObject(box), box_(box), refusal_(std::move(refusal)), taken_(std::move(taken)) {
    box->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == box_ && event->type() == QEvent::FocusOut) {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      // Switching windows or opening a popup or the menu bar does not count as leaving.
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason)
        QTimer::singleShot(0, this, [this] { checkLeft(); });
    }
    return false;
  }

 private:
  void checkLeft() {
    QWidget* box = box_;
    if (!box || box->hasFocus() || !box->isVisible() || !box->isEnabled()) return;
    // While a mouse button is down, look again every 50 ms, so that no message comes between press
    // and release.
    if (QApplication::mouseButtons() != Qt::NoButton) {
      QTimer::singleShot(50, this, [this] { checkLeft(); });
      return;
    }
    // Under another modal window neither callback runs.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != box->window()) return;
    if (const std::string why = refusal_(); !why.empty()) {
      tell(why);
      box->window()->activateWindow();  // the message box had it
      box->setFocus(Qt::OtherFocusReason);
      return;
    }
    if (taken_) taken_();
  }

  QPointer<QWidget> box_;
  std::function<std::string()> refusal_;
  std::function<void()> taken_;
};

}  // namespace

void checkOnLeaving(QWidget* box, std::function<std::string()> refusal, std::function<void()> taken) {
  // Owned by the box as its parent; refusal must be callable, taken may be empty.
  new LeaveCheck(box, std::move(refusal), std::move(taken));
}

}  // namespace rodo::ui
