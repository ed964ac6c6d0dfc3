/*
 * Loads the plugin for the process and swaps an announced host class for a subclass that counts
 * lookups and initClass runs.
 */
#include "module_fixture.h"

#include <dlfcn.h>

#include <mutex>

#include "plugin.h"

namespace rodo::test {

void loadPluginOnce() {
  static void* const handle = dlopen(pluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
}

CountingHostClass::CountingHostClass(const char* hostClassFunction)
    : name_(hostClassFunction), real_(call(hostClassFunction)) {
  ClassPtr counting = Class::create(real_.asClass()->name(), real_.asClass());
  // Passes the original self on, so the real initialisation still runs after being counted.
  counting->addMethod("initClass", MethodKind::ClassMethod, [this](const Value& self, Args args) {
    ++initClassRuns;
    return sendFrom(real_.asClass(), self, "initClass", args);
  });
  counting->close();
  announce(name_, [this, counting](Args) {
    std::lock_guard lock(classLock());
    ++lookups;
    return Value(counting);
  });
}

CountingHostClass::~CountingHostClass() {
  // Captures a copy of the value, not this, because the announced function outlives the object.
  const Value real = real_;
  announce(name_, [real](Args) { return real; });
}

}  // namespace rodo::test
