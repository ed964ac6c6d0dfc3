// What the probes' workers write and their tests read back: the names of the
// counters and kinds, and the lines a worker reports on, written once here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rodo::probes {

// Counters are records of RCP: NAZWA names the counter, CEL holds its value.
inline constexpr std::string_view kCounterTable = "RCP";
inline constexpr std::string_view kCounterName = "NAZWA";
inline constexpr std::string_view kCounterValue = "CEL";
// A counter shared by every worker, and the one worker `id` alone increments.
std::string sharedCounter(int n);
std::string ownCounter(int id);
bool isSharedCounter(std::string_view name);

// A consent kind (ZGODA) after `renames` renames: "R<record>-<renames>".
std::string kindName(long long record, long long renames);
// The renames a kind's name tells; nothing for a name of another form.
std::optional<long long> renamesOf(std::string_view name, long long record);

// A consent's surname and first name carry the same tag, so that a record
// written in part shows.
std::string surname(const std::string& tag);
std::string firstName(const std::string& tag);

// The lines of a worker's report, one a commit or refusal, each written
// before the worker goes on:
//   gotowy                     ready: the database is open
//   licznik RECORD VALUE       a counter's increment committed, its new value
//   zgoda RECORD TAG           a consent committed
//   nazwa RECORD RENAMES       a kind's rename committed
//   odmowa WHAT: MESSAGE       a save refused, with what the user is told
//   koniec MS                  the worker ended; its longest wait for a lock
inline constexpr std::string_view kReady = "gotowy";
inline constexpr std::string_view kCounted = "licznik";
inline constexpr std::string_view kConsent = "zgoda";
inline constexpr std::string_view kRenamed = "nazwa";
inline constexpr std::string_view kRefused = "odmowa";
inline constexpr std::string_view kEnd = "koniec";

}  // namespace rodo::probes
