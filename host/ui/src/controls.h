// Shared steps of the field controls' methods.
#pragma once

#include <QPointer>
#include <memory>

#include "host_class.h"
#include "rodo/ui/area.h"

namespace rodo::ui::detail {

// Deletes a dialog made for one modal run when the run's function returns,
// however it returns; the pointer is empty when something else deleted it.
template <class Dialog>
class DeleteOnReturn {
 public:
  explicit DeleteOnReturn(const QPointer<Dialog>& dialog) : dialog_(dialog) {}
  ~DeleteOnReturn() { delete dialog_.data(); }
  DeleteOnReturn(const DeleteOnReturn&) = delete;
  DeleteOnReturn& operator=(const DeleteOnReturn&) = delete;

 private:
  const QPointer<Dialog>& dialog_;
};

// Reads new(area, {x, y}[, {w, h}]) into a fresh state of type S and sets it
// as the object's native state; answers the state.
template <class S>
S& initControl(const Value& self, Args args, bool withSize, const char* className) {
  auto state = std::make_shared<S>();
  state->area = areaWidget(arg(args, 0));
  if (!state->area) throw Error(std::string(className) + ": pierwszym argumentem musi być obszar rysowania");
  const Pair pos = pairOf(arg(args, 1), "położenia {x, y}");
  state->x = pos.first;
  state->y = pos.second;
  if (withSize && isPair(arg(args, 2))) {
    const Pair size = pairOf(arg(args, 2), "rozmiaru {szerokość, wysokość}");
    state->width = size.first;
    state->height = size.second;
  }
  S& ref = *state;
  self.asObject()->setNative(std::move(state));
  return ref;
}

// The native state of type S of a control; an Error naming the message when
// the receiver has another state.
template <class S>
S& stateOf(const Value& self, const char* message) {
  if (self.isObject())
    if (auto* s = self.asObject()->native<S>()) return *s;
  throw Error(std::string("Komunikat ") + message + " nie pasuje do tej kontrolki");
}

// Texts of the module may end lines with CR LF or CR; Qt widgets want LF.
QString toWidgetText(const Value& value);

}  // namespace rodo::ui::detail
