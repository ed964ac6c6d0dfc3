/*
 * Implements the argument checks, one-time class building and dialog parent choice that the host
 * classes share. The readers throw an Error naming the argument and the kind received, so a method
 * can convert its arguments before it changes anything.
 */
#include "host_class.h"

#include <QApplication>
#include <QWidget>
#include <cmath>
#include <mutex>

#include "rodo/runtime/functions.h"
#include "rodo/ui/ui.h"

namespace rodo::ui::detail {

Value arg(Args args, std::size_t i) { return i < args.size() ? args[i] : Value(); }

bool isPair(const Value& value) {
  // Arrays count from 1, unlike Args, which arg() reads from 0.
  return value.isArray() && value.size() == 2 && value[1].isNumber() && value[2].isNumber();
}

Pair pairOf(const Value& value, const char* what) {
  if (!isPair(value))
    throw Error(std::string("Oczekiwano pary liczb jako ") + what + ", otrzymano: " + value.kindName());
  // Rounds to the nearest integer, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  return {static_cast<int>(std::lround(value[1].asNumber())), static_cast<int>(std::lround(value[2].asNumber()))};
}

int intOf(const Value& value, int fallback, const char* what) {
  if (value.isNil()) return fallback;
  if (!value.isNumber())
    throw Error(std::string("Oczekiwano liczby jako ") + what + ", otrzymano: " + value.kindName());
  return static_cast<int>(std::lround(value.asNumber()));
}

ClassPtr onceClass(ClassPtr& slot, const char* name, const ClassPtr& parent, const std::function<void(Class&)>& fill) {
  std::lock_guard lock(classLock());
  if (slot) return slot;
  ClassPtr cls = Class::create(name, parent);
  fill(*cls);
  cls->close();
  Value(cls).send("initClass");
  // The slot is filled last, so if fill or initClass throws it stays empty and the next call
  // builds the class anew.
  slot = cls;
  return slot;
}

MethodFn answeringSelf(std::function<void(const Value& self, Args args)> body) {
  // The answer of body is dropped; an exception from it passes through to the caller.
  return [body = std::move(body)](const Value& self, Args args) {
    body(self, args);
    return self;
  };
}

QWidget* dialogParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  return mainParent();
}

}  // namespace rodo::ui::detail
