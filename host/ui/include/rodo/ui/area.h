// Drawing areas and field controls as values of the run-time environment,
// for the host layers that add their own controls (the client picker).
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "rodo/runtime/object.h"

namespace rodo::ui {

// A widget as a value of the host class ObszarRysowania: what the module
// hands to new(area, ...) of a control, and what Plan's Init takes as parent.
Value wrapArea(QWidget* widget);
// The widget of such a value; also the drawing area of an object that keeps
// one in its `drawingArea` variable (a Plan, an OknoEdycji). Null for
// anything else or when the widget is gone.
QWidget* areaWidget(const Value& value);

// The native state every field control of the host keeps: its drawing area,
// its place as the module gave it, and the widget once create() ran.
struct ControlState : NativeState {
  QPointer<QWidget> area;
  int x = 0, y = 0, width = 0, height = 0;  // module position and size; 0: own size
  QPointer<QWidget> widget;                 // the control itself, after create()
  QPointer<QWidget> focusWidget;            // what takes the focus (defaults to widget)
  bool required = false;
  bool enabled = true;  // kept until create() when set before
  // Why what the user typed cannot be taken as the control's value (an
  // impossible date), naming the field; empty when it can. The edit form
  // refuses to save while a control answers one.
  virtual std::string refusedEntry() const { return {}; }
};

// The base class of the host's field controls ("Kontrolka", on the root
// class): enable(), disable() and wymagane() (marks the control required with
// a visual cue, wymagane(false) removes it; answers the control) over a
// ControlState. Subclasses set the state in their init and the widget in
// create().
ClassPtr controlClass();

// The ControlState of a control object; an Error naming the message when the
// value is no control.
ControlState& controlState(const Value& self, const char* message);
// The widget that takes the focus for a control value; null for anything
// else.
QWidget* focusWidgetOf(const Value& control);

// Puts a created control's widget into its area at its module position,
// applies the enabled and required state kept so far, and shows it.
void showControl(ControlState& state, QWidget* widget);

// Runs a host action from a Qt signal: an Error or other exception is shown
// to the user through the message sink instead of escaping into Qt's event
// loop.
void guarded(const std::function<void()>& action);

}  // namespace rodo::ui
