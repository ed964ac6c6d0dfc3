// Loading the library announces its class functions to the host's run-time
// environment; unloading withdraws them. Nothing else happens at load time.
#include "class_function.h"
#include "rodo/runtime/functions.h"

RODO_EXPORT rodo::Class* RODO();

namespace rodo::module {
namespace {

using ClassFunction = Class* (*)();

struct Export {
  const char* name;
  ClassFunction fn;
};

const Export kExports[] = {
    {"RODO", RODO},
};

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
