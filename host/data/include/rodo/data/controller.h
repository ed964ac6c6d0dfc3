// Who the controller is: the name, address, NIP and REGON of the data
// controller and its data protection officer or contact person, kept once
// per database in the host's table rodo_administrator. Every printout
// carries them under its title.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "rodo/tables/tables.h"

namespace rodo::data {

class Database;

struct Controller {
  std::string name;
  std::string address;
  std::string nip;
  std::string regon;
  std::string contact;    // the data protection officer or the contact person
  long long version = 0;  // 0 while nothing is stored

  bool isEmpty() const { return name.empty() && address.empty() && nip.empty() && regon.empty() && contact.empty(); }
  friend bool operator==(const Controller&, const Controller&) = default;
};

Controller readController(Database& db);

// Stores the data when what is stored is still the version they were read
// at: false (nothing stored) when another user saved them meanwhile. What a
// save changed is recorded in the history, as record 1 of
// controllerTable().
bool saveController(Database& db, Controller& controller);

// The stored fields of the controller's data as the history names them
// (table rodo_administrator, one record), and their labels as the window
// "Administrator danych" shows them, field name first.
const tables::Table& controllerTable();
std::vector<std::pair<std::string, std::string>> controllerLabels();

// What is wrong with a NIP or REGON as typed (blanks and hyphens allowed
// between the digits): the Polish message, or empty when it is right or
// empty. A NIP has 10 digits, a REGON 9 or 14, both with their check digit.
std::string nipProblem(const std::string& nip);
std::string regonProblem(const std::string& regon);

// The lines a printout shows under its title: the controller and the
// contact; one line saying that they are not filled in when they are not.
std::vector<std::string> controllerHeading(const Controller& controller);

}  // namespace rodo::data
