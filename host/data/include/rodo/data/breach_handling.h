// The handling of a breach: what the law asks to be recorded on top of the
// breach register's record (RNP), in the host's table rodo_obsluga_naruszen
// keyed by the breach's record number: when it was discovered, whether and
// when the supervisory authority was notified (or why not, and why late),
// how many persons and records it concerns, whether and when the persons
// were informed (or why not), who handles it and whether it is closed. A
// handling goes with its breach when the breach is deleted.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "rodo/runtime/value.h"

#include "rodo/runtime/clock.h"

namespace rodo::data {

class Database;

// Input limits, in characters, of the two short texts.
inline constexpr int kReferenceLimit = 50;  // the notification's reference number
inline constexpr int kHandlerLimit = 100;   // who handles it

// The time the law gives to notify the supervisory authority: 72 hours
// after the controller became aware of the breach.
inline constexpr std::chrono::hours kNotificationTime{72};

struct BreachHandling {
  long long breach = 0;  // the record number in RNP
  std::optional<Instant> discovered;
  bool notified = false;
  std::optional<Instant> notifiedAt;
  std::string reference;       // the notification's reference number
  std::string notNotifiedWhy;  // why the authority was not notified
  std::string delayWhy;        // the reasons for a notification after 72 hours
  std::optional<long long> persons, records;
  std::string categories;  // of the data concerned
  bool informed = false;
  std::optional<Instant> informedAt;
  std::string notInformedWhy;
  std::string handler;
  bool closed = false;
  // The stored row's count of saves; 0 while none is stored.
  long long version = 0;

  friend bool operator==(const BreachHandling&, const BreachHandling&) = default;
};

// The breach's own record in RNP, as the breach form shows it.
struct BreachRecord {
  Date date;
  std::string kind;
  bool mustNotify = false;                              // OB_NAD
  bool mustInform = false;                              // OB_OS
  std::string circumstances, scope, effects, remedies;  // OPIS, ZAKRES, SKUTKI, AKCJA
};
// As committed now; nothing when there is no such breach.
std::optional<BreachRecord> readBreach(Database& db, long long recno);

// The handling of a breach as stored now; a blank one (version 0) when none
// is stored yet.
BreachHandling readHandling(Database& db, long long breach);

enum class HandlingSave {
  Saved,             // stored; `version` is the stored row's now
  ChangedMeanwhile,  // another user saved it since it was read: nothing stored
  BreachGone,        // the breach was deleted: nothing stored
  BreachBusy,        // another user is saving or deleting the breach just now
};

// Stores the handling in one transaction, under the lock of its breach's
// record (which a deletion of the breach takes too), when what is stored is
// still the version it was read at. What it changed is recorded in the
// history as an entry of the breach (history::Kind::Handling), its fields
// under their stored column names.
HandlingSave saveHandling(Database& db, BreachHandling& handling);

// The label of a stored column of the handling ("Wykrycie naruszenia" for
// WYKRYTO), as the history shows it; the name itself when unknown.
std::string_view handlingFieldLabel(std::string_view column);

// The Polish message for a save that stored nothing.
std::string handlingSaveMessage(HandlingSave result);

// Whether the authority's part is decided (notified, or a reason recorded
// why not) and the persons' part (informed, or a reason why not).
inline bool notificationDecided(const BreachHandling& h) { return h.notified || !h.notNotifiedWhy.empty(); }
inline bool informingDecided(const BreachHandling& h) { return h.informed || !h.notInformedWhy.empty(); }

// When the notification is due: 72 hours after the discovery.
std::optional<Instant> notificationDeadline(const BreachHandling& h);
// A deadline this close is near: marked as a late one is, in "Do zrobienia"
// and on the clock of the breach.
inline constexpr std::chrono::hours kDeadlineNear{12};
// Whether `deadline` is near at `now`: not passed, and at most kDeadlineNear
// away.
inline bool deadlineNear(Instant deadline, Instant now) { return deadline >= now && deadline - now <= kDeadlineNear; }

// Whether a notification made at `at` came after the deadline.
bool notifiedLate(const BreachHandling& h, Instant at);

// What the clock of a breach shows at `now`: for an open breach subject to
// notification (`mustNotify`, the record's OB_NAD) and not yet decided, the
// time left until the deadline ("zostało 14 godz.", "pilne: zostało 40 min"
// when the deadline is near) or how late it is ("po terminie o 5 godz.");
// once notified, that it was (and whether late); otherwise empty.
std::string clockText(const BreachHandling& h, bool mustNotify, Instant now);
// The same for a time left (negative: late) until the deadline.
std::string timeLeftText(std::chrono::seconds left);

// A number that changes with every handling or controller's data this
// process stores (and every record it deletes, noted by the host), so that
// what shows them can notice.
long long hostTablesVersion();
void noteHostTablesChanged();

}  // namespace rodo::data
