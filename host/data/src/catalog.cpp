#include "catalog.h"

#include <array>

namespace rodo::data {
namespace {

using std::string_view_literals::operator""sv;

constexpr tables::Field kClientFields[] = {{"NAZWA", tables::Kind::Text, 100}};
constexpr std::string_view kClientKeys[] = {"NAZWA"sv};
const tables::Table kClients{kClientTable, kClientFields, kClientKeys, kClientKeys};

std::array<const tables::Table*, 7> makeCatalog() {
  std::array<const tables::Table*, 7> all{};
  std::size_t i = 0;
  for (const tables::Table& t : tables::all()) all.at(i++) = &t;
  all.at(i) = &kClients;
  return all;
}

const std::array<const tables::Table*, 7>& tablesInSlotOrder() {
  static const auto all = makeCatalog();
  return all;
}

}  // namespace

std::span<const tables::Table* const> catalog() { return tablesInSlotOrder(); }

const tables::Table* findTable(std::string_view name) {
  for (const tables::Table* t : tablesInSlotOrder())
    if (sameName(t->name, name)) return t;
  return nullptr;
}

int tableSlot(const tables::Table& table) {
  const auto& all = tablesInSlotOrder();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == &table) return static_cast<int>(i);
  return -1;
}

std::optional<std::size_t> fieldIndex(const tables::Table& table, std::string_view name) {
  const tables::Field* f = tables::findField(table, name);
  if (!f) return std::nullopt;
  return static_cast<std::size_t>(f - table.fields.data());
}

bool isTextKind(tables::Kind kind) {
  return kind == tables::Kind::Text || kind == tables::Kind::Description || kind == tables::Kind::Client ||
         kind == tables::Kind::Dictionary;
}

}  // namespace rodo::data
