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

#define RODO_CLASS_FUNCTION(name) {#name, name}
const Export kExports[] = {
    RODO_CLASS_FUNCTION(RODO),
    RODO_CLASS_FUNCTION(REJESTRCZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH),
    RODO_CLASS_FUNCTION(REJESTRUPOWAZNIENPRZETWARZANIADANYCHOSOBOWYCH),
    RODO_CLASS_FUNCTION(REJESTRNARUSZENPRZETWARZANIADANYCHOSOBOWYCH),
    RODO_CLASS_FUNCTION(REJESTRZGODPRZETWARZANIADANYCHOSOBOWYCH),
    RODO_CLASS_FUNCTION(EDYCJACZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH),
    RODO_CLASS_FUNCTION(EDYCJAUPOWAZNIENIAPRZETWARZANIADANYCHOSOBOWYCH),
    RODO_CLASS_FUNCTION(EDYCJANARUSZENIAPRZETWARZANIADANYCHOSOBOWYCH),
    RODO_CLASS_FUNCTION(EDYCJAZGODYPRZETWARZANIADANYCHOSOBOWYCH),
    RODO_CLASS_FUNCTION(EDYCJAZGODY),
    RODO_CLASS_FUNCTION(POLEZGODY),
    RODO_CLASS_FUNCTION(EDYCJAZRODLA),
    RODO_CLASS_FUNCTION(POLEZRODLA),
};
#undef RODO_CLASS_FUNCTION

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
