// The class functions of the module, exported under these names.
#pragma once

#include "rodo/module/class_function.h"
#include "rodo/module/class_function_list.h"

#define RODO_DECLARE_CLASS_FUNCTION(name) RODO_EXPORT rodo::Class* name();
RODO_CLASS_FUNCTIONS(RODO_DECLARE_CLASS_FUNCTION)
#undef RODO_DECLARE_CLASS_FUNCTION
