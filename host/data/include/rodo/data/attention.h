// What needs attention today ("Do zrobienia"), most urgent first: open
// breaches subject to notification with their deadline; breaches whose
// persons must be informed (OB_OS) and were not; authorizations that ended
// in the last 30 days or end within the next 30 (UP_DO); records of the
// processing register whose end (PRZE_DO) has passed; requests of persons
// not yet answered, by their due date (TERMIN), those past it before
// everything else. Each query runs on an
// index; a kind with more than `limit` records answers the first ones and
// how many there are in all.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rodo/runtime/clock.h"
#include "rodo/runtime/value.h"

namespace rodo::data {

class Database;

// Authorizations this many days either side of today are listed.
inline constexpr int kAuthorizationWindowDays = 30;
// A breach subject to notification or informing but without any handling
// recorded is listed while its date (DATA) is at most this many days ago,
// so that breaches recorded before there was handling do not stay listed.
inline constexpr int kUnhandledBreachDays = 30;

struct AttentionItem {
  enum class Kind {
    Notification,   // an open breach to notify the authority of
    Informing,      // a breach whose persons must be informed
    Authorization,  // an authorization ending or ended
    Processing,     // a processing activity whose end has passed
    Request,        // a person's request not answered yet
  };
  Kind kind;
  std::string table;  // RNP, RUP, RCP or RZO
  long long recno = 0;
  std::string name;                 // the breach's kind, the person's name, the activity's name
  Date date;                        // UP_DO, PRZE_DO, the breach's DATA, the request's TERMIN
  std::optional<Instant> deadline;  // a notification's: 72 hours after discovery
  bool handled = false;             // a breach: whether any handling is stored
};

struct Attention {
  std::vector<AttentionItem> items;  // most urgent first
  // Of each kind, how many there are beyond the items listed.
  long long moreAuthorizations = 0, moreProcessing = 0, moreBreaches = 0, moreRequests = 0;
};

Attention attentionAt(Database& db, Instant now, long long limit = 100);

// True for an item past its time at `now`: a notification whose deadline
// passed (or is unknown), a request past its due date.
bool attentionLate(const AttentionItem& item, Instant now);

// True for a notification whose deadline is near at `now` (deadlineNear):
// marked as the late ones are.
bool attentionNear(const AttentionItem& item, Instant now);

// The line the start screen shows for an item at `now`.
std::string attentionText(const AttentionItem& item, Instant now);

}  // namespace rodo::data
