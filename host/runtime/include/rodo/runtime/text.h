// Small text helpers shared by the host and the module: names compared and
// folded without regard to case, and a name quoted as the Polish messages
// quote it.
#pragma once

#include <string>
#include <string_view>

namespace rodo {

// Names of classes, messages, functions, tables and fields are ASCII; case
// is folded for the ASCII letters only, whatever the C library's locale.
constexpr char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when the names are equal without regard to case.
constexpr bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upperAscii(a[i]) != upperAscii(b[i])) return false;
  return true;
}

// The name in lower case, as a key of names matched without regard to case.
inline std::string foldName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

// The name in upper case.
inline std::string upperName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = upperAscii(c);
  return out;
}

// „text”: a file, table, field or entry named in a message. (Not "quoted":
// std::quoted would be found for a std::string by argument lookup.)
inline std::string quote(std::string_view text) { return "„" + std::string(text) + "”"; }

}  // namespace rodo
