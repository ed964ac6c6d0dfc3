// The host's client register: the table KLIENCI (one text field NAZWA) and
// the control POLEKLIENTA, an editable list of the registered names whose
// value is the name as text.
#pragma once

#include <string>
#include <vector>

#include "rodo/runtime/object.h"

namespace rodo::data {
class Database;
}

namespace rodo::client {

// The client table and its one field, as the data layer creates them.
inline constexpr const char* kTable = "KLIENCI";
inline constexpr const char* kNameField = "NAZWA";

// Announces the class function POLEKLIENTA; its controls read the names of
// `db`, which must outlive uninstall(). Needs the host's Qt classes (ui).
void install(rodo::data::Database& db);
void uninstall();

// The class PoleKlienta (class function POLEKLIENTA), on the host's field
// control class: new(area, {x, y}, {w, h}) and create() answer the control;
// UstawDana(text) shows a name, PobierzDana() answers the text shown (a name
// typed that is not in the register is kept as typed); enable(), disable().
// Before install() its list is empty.
ClassPtr clientFieldClass();

// The registered names, without trailing blanks, in Polish alphabetical
// order, each once. Leaves the current work area as it was.
std::vector<std::string> clientNames(rodo::data::Database& db);

// Adds a client. Answers false, adding nothing, for a blank name or one
// already registered (trailing blanks do not count). A name longer than
// 100 characters is an Error. Leaves the current work area as it was.
bool addClient(rodo::data::Database& db, const std::string& name);

// Removes the client of that name (trailing blanks do not count); answers
// false when there is none, or when another user holds its record.
bool removeClient(rodo::data::Database& db, const std::string& name);

}  // namespace rodo::client
