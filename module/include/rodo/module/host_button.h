// A button of a register or form whose action is a host function, given the
// register or form it is on; left out when the host does not announce it.
#pragma once

#include <string_view>

#include "rodo/runtime/functions.h"
#include "rodo/runtime/object.h"
#include "rodo/runtime/protocol.h"

namespace rodo::module {

struct HostButton {
  std::string_view caption;
  int image;  // the register's button image; forms show none
  std::string_view function;
  long long key;  // the shortcut's key code (keys::kF6, ...)
};

// The history's buttons every register offers after its own host buttons,
// and every edit form (the dictionaries' too) beside "Zapisz".
inline constexpr HostButton kEveryRegister[] = {
    {"Historia", 5, protocol::kHistoria, keys::kF9},
    {"Historia rejestru", 5, protocol::kHistoriaRejestru, keys::ctrl(keys::kF9)},
    {"Usuń trwale", 12, protocol::kUsunTrwale, keys::ctrl(keys::kF8)},
};
inline constexpr HostButton kEveryForm[] = {{"Historia", 0, protocol::kHistoria, keys::kF9}};

// The confirmation of one consent, printed from the consent register and form.
inline constexpr HostButton kConsentConfirmation = {"Potwierdzenie zgody", 4, protocol::kPotwierdzenieZgody,
                                                    keys::ctrl(keys::kF5)};

inline bool offered(const HostButton& b) { return isAnnounced(b.function); }

inline Value hostButtonAction(const Value& self, const HostButton& b) {
  return makeBlock(self, [function = std::string(b.function)](const Value& s, Args) { return call(function, s); });
}

}  // namespace rodo::module
