// UTF-8 checked byte by byte: what the readers and the checks refuse.
#pragma once

#include <string_view>

namespace rodo::exchange::detail {

// True when the bytes are UTF-8 (no overlong forms, no surrogates).
bool validUtf8(std::string_view s);

}  // namespace rodo::exchange::detail
