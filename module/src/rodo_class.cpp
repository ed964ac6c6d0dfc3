// The module class Rodo: the host's representation of the loaded module.
#include "rodo/module/class_functions.h"
#include "rodo/runtime/functions.h"

namespace rodo::module {
namespace {

Value init(const Value& self, Args) {
  sendSuper(self.asObject()->cls()->parent(), self, "init", "Rodo");
  return {};
}

// The module adds no entries to the host's menus.
Value menu(const Value&, Args) { return {}; }

const MethodEntry kMethods[] = {
    {"init", MethodKind::Instance, init},
    {"menu", MethodKind::Instance, menu},
    initClassEntry(),
};

ClassSlot slot;

}  // namespace
}  // namespace rodo::module

RODO_EXPORT rodo::Class* RODO() {
  using namespace rodo::module;
  return classFunction(slot, {"Rodo", "Modul", kMethods});
}
