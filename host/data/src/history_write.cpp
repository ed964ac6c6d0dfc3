// The history's own changes: a clone marked, a deleted record brought back,
// a record erased for good. Each in one transaction with its entry.
#include <algorithm>

#include "catalog.h"
#include "engine.h"
#include "field_values.h"
#include "history_codec.h"
#include "history_log.h"
#include "history_sql.h"
#include "host_sql.h"
#include "rodo/data/database.h"
#include "rodo/data/history.h"

namespace rodo::data::history {
namespace {

// restore and erase call this before opening their transaction, so a session without a log is
// refused before anything is changed. markClone tests for the log itself and then simply does
// nothing.
HistoryLog& logOf(Database& db) {
  HistoryLog* log = db.historyLog();
  if (!log) throw Error("Ta sesja nie zapisuje historii zmian (baza otwarta tylko do odczytu).");
  return *log;
}

// The start of a sentence; callers append the rest, beginning with a space or a colon.
std::string recordName(const tables::Table& table, long long recno) {
  return "Rekord nr " + std::to_string(recno) + " tabeli „" + std::string(table.name) + "”";
}

// Keeps the session's current work area across the work area opened here.
class AreaScope {
 public:
  explicit AreaScope(Database& db) : db_(db), previous_(db.currentNumber()) {}
  // Runs on early returns and exceptions too. The area opened here is closed first, then the
  // previous one is selected, provided it still exists. Zero in either number means there is
  // nothing to close or to go back to.
  ~AreaScope() {
    if (opened_) db_.close(opened_);
    if (previous_ && db_.area(previous_)) db_.select(previous_);
  }
  // To be called once per scope: opened_ holds a single number, so a second call would leave the
  // first area open.
  WorkArea& open(std::string_view table) {
    WorkArea& a = db_.open(table);
    opened_ = a.number();
    return a;
  }
  AreaScope(const AreaScope&) = delete;
  AreaScope& operator=(const AreaScope&) = delete;

 private:
  Database& db_;
  int previous_;
  int opened_ = 0;
};

}  // namespace

void markClone(Database& db, std::string_view table, long long recno, long long source) {
  if (HistoryLog* log = db.historyLog()) log->relabel(tableNamed(table), recno, Kind::Clone, source);
}

// Returns an empty string on success, otherwise the sentence to show the user; an unknown key
// field throws. The record comes back under a new number, and every refusal leaves the transaction
// uncommitted.
std::string restore(Database& db, std::string_view table, long long recno, std::string_view keyField,
                    long long* restored) {
  const tables::Table& def = tableNamed(table);
  HistoryLog& log = logOf(db);
  Database::Transaction transaction(db);
  // Under the chain's lock: two workstations restoring the same record at
  // once restore it once.
  log.lockChain();
  HostSql sql(db);
  const std::string name = recordName(def, recno);
  std::vector<Value> fields;
  if (db.engine().readCurrent(def, recno, fields)) return name + " nie jest usunięty.";
  // The newest entry alone decides: it must be a deletion that still has its values.
  const auto last =
      sql.run(std::string(kEntryColumns) + "WHERE h.TABELA = ?1 AND h.REKORD = ?2 ORDER BY h.NR DESC LIMIT 1",
              {std::string(def.name), recno});
  if (last.empty()) return name + " nie ma historii zmian: nie można go przywrócić.";
  const auto kind = kindOf(last[0][5].value_or(""));
  // Tested before the general "not deleted" answer, which would otherwise be given for a record
  // whose last entry is an erasure.
  if (kind == Kind::Erase || !last[0][7]) return name + " został usunięty trwale: jego danych nie można przywrócić.";
  if (kind != Kind::Delete) return name + " nie jest usunięty.";
  // A restore is entered under the new record's number with the old one as ZRODLO. The old
  // record's last entry therefore remains a deletion, and only this query shows that it has
  // already been brought back.
  if (!sql.run("SELECT NR FROM rodo_historia WHERE TABELA = ?1 AND RODZAJ = ?2 AND ZRODLO = ?3 LIMIT 1",
               {std::string(def.name), std::string(code(Kind::Restore)), recno})
           .empty())
    return name + " został już przywrócony.";
  const auto changes = decodeChanges(*last[0][7]);
  if (!changes) return name + ": wpis historii z jego ostatnimi wartościami jest nieczytelny.";

  // Every field starts empty, then takes the value it had before the deletion. Fields the entry
  // doesn't mention stay empty, and those the table no longer has are skipped.
  std::vector<Value> values;
  for (const tables::Field& f : def.fields) values.push_back(emptyValue(f));
  for (const FieldChange& c : *changes)
    if (const auto i = fieldIndex(def, c.field); i && c.before) values[*i] = toStored(def.fields[*i], *c.before);
  // The key may have been given to another record since the deletion. A nonzero result from find
  // means it is taken, and the message names the field and value to change. An empty keyField
  // skips the test.
  if (!keyField.empty()) {
    const auto key = fieldIndex(def, keyField);
    if (!key) throw Error("Tabela „" + std::string(def.name) + "” nie ma pola „" + std::string(keyField) + "”.");
    if (db.engine().find(def, *key, toSearched(def.fields[*key], values[*key]), 0) != 0)
      return name + " nie może zostać przywrócony: inny rekord ma już " + std::string(def.fields[*key].name) + " „" +
             std::string(trimBlanks(values[*key].toText())) + "”. Zmień najpierw tamten rekord.";
  }
  std::vector<long long> recnos;
  db.appendRecords(def.name, {values}, &recnos);
  // Marks the new record's entry as a restore from recno. This is the link that recordLine follows
  // and that the test above finds on a second attempt.
  log.relabel(def, recnos.at(0), Kind::Restore, recno);
  transaction.commit();
  // Set only after the commit, so the caller never receives the number of a record that was not
  // kept.
  if (restored) *restored = recnos.at(0);
  return {};
}

std::string erase(Database& db, std::string_view table, long long recno) {
  const tables::Table& def = tableNamed(table);
  HistoryLog& log = logOf(db);
  // Declared before the transaction so that it is destroyed after it: the work area is closed and
  // the previous one selected once the transaction has ended.
  AreaScope scope(db);
  Database::Transaction transaction(db);
  log.lockChain();
  HostSql sql(db);
  const std::string name = recordName(def, recno);

  // Collects the entries that still have values, over the whole line of restored records, since an
  // earlier record holds the same person's data. Erasures are left out because their values are
  // the lists of numbers that erasureNotes needs.
  std::vector<long long> numbers;
  const std::vector<long long> line = recordLine(sql, def.name, recno);
  for (long long r : line)
    for (const SqlRow& row : sql.run("SELECT h.NR FROM rodo_historia h JOIN rodo_historia_tresc t ON t.NR = h.NR "
                                     "WHERE h.TABELA = ?1 AND h.REKORD = ?2 AND h.RODZAJ <> ?3",
                                     {std::string(def.name), r, std::string(code(Kind::Erase))}))
      numbers.push_back(HostSql::number(row[0]));
  std::sort(numbers.begin(), numbers.end());

  std::vector<Value> fields;
  const bool exists = db.engine().readCurrent(def, recno, fields);
  // With no record and no values left there is nothing to erase. Any remaining entry tells a
  // record already erased from one that never existed.
  if (!exists && numbers.empty()) {
    const bool known = !sql.run("SELECT NR FROM rodo_historia WHERE TABELA = ?1 AND REKORD = ?2 LIMIT 1",
                                {std::string(def.name), recno})
                            .empty();
    return known ? name + " został już usunięty trwale." : name + " nie istnieje.";
  }
  if (exists) {
    // deleteCurrent works on the current record, so the area has to be placed on recno first. If
    // another user holds the lock, the return leaves everything uncommitted.
    WorkArea& area = scope.open(def.name);
    area.goTo(recno);
    if (!db.tryLock(def.name, recno))
      return name + " jest używany przez innego użytkownika i nie może być teraz usunięty. Spróbuj ponownie później.";
    area.deleteCurrent();
  }
  // Only the values go; the rows in rodo_historia stay. The chain check needs their unbroken
  // numbering and uses the stored digest of the values, so it still works on emptied entries.
  for (long long r : line)
    sql.run(
        "DELETE FROM rodo_historia_tresc WHERE NR IN (SELECT NR FROM rodo_historia WHERE TABELA = ?1 AND "
        "REKORD = ?2 AND RODZAJ <> ?3)",
        {std::string(def.name), r, std::string(code(Kind::Erase))});
  // Enters the erasure with the numbers of the emptied entries. Without them the chain check would
  // report those entries as emptied outside the program.
  log.erased(def, recno, numbers);
  transaction.commit();
  return {};
}

}  // namespace rodo::data::history
