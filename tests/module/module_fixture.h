// The module's tests: the real plugin loaded with dlopen into the real Qt
// host, on a fresh SQLite file.
#pragma once

#include <functional>
#include <string>

#include "rodo/runtime/functions.h"
#include "rodo/runtime/object.h"
#include "ui_fixture.h"

namespace rodo::test {

// What a save says when another workstation holds the record's lock.
constexpr const char* kLocked =
    "Rekord jest zablokowany przez innego użytkownika. Zmiany nie zostały zapisane; spróbuj ponownie za chwilę.";

// The plugin, loaded once for the process and kept loaded.
void loadPluginOnce();

class ModuleTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    loadPluginOnce();
  }
  // The class object a class function of the plugin answers.
  static Value classOf(const char* classFunction) { return call(classFunction); }
};

// Puts a subclass in place of a host class for as long as it lives, counting
// how often its class function is called and how often its initClass runs.
class CountingHostClass {
 public:
  explicit CountingHostClass(const char* hostClassFunction);
  ~CountingHostClass();
  int lookups = 0;
  int initClassRuns = 0;

 private:
  std::string name_;
  Value real_;
};

}  // namespace rodo::test
