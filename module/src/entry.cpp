// Loading the library announces its class functions to the host's run-time
// environment; unloading withdraws them. Nothing else happens at load time.
#include "rodo/module/class_functions.h"
#include "rodo/runtime/functions.h"

namespace rodo::module {
namespace {

using ClassFunction = Class* (*)();

struct Export {
  const char* name;
  ClassFunction fn;
};

#define RODO_EXPORT_ENTRY(name) {#name, name},
const Export kExports[] = {RODO_CLASS_FUNCTIONS(RODO_EXPORT_ENTRY)};
#undef RODO_EXPORT_ENTRY

struct Announcement {
  Announcement() {
    for (const Export& e : kExports) {
      ClassFunction fn = e.fn;
      announce(e.name, [fn](Args) { return classValue(fn()); });
    }
  }
  ~Announcement() {
    for (const Export& e : kExports) withdraw(e.name);
  }
};

const Announcement announcement;

}  // namespace
}  // namespace rodo::module
