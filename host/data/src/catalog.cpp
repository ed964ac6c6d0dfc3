#include "catalog.h"

#include <vector>

namespace rodo::data {
namespace {

std::vector<const tables::Table*> tablesInSlotOrder() {
  std::vector<const tables::Table*> all;
  for (const tables::Table& t : tables::all()) all.push_back(&t);
  return all;
}

}  // namespace

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

std::span<const tables::Table* const> catalog() {
  static const std::vector<const tables::Table*> all = tablesInSlotOrder();
  return all;
}

const tables::Table* findTable(std::string_view name) {
  for (const tables::Table* t : catalog())
    if (sameName(t->name, name)) return t;
  return nullptr;
}

int tableSlot(const tables::Table& table) { return table.slot; }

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
