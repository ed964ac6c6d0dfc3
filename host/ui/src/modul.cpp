// Modul: the host's representation of a loaded module. init(name) registers
// the module; menu() adds nothing.
#include <algorithm>
#include <mutex>

#include "classes.h"
#include "host_class.h"
#include "rodo/ui/ui.h"

namespace rodo::ui {
namespace {

// Guards gModules; hold it for every read or change of the list.
std::mutex gModulesMutex;
std::vector<std::string> gModules;
ClassPtr gClass;

}  // namespace

// Answers a copy made under the lock, so the caller can walk it while further modules register.
std::vector<std::string> registeredModules() {
  std::lock_guard lock(gModulesMutex);
  return gModules;
}

namespace detail {

ClassPtr modulClass() {
  return onceClass(gClass, "Modul", rootClass(), [](Class& c) {
    c.addVariable("Nazwa", Value(""));
    c.addMethod("init", MethodKind::Instance, answeringSelf([](const Value& self, Args args) {
                  const Value name = arg(args, 0);
                  // Checked before anything is stored: a name of blanks alone leaves both the
                  // object and the list unchanged.
                  if (!name.isText() || trimBlanks(name.asText()).empty())
                    throw Error("Modul: init wymaga nazwy modułu");
                  self.asObject()->setVariable("Nazwa", name);
                  // The search and the insertion share one lock, so two threads can't both add the
                  // same name. Names are compared exactly, with case and outer blanks, and keep
                  // the order of first registration.
                  std::lock_guard lock(gModulesMutex);
                  if (std::find(gModules.begin(), gModules.end(), name.asText()) == gModules.end())
                    gModules.push_back(name.asText());
                }));
    c.addMethod("menu", MethodKind::Instance, [](const Value&, Args) -> Value { return {}; });
  });
}

}  // namespace detail
}  // namespace rodo::ui
