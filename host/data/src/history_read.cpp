// Reading the history: the entries of a record or of a table, decoded.
#include <algorithm>
#include <map>
#include <set>

#include "catalog.h"
#include "history_codec.h"
#include "history_sql.h"
#include "host_sql.h"
#include "rodo/data/controller.h"
#include "rodo/data/database.h"
#include "rodo/data/history.h"

namespace rodo::data::history {
namespace {

// A string, so that each query can append its own WHERE. The code below reads the columns by
// position, 0 to 8, and depends on their order.
const std::string kColumns(kEntryColumns);

std::string text(const std::optional<std::string>& v) { return v.value_or(std::string()); }

// The notes of the erasures of a table: entry number -> "Dane usunięte ...".
std::map<long long, std::string> erasureNotes(HostSql& sql, std::string_view table) {
  std::map<long long, std::string> notes;
  const auto rows =
      sql.run(kColumns + "WHERE h.TABELA = ?1 AND h.RODZAJ = ?2", {std::string(table), std::string(code(Kind::Erase))});
  for (const SqlRow& r : rows) {
    const std::string note = "Dane usunięte trwale " +
                             displayLocal(Instant(std::chrono::seconds(HostSql::number(r[1])))) + " przez " +
                             text(r[2]) + ".";
    // Column 7 of an erasure holds the numbers of the entries it erased: "1,5,9" puts the same
    // note under 1, 5 and 9, where decode looks it up.
    for (long long n : decodeNumbers(text(r[7]))) notes[n] = note;
  }
  return notes;
}

Entry decode(const SqlRow& r, const std::map<long long, std::string>& notes) {
  Entry e;
  e.number = HostSql::number(r[0]);
  e.when = Instant(std::chrono::seconds(HostSql::number(r[1])));
  e.who = text(r[2]);
  e.table = text(r[3]);
  e.recno = HostSql::number(r[4]);
  // An unknown code is shown as an ordinary change, so the entry still appears.
  e.kind = kindOf(text(r[5])).value_or(Kind::Save);
  e.source = HostSql::number(r[6]);
  // A null here, unlike an empty text, means that the entry's content is gone. Who, when and which
  // record remain, the changes and wording stay empty, and the note names the erasure if one
  // listed this number.
  if (!r[7]) {
    e.erased = true;
    const auto note = notes.find(e.number);
    e.erasedNote = note != notes.end() ? note->second : "Dane tego wpisu zostały usunięte.";
    return e;
  }
  // An erasure's column is a list of numbers, not of fields, so it is not decoded as changes. A
  // malformed list reads as no changes.
  if (e.kind != Kind::Erase) e.changes = decodeChanges(*r[7]).value_or(std::vector<FieldChange>{});
  e.wording = text(r[8]);
  return e;
}

// A register's table, or the host's table of the controller's data, whose
// saves are recorded too.
const tables::Table& historyTable(std::string_view name) {
  if (sameName(name, controllerTable().name)) return controllerTable();
  return tableNamed(name);
}

}  // namespace

// Follows restores backwards: if record 12 was restored from 7 and 7 from 3, the line for 12 is
// 12, 7, 3. It ends at a record with no restore entry.
std::vector<long long> recordLine(HostSql& sql, std::string_view table, long long recno) {
  // The record, and the deleted ones it was restored from, newest first.
  std::vector<long long> line{recno};
  std::set<long long> seen{recno};
  for (;;) {
    const auto rows = sql.run(
        "SELECT ZRODLO FROM rodo_historia WHERE TABELA = ?1 AND REKORD = ?2 AND RODZAJ = ?3 "
        "ORDER BY NR DESC LIMIT 1",
        {std::string(table), line.back(), std::string(code(Kind::Restore))});
    if (rows.empty()) return line;
    const long long source = HostSql::number(rows[0][0]);
    // A source of 0 names no record, and one already seen would make the loop run forever on
    // entries that point back at each other.
    if (source <= 0 || !seen.insert(source).second) return line;
    line.push_back(source);
  }
}

std::vector<Entry> ofRecord(Database& db, std::string_view table, long long recno) {
  // The queries use the definition's own name, not the caller's text.
  const tables::Table& def = historyTable(table);
  HostSql sql(db);
  const auto notes = erasureNotes(sql, def.name);
  std::vector<Entry> out;
  // Entries are grouped by record: those of the current one first, then those of the records it
  // came from, newest first within each.
  for (long long r : recordLine(sql, def.name, recno)) {
    const auto rows =
        sql.run(kColumns + "WHERE h.TABELA = ?1 AND h.REKORD = ?2 ORDER BY h.NR DESC", {std::string(def.name), r});
    for (const SqlRow& row : rows) out.push_back(decode(row, notes));
  }
  return out;
}

std::vector<Entry> ofTable(Database& db, std::string_view table, const Filter& filter) {
  const tables::Table& def = historyTable(table);
  HostSql sql(db);
  std::string where = "WHERE h.TABELA = ?1";
  std::vector<SqlParam> params{std::string(def.name)};
  // Adds one limit on the time. A missing or empty day, or one that has no instant, adds none,
  // leaving that side open.
  auto bound = [&](std::string_view op, const std::optional<Date>& day, int shift) {
    if (!day || day->isEmpty()) return;
    const auto start = instantOf(Date::fromDays(day->days() + shift), 0, 0);
    if (!start) return;
    // The value is pushed before its placeholder is written, so the size of the list is its
    // number: the table is ?1, and the first limit added becomes ?2. The filters below rely on the
    // same order.
    params.emplace_back(static_cast<long long>(start->time_since_epoch().count()));
    where += " AND h.KIEDY " + std::string(op) + " ?" + std::to_string(params.size());
  };
  bound(">=", filter.from, 0);
  // The end day counts in full: for 31 March the limit is the start of 1 April, itself excluded.
  bound("<", filter.to, 1);
  if (!filter.who.empty()) {
    params.emplace_back(filter.who);
    where += " AND h.KTO = ?" + std::to_string(params.size());
  }
  // For paging: entries come newest first, so passing the last number received continues with the
  // older ones.
  if (filter.before > 0) {
    params.emplace_back(filter.before);
    where += " AND h.NR < ?" + std::to_string(params.size());
  }
  // Zero or less means no limit. Being a number, it can go into the statement as text.
  const std::string limit = filter.limit > 0 ? " LIMIT " + std::to_string(filter.limit) : std::string();
  const auto notes = erasureNotes(sql, def.name);
  std::vector<Entry> out;
  for (const SqlRow& row : sql.run(kColumns + where + " ORDER BY h.NR DESC" + limit, params))
    out.push_back(decode(row, notes));
  return out;
}

std::vector<std::string> users(Database& db, std::string_view table) {
  const tables::Table& def = historyTable(table);
  HostSql sql(db);
  std::vector<std::string> out;
  for (const SqlRow& r : sql.run("SELECT DISTINCT KTO FROM rodo_historia WHERE TABELA = ?1", {std::string(def.name)}))
    out.push_back(text(r[0]));
  // Sorted here by bytes, so the order does not depend on the database's collation.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<Deleted> deleted(Database& db, std::string_view table) {
  const tables::Table& def = historyTable(table);
  HostSql sql(db);
  // Each record's last deletion, and whether a restore or an erasure
  // followed it.
  const auto rows = sql.run(
      "SELECT h.REKORD, h.KIEDY, h.KTO, "
      "(SELECT count(*) FROM rodo_historia_tresc t WHERE t.NR = h.NR), "
      "(SELECT count(*) FROM rodo_historia r WHERE r.TABELA = h.TABELA AND r.RODZAJ = ?3 AND r.ZRODLO = h.REKORD), "
      "(SELECT count(*) FROM rodo_historia w WHERE w.TABELA = h.TABELA AND w.RODZAJ = ?4 AND w.REKORD = h.REKORD) "
      "FROM rodo_historia h WHERE h.TABELA = ?1 AND h.RODZAJ = ?2 ORDER BY h.NR DESC",
      {std::string(def.name), std::string(code(Kind::Delete)), std::string(code(Kind::Restore)),
       std::string(code(Kind::Erase))});
  std::vector<Deleted> out;
  std::set<long long> seen;
  for (const SqlRow& r : rows) {
    const long long recno = HostSql::number(r[0]);
    // Rows come newest first, so the first one met for a record is its last deletion and older
    // ones are skipped.
    if (!seen.insert(recno).second) continue;
    Deleted d;
    d.recno = recno;
    d.when = Instant(std::chrono::seconds(HostSql::number(r[1])));
    d.who = text(r[2]);
    // Needs the deletion's content still stored, no restore that names this record as its source,
    // and no erasure of it. A record failing this is still listed, only not restorable.
    d.restorable = HostSql::number(r[3]) > 0 && HostSql::number(r[4]) == 0 && HostSql::number(r[5]) == 0;
    out.push_back(d);
  }
  return out;
}

}  // namespace rodo::data::history
