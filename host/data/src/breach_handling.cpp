/*
 * Reads and saves the handling of a breach, kept as one row per RNP record, and words the state of
 * its notification. One column list drives the SELECT, the bound parameters, the decoding, the
 * limits, the history and the labels. A save expects the handling as readHandling gave it: its
 * version chooses between insert and update, and a row changed in between is refused, not
 * overwritten. The row and its history entry are written in one transaction under the breach's
 * record lock, and a shared counter is raised after the commit. The deadline and its texts are
 * worked out from the handling and a given time alone.
 */
#include "rodo/data/breach_handling.h"

#include <atomic>
#include <span>
#include <variant>

#include "engine.h"
#include "history_log.h"
#include "host_sql.h"
#include "rodo/data/database.h"
#include "rodo/data/history.h"

namespace rodo::data {
namespace {

using H = BreachHandling;

// The stored columns and the members they hold, written once: the read, the
// insert and the update are made from this list.
using Member = std::variant<std::optional<Instant> H::*, bool H::*, std::optional<long long> H::*, std::string H::*>;
// The alternative held in `member` decides how a column is selected, bound, decoded and recorded,
// so a member of a new type needs a branch in each of those places. `limit` is looked at for texts
// only.
struct Column {
  std::string_view name;
  Member member;
  int limit = 0;  // texts: the input limit in characters, 0 for none
  std::string_view label = {};
};

// The order matters: entry i is cell i of a row read and parameter i + 1 of a statement. With
// these 14 entries WERSJA is cell 14, the breach's number parameter 15 and the expected version
// parameter 16. The names also serve as field names in the history, where handlingFieldLabel turns
// them into labels.
const Column kColumns[] = {
    {"WYKRYTO", &H::discovered, 0, "Wykrycie naruszenia"},
    {"ZGLOSZONO", &H::notified, 0, "Zgłoszono"},
    {"ZGLOSZONO_KIEDY", &H::notifiedAt, 0, "Data i godzina zgłoszenia"},
    {"NR_ZGLOSZENIA", &H::reference, kReferenceLimit, "Numer zgłoszenia"},
    {"BEZ_ZGLOSZENIA", &H::notNotifiedWhy, 0, "Dlaczego nie zgłoszono"},
    {"OPOZNIENIE", &H::delayWhy, 0, "Przyczyny opóźnienia"},
    {"LICZBA_OSOB", &H::persons, 0, "Przybliżona liczba osób"},
    {"LICZBA_REKORDOW", &H::records, 0, "Przybliżona liczba rekordów"},
    {"KATEGORIE", &H::categories, 0, "Kategorie danych"},
    {"POINFORMOWANO", &H::informed, 0, "Osoby zawiadomiono"},
    {"POINFORMOWANO_KIEDY", &H::informedAt, 0, "Data i godzina zawiadomienia"},
    {"BEZ_INFORMACJI", &H::notInformedWhy, 0, "Dlaczego nie zawiadomiono"},
    {"PROWADZACY", &H::handler, kHandlerLimit, "Prowadzący"},
    {"ZAMKNIETA", &H::closed, 0, "Obsługa zakończona"},
};

constexpr std::string_view kTable = "rodo_obsluga_naruszen";

std::atomic<long long> gVersion{0};

std::string selectList(const HostSql& sql) {
  std::string list;
  for (const Column& c : kColumns) {
    if (!list.empty()) list += ", ";
    if (std::holds_alternative<std::optional<Instant> H::*>(c.member))
      list += sql.instantColumn(c.name);
    else if (std::holds_alternative<bool H::*>(c.member))
      list += sql.flagColumn(c.name);
    else
      list += std::string(c.name);
  }
  // WERSJA follows the listed columns, which is where decode looks for it.
  return list + ", WERSJA";
}

// The expression of a column's value as parameter n.
std::string paramOf(const HostSql& sql, const Column& c, int n) {
  // These branches must match those of paramsOf: this one writes the placeholder for a type, the
  // other the value bound to it.
  if (std::holds_alternative<std::optional<Instant> H::*>(c.member)) return sql.instantParam(n);
  if (std::holds_alternative<bool H::*>(c.member)) return sql.flagParam(n);
  if (std::holds_alternative<std::optional<long long> H::*>(c.member)) return sql.numberParam(n);
  return sql.textParam(n);
}

std::vector<SqlParam> paramsOf(const H& h) {
  std::vector<SqlParam> params;
  for (const Column& c : kColumns)
    std::visit(
        [&](auto member) {
          const auto& v = h.*member;
          using T = std::decay_t<decltype(v)>;
          // A missing count is bound as a null, whereas a text not given is bound as the empty
          // string.
          if constexpr (std::is_same_v<T, std::optional<Instant>>)
            params.push_back(HostSql::param(v));
          else if constexpr (std::is_same_v<T, bool>)
            params.push_back(HostSql::param(v));
          else if constexpr (std::is_same_v<T, std::optional<long long>>)
            params.push_back(v ? SqlParam(*v) : SqlParam());
          else
            params.push_back(v);
        },
        c.member);
  return params;
}

void decode(const SqlRow& row, H& h) {
  for (std::size_t i = 0; i < std::size(kColumns); ++i)
    std::visit(
        [&](auto member) {
          auto& v = h.*member;
          using T = std::decay_t<decltype(v)>;
          // The row must come from selectList, since cells are found by position alone. A null
          // count stays missing instead of turning into 0; a null text becomes the empty string.
          const std::optional<std::string>& cell = row[i];
          if constexpr (std::is_same_v<T, std::optional<Instant>>)
            v = HostSql::instant(cell);
          else if constexpr (std::is_same_v<T, bool>)
            v = HostSql::number(cell) != 0;
          else if constexpr (std::is_same_v<T, std::optional<long long>>)
            v = cell ? std::optional(HostSql::number(cell)) : std::nullopt;
          else
            v = cell.value_or(std::string());
        },
        kColumns[i].member);
  h.version = HostSql::number(row[std::size(kColumns)]);
}

void checkLimits(const H& h) {
  for (const Column& c : kColumns) {
    // get_if answers a pointer to the stored member pointer, hence the two stars below: one
    // fetches the member pointer, the other applies it to `h`.
    if (const auto* text = std::get_if<std::string H::*>(&c.member); text && c.limit > 0) {
      if (characterCount(h.**text) > static_cast<std::size_t>(c.limit))
        throw Error("Pole „" + std::string(c.label) + "” może mieć najwyżej " + std::to_string(c.limit) + " znaków.");
    }
  }
  if ((h.persons && *h.persons < 0) || (h.records && *h.records < 0))
    throw Error("Liczba osób i liczba rekordów nie mogą być ujemne.");
}

bool breachExists(HostSql& sql, long long breach) {
  return !sql.run("SELECT 1 FROM RNP WHERE RECNO = ?1", {breach}).empty();
}

// Frees the breach's record lock when the save is over, also on an error.
struct HeldLock {
  Database& db;
  long long recno;
  // False when the session held the lock before the save: it then belongs to the caller and must
  // still be held afterwards.
  bool borrowed;
  ~HeldLock() {
    if (borrowed) db.unlock("RNP", recno);
  }
};

}  // namespace

std::optional<BreachRecord> readBreach(Database& db, long long recno) {
  const tables::Table& table = *tables::find("RNP");
  std::vector<Value> fields;
  if (recno <= 0 || !db.engine().readCurrent(table, recno, fields)) return std::nullopt;
  // findField answers a pointer into table.fields, and its distance from the start is the position
  // of the value in `fields`. That holds only for names RNP really has.
  auto at = [&](std::string_view name) -> const Value& {
    return fields[static_cast<std::size_t>(tables::findField(table, name) - table.fields.data())];
  };
  auto text = [&](std::string_view name) { return std::string(trimTrailingBlanks(at(name).toText())); };
  BreachRecord r;
  // A value of an unexpected type is not converted: it reads as the empty date here and as "no"
  // for the two flags below.
  r.date = at("DATA").isDate() ? at("DATA").asDate() : Date();
  r.kind = text("RODZAJ");
  r.mustNotify = at("OB_NAD").isLogical() && at("OB_NAD").asLogical();
  r.mustInform = at("OB_OS").isLogical() && at("OB_OS").asLogical();
  r.circumstances = text("OPIS");
  r.scope = text("ZAKRES");
  r.effects = text("SKUTKI");
  r.remedies = text("AKCJA");
  return r;
}

BreachHandling readHandling(Database& db, long long breach) {
  HostSql sql(db);
  BreachHandling h;
  // Set before the query, so that a breach without a stored handling still gets an object that
  // names it and can be filled in and saved.
  h.breach = breach;
  const auto rows = sql.run("SELECT " + selectList(sql) + " FROM " + std::string(kTable) + " WHERE RNP = ?1", {breach});
  if (!rows.empty()) decode(rows.front(), h);
  return h;
}

namespace {

// A column's value as the history keeps it: times as shown (local), counts
// as text, yes/no as a logical; the empty value when nothing is given.
Value historyValue(const Column& c, const H& h) {
  return std::visit(
      [&](auto member) -> Value {
        const auto& v = h.*member;
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          return Value(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return Value(v);
        } else if constexpr (std::is_same_v<T, std::optional<Instant>>) {
          return Value(v ? displayLocal(*v) : std::string());
        } else {
          // A count of 0 becomes "0" and a missing one "", so the history can tell them apart.
          return Value(v ? std::to_string(*v) : std::string());
        }
      },
      c.member);
}

// "No" counts as nothing given, so a first save does not list every flag left unset. A count of 0
// is the text "0" and is listed.
bool emptyHistoryValue(const Value& v) { return v.isLogical() ? !v.asLogical() : v.toText().empty(); }

// What a save of the handling changed, field by field; all that is given
// when there was no handling yet.
std::vector<history::FieldChange> handlingChanges(const std::optional<H>& before, const H& after) {
  std::vector<history::FieldChange> out;
  for (const Column& c : kColumns) {
    const Value now = historyValue(c, after);
    if (!before) {
      if (!emptyHistoryValue(now)) out.push_back({std::string(c.name), {}, now});
      continue;
    }
    // Compared in the form the history keeps: a number of persons going from missing to 12 is
    // recorded as "" and "12", and a column whose two forms are equal is left out.
    const Value was = historyValue(c, *before);
    if (was != now) out.push_back({std::string(c.name), was, now});
  }
  return out;
}

}  // namespace

std::string_view handlingFieldLabel(std::string_view column) {
  for (const Column& c : kColumns)
    if (c.name == column) return c.label;
  // An unknown name is answered as it came, so the view then points at the caller's own characters
  // and lives no longer than they do.
  return column;
}

HandlingSave saveHandling(Database& db, BreachHandling& h) {
  // Comes before the lock and the transaction, so a refused value throws with nothing to release
  // or undo.
  checkLimits(h);
  // The breach's lock keeps its deletion out until the save is committed.
  const bool borrowed = !db.holdsLock("RNP", h.breach);
  // A lock this session does not hold yet is waited for up to two seconds; after that the caller
  // is told the breach is busy and nothing has been written.
  if (borrowed && !db.lockWait("RNP", h.breach, std::chrono::milliseconds(2000))) return HandlingSave::BreachBusy;
  // Declared before the transaction and therefore destroyed after it: the lock is given back only
  // once the transaction is over, on the early return and on an exception too. Swapping the two
  // would let a deletion in too soon.
  HeldLock held{db, h.breach, borrowed};
  HostSql sql(db);
  Database::Transaction t(db);
  // The handling as stored, for the history of what this save changes.
  const std::optional<H> before = h.version == 0 ? std::nullopt : std::optional<H>(readHandling(db, h.breach));
  std::vector<SqlParam> params = paramsOf(h);
  const int key = static_cast<int>(params.size()) + 1;
  params.push_back(h.breach);
  long long changed = 0;
  if (h.version == 0) {
    std::string names, values;
    for (std::size_t i = 0; i < std::size(kColumns); ++i) {
      names += std::string(kColumns[i].name) + ", ";
      values += paramOf(sql, kColumns[i], static_cast<int>(i + 1)) + ", ";
    }
    // Used twice in the statement, as the RNP value and in the EXISTS test. The parameter is
    // numbered, so one bound value serves both.
    const std::string k = sql.numberParam(key);
    // Inserts nothing when the breach is gone or when someone else has stored a handling first.
    // Neither raises an error; both show as `changed` being 0.
    sql.run("INSERT INTO " + std::string(kTable) + " (" + names + "RNP, WERSJA) SELECT " + values + k +
                ", 1 WHERE EXISTS (SELECT 1 FROM RNP WHERE RECNO = " + k + ") ON CONFLICT (RNP) DO NOTHING",
            params, &changed);
  } else {
    std::string set;
    for (std::size_t i = 0; i < std::size(kColumns); ++i)
      set += std::string(kColumns[i].name) + " = " + paramOf(sql, kColumns[i], static_cast<int>(i + 1)) + ", ";
    params.push_back(h.version);
    // The version in the WHERE is what detects another user's save: with version 3 read and 4
    // stored by now, no row matches and `changed` stays 0.
    sql.run("UPDATE " + std::string(kTable) + " SET " + set + "WERSJA = WERSJA + 1 WHERE RNP = ?" +
                std::to_string(key) + " AND WERSJA = ?" + std::to_string(key + 1),
            params, &changed);
  }
  // Zero rows has two possible causes, and looking for the breach itself tells them apart. The
  // return comes before the history entry, so a refused save records none.
  if (changed != 1) return breachExists(sql, h.breach) ? HandlingSave::ChangedMeanwhile : HandlingSave::BreachGone;
  // Inside the transaction, so that the change and its entry are committed together.
  if (HistoryLog* log = db.historyLog())
    log->recorded(*tables::find("RNP"), h.breach, history::Kind::Handling, handlingChanges(before, h));
  t.commit();
  // Follows the stored number, which is 1 after an insert and one higher after an update, so the
  // same object can be saved again without being read anew.
  ++h.version;
  noteHostTablesChanged();
  return HandlingSave::Saved;
}

std::string handlingSaveMessage(HandlingSave result) {
  switch (result) {
    case HandlingSave::Saved:
      return {};
    case HandlingSave::ChangedMeanwhile:
      return "Obsługę tego naruszenia zmienił w międzyczasie inny użytkownik. Zamknij okno i otwórz je ponownie, "
             "aby zobaczyć jego zmiany; Twoje zmiany nie zostały zapisane.";
    case HandlingSave::BreachGone:
      return "Naruszenie zostało w międzyczasie usunięte; obsługi nie zapisano.";
    case HandlingSave::BreachBusy:
      return "Naruszenie jest właśnie zapisywane lub usuwane przez innego użytkownika. Spróbuj ponownie za chwilę.";
  }
  return {};
}

std::optional<Instant> notificationDeadline(const BreachHandling& h) {
  if (!h.discovered) return std::nullopt;
  return *h.discovered + kNotificationTime;
}

// Notifying exactly at the deadline is in time. Without a time of discovery there is no deadline
// and the answer is false, whereas attentionLate counts a notification without a deadline as late.
bool notifiedLate(const BreachHandling& h, Instant at) {
  const auto deadline = notificationDeadline(h);
  return deadline && at > *deadline;
}

std::string timeLeftText(std::chrono::seconds left) {
  using namespace std::chrono;
  if (left == seconds{0}) return "termin upływa teraz";
  const seconds size = left < seconds{0} ? -left : left;
  std::string amount;
  // Hours are rounded down and minutes up: 90 minutes left reads "1 godz.", 30 seconds left "1
  // min" and not "0 min", and 90 seconds past the deadline "po terminie o 2 min".
  if (size >= hours{1})
    amount = std::to_string(floor<hours>(size).count()) + " godz.";
  else
    amount = std::to_string(ceil<minutes>(size).count()) + " min";
  return left > seconds{0} ? "zostało " + amount : "po terminie o " + amount;
}

std::string clockText(const BreachHandling& h, bool mustNotify, Instant now) {
  if (!mustNotify) return {};
  // The order of the tests is the precedence: a notification made outweighs a reason for not
  // making one, and either is shown even when the handling is closed. A closed handling with
  // neither shows nothing, as its clock no longer runs.
  if (h.notified) {
    // Lateness can be told only when the time of notifying was given; without it the plain
    // "zgłoszono" is shown.
    if (h.notifiedAt && notifiedLate(h, *h.notifiedAt)) return "zgłoszono po terminie";
    return "zgłoszono";
  }
  if (!h.notNotifiedWhy.empty()) return "nie zgłoszono (z uzasadnieniem)";
  if (h.closed) return {};
  const auto deadline = notificationDeadline(h);
  if (!deadline) return "brak czasu wykrycia";
  // Its own words at the deadline itself and after it.
  if (*deadline > now && deadlineNear(*deadline, now)) return "pilne: " + timeLeftText(*deadline - now);
  return timeLeftText(*deadline - now);
}

long long hostTablesVersion() { return gVersion.load(); }
// Called after the commit, so whoever sees the new number and reads again finds the saved row. The
// counter lives in this process and does not move for saves made by other processes.
void noteHostTablesChanged() { ++gVersion; }

}  // namespace rodo::data
