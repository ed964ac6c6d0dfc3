// The history of the registers: every change of a record (new, saved,
// cloned, deleted, renamed by a dictionary, imported, restored, erased) is
// recorded by the data layer in the transaction of the change itself, as one
// entry of a chain of SHA-256 hashes that shows whether any entry was
// altered, inserted or removed afterwards.
//
// Two host tables hold it, made by one numbered schema step on each engine:
//   rodo_historia        NR, KIEDY, KTO, TABELA, REKORD, RODZAJ, ZRODLO,
//                        SKROT_TRESCI, SKROT: one row per entry, only ever
//                        added to (the PostgreSQL role of the program is
//                        granted INSERT and SELECT only);
//   rodo_historia_tresc  NR, ZMIANY, BRZMIENIE: the entry's values, which a
//                        permanent erasure removes (its hash stays in
//                        SKROT_TRESCI, so the chain still verifies).
//
// What is hashed, byte for byte as stored (no value is printed for it):
//   enc(s)        = decimal byte count of s, ':', the bytes of s
//   SKROT_TRESCI  = SHA-256( enc(ZMIANY) enc(BRZMIENIE) )
//   SKROT         = SHA-256( SKROT of entry NR-1 (32 bytes; 32 zero bytes for
//                   entry 1) enc(NR) enc(KIEDY) enc(KTO) enc(TABELA)
//                   enc(REKORD) enc(RODZAJ) enc(ZRODLO) SKROT_TRESCI (32 bytes) )
// with numbers in decimal and both hashes stored as 64 lowercase hex digits.
// ZMIANY is, for each field, enc(name) enc(old) enc(new), a value being
// "T" + text, "D" + YYYYMMDD (or "D" alone for the empty date), "L1"/"L0",
// or "" when the record had no such value (the old values of a new record,
// the new ones of a deleted one).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rodo/runtime/clock.h"
#include "rodo/runtime/value.h"

namespace rodo::data {

class Database;

namespace history {

// What happened to the record.
enum class Kind {
  New,      // "nowy": a new record, its values
  Save,     // "zmiana": the fields a save changed, old and new
  Clone,    // "klon": a new record made from another (ZRODLO names it)
  Delete,   // "usuniecie": the record's last values
  Rename,   // "slownik": a consent rewritten by a dictionary's rename
  Import,   // "import": a record appended by an import
  Restore,  // "przywrocenie": a deleted record brought back (ZRODLO: the deleted one)
  Erase,    // "wymazanie": a record erased for good; names the entries erased
  Handling,  // "obsluga": a breach's handling saved (its fields, old and new)
};

// The stored code of a kind, and a short Polish description for people
// ("Nowy rekord", "Zmiana", ...).
std::string_view code(Kind kind);
std::string_view describe(Kind kind);

// One field in an entry: its name in the table (the windows show the form's
// label for it), and its value before and after; nothing where the record
// had none (before a new record, after a deletion).
struct FieldChange {
  std::string field;
  std::optional<Value> before;
  std::optional<Value> after;
};

struct Entry {
  long long number = 0;  // its place in the chain: 1, 2, ...
  Instant when{};        // UTC
  std::string who;       // "login@host" (SQLite), "role@address" (PostgreSQL)
  std::string table;
  long long recno = 0;
  Kind kind = Kind::Save;
  // The other record it came from: the one cloned, the deleted one restored.
  long long source = 0;
  std::vector<FieldChange> changes;
  // A consent's entry: the wording of its kind (the kind's TRESC) when the
  // consent was recorded or changed; empty otherwise.
  std::string wording;
  // The values were erased for good: changes and wording are empty, and
  // erasedNote says when and by whom ("Dane usunięte trwale ... przez ...").
  bool erased = false;
  std::string erasedNote;
};

// Marks a record appended in the session's open transaction as a clone of
// `source` (the edit form knows; the data layer sees a new record).
void markClone(Database& db, std::string_view table, long long recno, long long source);

// The entries of one record, newest first, with those of the deleted record
// it was restored from (and so on back).
std::vector<Entry> ofRecord(Database& db, std::string_view table, long long recno);

// The entries of a register's table, newest first, also of deleted records:
// those made on the days from..to (local days; nothing: no bound) by a user
// (`who` as Entry::who; empty: everyone).
struct Filter {
  std::optional<Date> from;
  std::optional<Date> to;
  std::string who;
  // A page of them: at most `limit` entries (0: all), older than entry
  // `before` (0: from the newest), for a window that reads as it scrolls.
  std::size_t limit = 0;
  long long before = 0;
};
std::vector<Entry> ofTable(Database& db, std::string_view table, const Filter& filter = {});

// The users seen in a table's history (Entry::who), sorted.
std::vector<std::string> users(Database& db, std::string_view table);

// A deleted record of the table: its number, and whether it can be brought
// back (not erased, not restored already).
struct Deleted {
  long long recno = 0;
  Instant when{};
  std::string who;
  bool restorable = false;
};
std::vector<Deleted> deleted(Database& db, std::string_view table);

// Brings a deleted record back with its last values, as a new record (whose
// number it answers in `recno`), recorded as a restore naming the deleted
// one, in one transaction. Refused with a Polish message (answered; empty
// when done) when the record was not deleted, was erased, was restored
// already, or when `keyField` (the field the register's form keeps unique,
// empty for none) holds a value another record has now.
std::string restore(Database& db, std::string_view table, long long recno, std::string_view keyField,
                    long long* restored = nullptr);

// Erases a record for good: removes it (when it still exists; a record
// locked by another user is refused) and the values of every entry of it
// (and of the records it was restored from), recorded as one entry naming
// them, in one transaction. Answers a Polish message when refused, empty
// when done.
std::string erase(Database& db, std::string_view table, long long recno);

// The outcome of walking the chain.
struct Verification {
  bool whole = true;
  long long entries = 0;  // entries walked
  long long at = 0;       // the first entry found wrong (its NR), 0 when whole
  std::string message;    // Polish, for people: whole, or what is wrong where
};
Verification verify(Database& db);

}  // namespace history
}  // namespace rodo::data
