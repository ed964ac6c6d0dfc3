// While the database waits for another program (SQLite's write lock held
// elsewhere): the windows keep painting while the user's input waits, and
// after a moment a busy cursor and a short note on the active window say
// why nothing happens.
#pragma once

#include "rodo/data/database.h"

namespace rodo::ui::detail {

// The note shown once a wait has lasted a moment.
extern const char* const kWaitNote;

// What the database calls while it waits.
rodo::data::Database::WaitHook waitHook();

// True while the events of a wait run: nothing may use the database then,
// whose statement is still waiting.
bool databaseWaiting();

}  // namespace rodo::ui::detail
