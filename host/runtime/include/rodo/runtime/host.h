// Typed helpers over the host functions that the registers module calls by
// name. The module sees the host only through these and rodo/runtime/*.h.
#pragma once

#include <string_view>

#include "rodo/runtime/functions.h"
#include "rodo/runtime/object.h"
#include "rodo/runtime/value.h"

namespace rodo::host {

// The host's class function of a host class ("Plan", "OknoEdycji", ...).
inline Value hostClass(std::string_view name) { return Value(call(name).asClass()); }

// Work areas: numbered open tables, one of them current.
inline int currentArea() { return static_cast<int>(call("WORKAREA").asInt()); }
inline void selectArea(int area) { call("SELECTAREA", area); }
inline bool atEnd() { return call("ATEND").asLogical(); }
inline long long recordNumber() { return call("RECORDNUMBER").asInt(); }
inline void goTo(long long record) { call("GOTORECORD", record); }
inline Value field(std::string_view name) { return call("FIELDGET", name); }
inline void setField(std::string_view name, Value value) { call("FIELDPUT", name, std::move(value)); }

// Record locks of the current record of the current work area.
inline bool recLock() { return call("RECLOCK").asLogical(); }
inline Value forceRecLock() { return call("FORCERECLOCK"); }
inline void recUnlock() { call("RECUNLOCK"); }

// Queries: "{1}" in the template is the value as a literal.
inline std::string xqlParse(std::string_view condition, Value value) {
  return call("XQLPARSE", condition, std::move(value)).asText();
}
inline bool xql(std::string_view query, Value value) { return call("XQL", query, std::move(value)).asLogical(); }
inline void xqlClose() { call("XQLCLOSE"); }
// How many records the query of xql() would find; no work area is touched.
inline long long xqlCount(std::string_view query, Value value) {
  return call("XQLCOUNT", query, std::move(value)).asInt();
}

inline Value fieldAccessor(std::string_view field, std::string_view type) { return call("BLOKPOLA", field, type); }
inline bool question(std::string_view text) { return call("Pytanie", text).asLogical(); }
inline Value deleteRecord() { return call("UsunRekord"); }

}  // namespace rodo::host
