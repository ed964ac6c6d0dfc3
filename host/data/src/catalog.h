// The tables a host database holds, as tables/ describes them: the six
// register tables and the host's own client register, each at its slot.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "rodo/runtime/text.h"  // sameName: names of tables and fields in any case
#include "rodo/tables/tables.h"

namespace rodo::data {

inline constexpr std::string_view kClientTable = tables::kClientTable;

// Every table, in slot order.
std::span<const tables::Table* const> catalog();
// The table of that name (any case), or null.
const tables::Table* findTable(std::string_view name);
// The same, or a Polish Error naming the unknown table.
const tables::Table& tableNamed(std::string_view name);
// The table's slot, fixed in tables/.
int tableSlot(const tables::Table& table);
// Index of the field of that name (any case) in the table's field list.
std::optional<std::size_t> fieldIndex(const tables::Table& table, std::string_view name);
// True for the kinds stored as text.
bool isTextKind(tables::Kind kind);

}  // namespace rodo::data
