// The writing of an import: one transaction, the keys and dictionary names
// checked again inside it, all or nothing.
#include <set>

#include "import_check.h"
#include "rodo/data/database.h"

namespace rodo::exchange {
namespace {

constexpr std::size_t kRecordsPerStep = 2000;  // between two looks at the progress

std::string rowList(const std::vector<long long>& rows) {
  std::string out;
  for (std::size_t i = 0; i < rows.size() && i < 20; ++i) out += (i ? ", " : "") + std::to_string(rows[i]);
  if (rows.size() > 20) out += " i " + std::to_string(rows.size() - 20) + " innych";
  return out;
}

}  // namespace

long long commitImport(data::Database& db, const ImportPlan& plan, bool addMissing, bool addPresent,
                       const Progress& progress) {
  const tables::Table* table = tables::find(plan.table);
  if (!table) throw Error("Nieznana tabela " + quote(plan.table) + ".");
  std::vector<const ImportPlan::Row*> rows;
  for (const ImportPlan::Row& r : plan.rows)
    if (r.written(addMissing, addPresent)) rows.push_back(&r);
  if (rows.empty()) return 0;

  data::Database::Transaction transaction(db);
  if (addMissing) {
    std::set<std::size_t> used;
    for (const ImportPlan::Row* r : rows) used.insert(r->entries.begin(), r->entries.end());
    for (const std::size_t e : used) {
      const MissingEntry& m = plan.missingEntries[e];
      const tables::Table& dict = *tables::find(m.table);
      // Another user may have added it since the preview.
      if (db.exists(dict.name, std::string(dict.fields[0].name) + " = " + data::Database::literal(Value(m.name)), 0))
        continue;
      std::vector<Value> entry(dict.fields.size(), Value(std::string()));
      entry[0] = Value(m.name);
      db.appendRecords(dict.name, {entry});
    }
  }

  // Another workstation may have added the same keys since the preview:
  // tested again inside the transaction, before the rows go in (on SQLite
  // nobody else writes from its start on; on PostgreSQL what another
  // session commits while the rows are written is not seen, as with a
  // form's own save).
  const detail::KeyCondition key(plan.rules, *table);
  if (key.active()) {
    std::vector<const std::vector<Value>*> records;
    for (const ImportPlan::Row* r : rows) records.push_back(&r->fields);
    const std::vector<bool> taken = detail::keysTaken(db, *table, key, records, {});
    std::vector<long long> clashing;
    for (std::size_t i = 0; i < taken.size(); ++i)
      if (taken[i]) clashing.push_back(rows[i]->row);
    if (!clashing.empty())
      throw Error("Inny użytkownik dodał tymczasem pozycje o tych samych kluczach co wiersze " + rowList(clashing) +
                  " pliku. Nic nie zapisano: zaimportuj plik ponownie, aby zobaczyć nowy podgląd.");
  }

  // The records' numbers are needed only for the dictionary names' check.
  bool named = false;
  for (const tables::Field& f : table->fields) named = named || !f.dictionary.empty();
  std::vector<long long> recnos;
  long long added = 0;
  for (std::size_t from = 0; from < rows.size(); from += kRecordsPerStep) {
    std::vector<std::vector<Value>> step;
    for (std::size_t i = from; i < rows.size() && i < from + kRecordsPerStep; ++i) step.push_back(rows[i]->fields);
    added += db.appendRecords(table->name, step, named ? &recnos : nullptr);
    if (progress && !progress(static_cast<double>(added) / static_cast<double>(rows.size()))) throw Cancelled();
  }

  // Each dictionary name once, under its entry's lock: a concurrent rename or
  // deletion must not leave the consents naming an entry that is gone.
  if (named) {
    const detail::TemporaryArea temporary(db, table->name);
    std::set<std::pair<std::size_t, std::string>> checked;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      bool fresh = false;
      for (std::size_t k = 0; k < table->fields.size(); ++k)
        if (!table->fields[k].dictionary.empty() && !isEmpty(rows[i]->fields[k]))
          fresh = checked.insert({k, std::string(trimTrailingBlanks(rows[i]->fields[k].asText()))}).second || fresh;
      if (!fresh) continue;
      temporary.area.goTo(recnos[i]);
      if (const std::string problem = db.checkDictionaryNames(temporary.area, {}); !problem.empty())
        throw Error(problem + " Nic nie zapisano.");
    }
  }
  transaction.commit();
  return added;
}

}  // namespace rodo::exchange
