// What a text must be to be stored: UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF) without a NUL character, on both engines alike.
#pragma once

#include <string_view>

namespace rodo::data {

// True when the bytes are UTF-8 (no overlong forms, no surrogates).
bool validUtf8(std::string_view s);

// Why the text cannot be stored, as the end of a Polish sentence about it
// ("zawiera znak NUL", "ma znaki spoza UTF-8"); nullptr when it can.
const char* textFault(std::string_view s);

}  // namespace rodo::data
