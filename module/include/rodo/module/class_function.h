// Creating a class of the module once, under the run-time's class lock, on
// the host class that its class function names.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "rodo/runtime/object.h"

#define RODO_EXPORT extern "C" __attribute__((visibility("default")))

namespace rodo::module {

struct MethodEntry {
  std::string_view name;
  MethodKind kind;
  MethodFn fn;
};

struct ClassSpec {
  std::string_view name;                 // mixed case, as the class is known
  std::string_view parentFunction;       // host class function of the parent
  std::span<const MethodEntry> methods;  // in registration order
  // What in the class's data disagrees with tables/; the class is not
  // created while it answers anything.
  std::function<std::string()> disagreement = {};
};

// The cache slot of one class function; empty until the class is created.
struct ClassSlot {
  ClassPtr cls;
};

// Answers the class of the slot, creating it on the first call: take the
// class lock, look at the slot, check the class's data against tables/ (an
// error naming the disagreement), obtain the parent from the host, create the
// class, register the methods in order, fill the slot, close the class, run
// its initClass. An error is passed on unchanged; when it comes before the
// slot is filled, the next call tries the whole creation again.
Class* classFunction(ClassSlot& slot, const ClassSpec& spec);

// The class method every class ends with: runs the parent's initClass and
// answers the class.
MethodEntry initClassEntry();

// An instance method that hands all its arguments unchanged to the parent
// class's method of the same name and answers self.
MethodEntry forwardToParent(std::string_view name);

// The class function as a host function of the run-time table.
Value classValue(Class* cls);

}  // namespace rodo::module
