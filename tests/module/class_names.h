#pragma once

#include "rodo/module/class_function_list.h"

namespace rodo::test {

// The module's class functions, from its one list of them.
#define RODO_TEST_CLASS_NAME(name) #name,
inline constexpr const char* kClassFunctions[] = {RODO_CLASS_FUNCTIONS(RODO_TEST_CLASS_NAME)};
#undef RODO_TEST_CLASS_NAME

}  // namespace rodo::test
