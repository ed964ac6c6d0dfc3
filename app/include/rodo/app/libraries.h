// The libraries the program is built with and their licences, as
// "O programie" names them (debian/copyright names the same).
#pragma once

#include <span>
#include <string_view>

namespace rodo::app {

struct Library {
  std::string_view name;
  std::string_view licence;
};

std::span<const Library> libraries();

}  // namespace rodo::app
