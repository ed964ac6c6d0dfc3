// Database::ReadSnapshot: the engine keeps one read transaction for as long
// as the outermost snapshot lives.
#include "engine.h"
#include "rodo/data/database.h"

namespace rodo::data {

Database::ReadSnapshot::ReadSnapshot(Database& db) : db_(db) { db_.engine_->beginRead(); }

Database::ReadSnapshot::~ReadSnapshot() { db_.engine_->endRead(); }

}  // namespace rodo::data
