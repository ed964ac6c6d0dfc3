// The registers the application opens, each by its class function in
// the loaded module.
#pragma once

#include <span>
#include <string_view>

#include "rodo/runtime/value.h"

namespace rodo::app {

struct RegisterInfo {
  std::string_view code;           // the table: "RCP", "RUP", "RNP", "RZP"
  std::string_view classFunction;  // announced by the module when it has the register
  std::string_view title;          // as the user knows it
};

// All four, in the order the main window lists them.
std::span<const RegisterInfo> registers();
// The register of that code (any case), or null.
const RegisterInfo* findRegister(std::string_view code);
// The codes of all four, "RCP, RUP, RNP, RZP", for messages.
std::string_view registerCodes();

// True when the module announces the register's class function.
bool isAvailable(const RegisterInfo& info);

// Opens the register: obtains its class through its class function and sends
// it new(parent). Answers the register object. An Error when it is not
// available or its creation fails.
Value openRegister(const RegisterInfo& info, const Value& parent);

}  // namespace rodo::app
