// The tables a host database holds: the six register tables and the host's
// own client register, each with a slot number that never changes (record
// lock offsets derive from it, and several program versions may share a file).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "rodo/runtime/text.h"  // sameName: names of tables and fields in any case
#include "rodo/tables/tables.h"

namespace rodo::data {

// The host's client register: one text field NAZWA.
inline constexpr std::string_view kClientTable = "KLIENCI";

// Every table, in slot order; new tables are only ever added at the end.
std::span<const tables::Table* const> catalog();
// The table of that name (any case), or null.
const tables::Table* findTable(std::string_view name);
// The table's slot: its place in catalog().
int tableSlot(const tables::Table& table);
// Index of the field of that name (any case) in the table's field list.
std::optional<std::size_t> fieldIndex(const tables::Table& table, std::string_view name);
// True for the kinds stored as text.
bool isTextKind(tables::Kind kind);

}  // namespace rodo::data
