// A button of a register or form whose action is a host function, given the
// register or form it is on; left out when the host does not announce it.
#pragma once

#include <string_view>

#include "rodo/runtime/functions.h"
#include "rodo/runtime/object.h"

namespace rodo::module {

struct HostButton {
  std::string_view caption;
  int image;  // the register's button image; forms show none
  std::string_view function;
  long long key;  // the shortcut's key code (keys::kF6, ...)
};

inline bool offered(const HostButton& b) { return isAnnounced(b.function); }

inline Value hostButtonAction(const Value& self, const HostButton& b) {
  return makeBlock(self, [function = std::string(b.function)](const Value& s, Args) { return call(function, s); });
}

}  // namespace rodo::module
