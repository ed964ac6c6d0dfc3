// The schema step of the history (rodo/data/history.h): the chain of
// entries and their values, as the SQL of one numbered step of each
// engine's schema.
#pragma once

#include <string_view>

namespace rodo::data {

std::string_view sqliteHistoryStep();
std::string_view pgHistoryStep();

}  // namespace rodo::data
