// Database::appendRecords: whole records appended at once, for an import.
#include "catalog.h"
#include "engine.h"
#include "field_values.h"
#include "history_log.h"
#include "rodo/data/database.h"

namespace rodo::data {

long long Database::appendRecords(std::string_view table, const std::vector<std::vector<Value>>& records,
                                  std::vector<long long>* recnos) {
  const tables::Table* def = findTable(table);
  if (!def) throw Error("Nieznana tabela " + quote(table.substr(0, 40)) + ".");
  if (options_.readOnly) throw Error("Baza danych jest otwarta tylko do odczytu: nie można dopisać rekordów.");
  // All records are converted before the first write, so a wrong field count or value in the last
  // one throws with nothing inserted.
  std::vector<std::vector<Value>> stored;
  stored.reserve(records.size());
  for (const std::vector<Value>& record : records) {
    if (record.size() != def->fields.size())
      throw Error("Rekord tabeli " + quote(def->name) + " ma " + std::to_string(record.size()) + " pól zamiast " +
                  std::to_string(def->fields.size()) + ".");
    std::vector<Value>& fields = stored.emplace_back();
    fields.reserve(record.size());
    for (std::size_t i = 0; i < record.size(); ++i) fields.push_back(toStored(def->fields[i], record[i]));
  }
  if (stored.empty()) return 0;
  std::optional<Transaction> own;
  // Records and their history must be stored together. Inside a caller's transaction its outermost
  // commit does that, so none is opened here.
  if (history_ && transactionDepth_ == 0) own.emplace(*this);
  std::vector<long long> numbers;
  if (history_ && !recnos) recnos = &numbers;
  // The caller's list may already hold numbers. With 2 in it and 3 records inserted, first is 2
  // and the history gets the entries at 2, 3 and 4.
  const std::size_t first = recnos ? recnos->size() : 0;
  engine_->insert(*def, stored, recnos);
  if (history_) {
    const std::vector<long long> added(recnos->begin() + static_cast<std::ptrdiff_t>(first), recnos->end());
    history_->inserted(*def, history::Kind::Import, stored, added);
  }
  if (own) own->commit();
  const auto added = static_cast<long long>(stored.size());
  // Counted and marked as touched only after the insert and any commit of its own have succeeded.
  writes_ += added;
  touched(tableSlot(*def), true);
  return added;
}

}  // namespace rodo::data
