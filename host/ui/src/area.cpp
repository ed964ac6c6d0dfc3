/*
 * Ties run-time objects to Qt widgets through native state that the object carries: an AreaState
 * for a drawing area, a ControlState for a control. enable, disable and wymagane write the setting
 * into the state first and touch the widget only when there is one, so they work before and after
 * the control is on screen. showControl() later applies the stored settings to the widget it is
 * given.
 */
#include "rodo/ui/area.h"

#include <QPalette>
#include <exception>

#include "classes.h"
#include "host_class.h"
#include "rodo/ui/geometry.h"
#include "rodo/ui/ui.h"

namespace rodo::ui {
namespace {

// The pointer turns null when Qt deletes the widget, so an object that outlives its window answers
// null and not a dangling address.
struct AreaState : NativeState {
  QPointer<QWidget> widget;
};

const char* const kRequiredTip = "Pole wymagane";

// Required controls get a pale yellow background while usable; disabled ones
// keep the style's own look. Unmarked, a control takes its parent's look
// again.
void markRequired(QWidget* widget, bool required = true) {
  if (!widget) return;
  if (required) {
    QPalette palette = widget->palette();
    // Active and Inactive are both set so that the tint stays when the window loses focus.
    const QColor tint(255, 248, 214);
    palette.setColor(QPalette::Active, QPalette::Base, tint);
    palette.setColor(QPalette::Inactive, QPalette::Base, tint);
    widget->setPalette(palette);
    // A tip the control already has is kept; the unmarking branch compares the text for the same
    // reason and removes only this one.
    if (widget->toolTip().isEmpty()) widget->setToolTip(QString::fromUtf8(kRequiredTip));
  } else {
    widget->setPalette(QPalette());
    if (widget->toolTip() == QString::fromUtf8(kRequiredTip)) widget->setToolTip({});
  }
  widget->setProperty("rodoWymagane", required);
}

ClassPtr gAreaClass;
ClassPtr gControlClass;

}  // namespace

namespace detail {
ClassPtr areaClass() {
  return onceClass(gAreaClass, "ObszarRysowania", rootClass(), [](Class&) {});
}
}  // namespace detail

Value wrapArea(QWidget* widget) {
  auto object = std::make_shared<Object>(detail::areaClass());
  auto state = std::make_shared<AreaState>();
  state->widget = widget;
  object->setNative(state);
  return Value(ObjectPtr(object));
}

// Takes an area object or an object whose drawingArea variable leads to one. An object naming
// itself as its drawingArea gives null and not endless recursion.
QWidget* areaWidget(const Value& value) {
  if (!value.isObject()) return nullptr;
  const ObjectPtr& object = value.asObject();
  if (auto* state = object->native<AreaState>()) return state->widget.data();
  if (const Value* inner = object->findVariable("drawingArea"))
    if (inner->isObject() && inner->asObject() != object) return areaWidget(*inner);
  return nullptr;
}

ClassPtr controlClass() {
  return detail::onceClass(gControlClass, "Kontrolka", rootClass(), [](Class& c) {
    c.addMethod("enable", MethodKind::Instance, detail::answeringSelf([](const Value& self, Args) {
                  ControlState& s = controlState(self, "enable");
                  s.enabled = true;
                  if (s.widget) s.widget->setEnabled(true);
                }));
    c.addMethod("disable", MethodKind::Instance, detail::answeringSelf([](const Value& self, Args) {
                  ControlState& s = controlState(self, "disable");
                  s.enabled = false;
                  if (s.widget) s.widget->setEnabled(false);
                }));
    // wymagane(false) takes the mark off again.
    c.addMethod("wymagane", MethodKind::Instance, detail::answeringSelf([](const Value& self, Args args) {
                  ControlState& s = controlState(self, "wymagane");
                  const Value& on = detail::arg(args, 0);
                  // Only a logical false unmarks; a value of another type counts as true.
                  s.required = !on.isLogical() || on.asLogical();
                  if (s.widget) markRequired(s.focusWidget ? s.focusWidget.data() : s.widget.data(), s.required);
                }));
  });
}

// For callers that cannot go on without a control; focusWidgetOf() answers null in the same case.
ControlState& controlState(const Value& self, const char* message) {
  if (self.isObject())
    if (auto* state = self.asObject()->native<ControlState>()) return *state;
  throw Error(std::string("Komunikat ") + message + " dotyczy kontrolki, a odbiorca nią nie jest");
}

QWidget* focusWidgetOf(const Value& control) {
  if (!control.isObject()) return nullptr;
  auto* state = control.asObject()->native<ControlState>();
  if (!state) return nullptr;
  return state->focusWidget ? state->focusWidget.data() : state->widget.data();
}

void showControl(ControlState& state, QWidget* widget) {
  if (!state.area) throw Error("Obszar rysowania kontrolki już nie istnieje");
  state.widget = widget;
  // A caller with a composite widget sets focusWidget beforehand, and it is kept; the mark for
  // required controls below relies on it being set.
  if (!state.focusWidget) state.focusWidget = widget;
  place(state.area, widget, state.x, state.y, state.width, state.height, Anchor::Fixed);
  widget->setEnabled(state.enabled);
  if (state.required) markRequired(state.focusWidget);
  widget->show();
}

// For actions started from Qt: an exception must not travel through Qt's event handling, so it
// ends here as a message to the user.
void guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    tell(e.what());
  } catch (...) {
    tell("Wystąpił nieoczekiwany błąd programu");
  }
}

}  // namespace rodo::ui
