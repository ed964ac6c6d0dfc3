// "Usuń trwale", written once for the register's command and the register
// history's button: its question, the erasure, the refusal told.
#pragma once

#include <string>

namespace rodo::data {
class Database;
}

namespace rodo::history {

// Asks whether record `recno` of the table (still stored or deleted
// already) is to be erased for good and, on yes, erases it; answers whether
// it did. A refusal is told to the user.
bool askAndErase(rodo::data::Database& db, const std::string& table, long long recno, bool stillStored);

}  // namespace rodo::history
