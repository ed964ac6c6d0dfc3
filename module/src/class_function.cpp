/*
 * Builds each module class once and supplies the ready-made methods such classes share. The first
 * call of classFunction creates the class from its ClassSpec, and later calls get it from the
 * slot, under the same lock.
 */
#include "rodo/module/class_function.h"

#include <mutex>

#include "rodo/runtime/functions.h"

namespace rodo::module {

Class* classFunction(ClassSlot& slot, const ClassSpec& spec) {
  std::lock_guard lock(classLock());
  if (slot.cls) return slot.cls.get();
  if (spec.disagreement)
    if (const std::string fault = spec.disagreement(); !fault.empty()) throw Error(fault);
  const ClassPtr parent = call(spec.parentFunction).asClass();
  ClassPtr cls = Class::create(std::string(spec.name), parent);
  for (const MethodEntry& m : spec.methods) cls->addMethod(std::string(m.name), m.kind, m.fn);
  // Filled before initClass runs: if that throws, the class stays in the slot, and the next call
  // answers it without running initClass again.
  slot.cls = cls;
  cls->close();
  Value(cls).send("initClass");
  return cls.get();
}

MethodEntry initClassEntry() {
  return {"initClass", MethodKind::ClassMethod, [](const Value& self, Args) {
            sendSuper(self.asClass()->parent(), self, "initClass");
            return self;
          }};
}

MethodEntry forwardToParent(std::string_view name) {
  // The handler outlives this call, so it captures its own copy of the name instead of the view.
  const std::string message(name);
  return {name, MethodKind::Instance, [message](const Value& self, Args args) {
            // The method's own class is the one whose parent we go to; the
            // object's class may be further down.
            const Class* own = self.asObject()->cls().get();
            while (own && !own->ownMethod(message)) own = own->parent().get();
            sendFrom(own ? own->parent() : nullptr, self, message, args);
            return self;
          }};
}

Value classValue(Class* cls) { return Value(cls->shared_from_this()); }

}  // namespace rodo::module
