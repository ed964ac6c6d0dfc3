/*
 * Finds tables and their fields by name, through one list of pointers that is built on first use
 * and kept for the life of the program.
 */
#include "catalog.h"

#include <string>
#include <vector>

#include "rodo/runtime/value.h"

namespace rodo::data {
namespace {

std::vector<const tables::Table*> tablesInSlotOrder() {
  std::vector<const tables::Table*> all;
  // Bound by reference because the address is kept: a copy would be gone after each turn of the
  // loop, leaving the pointer dangling.
  for (const tables::Table& t : tables::all()) all.push_back(&t);
  return all;
}

}  // namespace

std::span<const tables::Table* const> catalog() {
  static const std::vector<const tables::Table*> all = tablesInSlotOrder();
  return all;
}

const tables::Table* findTable(std::string_view name) {
  for (const tables::Table* t : catalog())
    if (sameName(t->name, name)) return t;
  return nullptr;
}

const tables::Table& tableNamed(std::string_view name) {
  const tables::Table* t = findTable(name);
  // At most 40 bytes of the name go into the message, so a very long one cannot swamp it.
  if (!t) throw Error("Nieznana tabela „" + std::string(name.substr(0, 40)) + "”.");
  return *t;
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
