// Small helpers shared by the host classes: reading arguments, building a
// class once, text conversion and the parent of dialogs.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "rodo/runtime/object.h"

class QWidget;

namespace rodo::ui::detail {

// The i-th argument (0-based), or empty when the caller gave fewer.
Value arg(Args args, std::size_t i);

struct Pair {
  int first = 0;
  int second = 0;
};
// True for a two-element array of numbers ({x, y} or {width, height}).
bool isPair(const Value& value);
// Reads such an array; an Error naming `what` for anything else.
Pair pairOf(const Value& value, const char* what);

// A number argument as int; `fallback` when it is empty.
int intOf(const Value& value, int fallback, const char* what);

// Creates the class in `slot` once, under the run-time's class lock: the
// name, the parent, then `fill` registers variables and methods; the class is
// closed and its initClass run.
ClassPtr onceClass(ClassPtr& slot, const char* name, const ClassPtr& parent, const std::function<void(Class&)>& fill);

// A method that answers its receiver after running `body`.
MethodFn answeringSelf(std::function<void(const Value& self, Args args)> body);

inline QString qs(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
inline std::string utf8(const QString& text) { return text.toStdString(); }

// The window a new dialog or message box belongs to: the active modal
// dialog, else the active window, else the main parent.
QWidget* dialogParent();

}  // namespace rodo::ui::detail
