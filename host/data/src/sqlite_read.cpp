// Read snapshots on SQLite: one read transaction (BEGIN DEFERRED and a first
// read) for all the reads of a paint or a printout, instead of one per
// statement. WAL readers never block writers, so another process writes as
// before; a write of this connection ends the snapshot first, since SQLite
// refuses to turn a read of an older state into a write (SQLITE_BUSY_SNAPSHOT)
// and a write inside it would stay uncommitted until the snapshot ends.
#include "sqlite_engine.h"

namespace rodo::data {

Statement& SqliteEngine::statement(const std::string& sql) {
  Statement& s = prepared(sql);
  if (readDepth_ > 0) {
    if (!sqlite3_stmt_readonly(s.get()))
      closeRead();
    else if (!readOpen_ && sqlite3_get_autocommit(db_))
      openRead();
  }
  return s;
}

void SqliteEngine::openRead() {
  // Taken before the read starts: a commit after this look changes the
  // header and is looked for again once the snapshot is over.
  const std::optional<WalIndexHeader> header = walIndexHeader(db_);
  Query(prepared("BEGIN DEFERRED")).run();
  readOpen_ = true;
  try {
    // The first read starts the transaction; what it answers tells whether
    // another session committed since the last look.
    Query q(prepared("PRAGMA data_version"));
    seenVersion_ = q.step() ? q.integer(0) : 0;
  } catch (...) {
    closeRead();
    throw;
  }
  seenHeader_ = header;
}

void SqliteEngine::closeRead() noexcept {
  if (!readOpen_) return;
  readOpen_ = false;
  // Only read inside it: the end needs no lock and cannot wait.
  if (sqlite3_get_autocommit(db_)) return;
  try {
    Query(prepared("COMMIT")).run();
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

// The snapshot's moment is its start: rows kept from before it are trusted
// only when nobody committed since, and what is read later, also for the
// first time, is of the same moment.
void SqliteEngine::beginRead() {
  if (readDepth_++ > 0 || wait_.waiting() || !sqlite3_get_autocommit(db_)) return;
  try {
    openRead();
  } catch (...) {
    --readDepth_;
    throw;
  }
}

void SqliteEngine::endRead() noexcept {
  if (readDepth_ > 0 && --readDepth_ == 0) closeRead();
}

}  // namespace rodo::data
