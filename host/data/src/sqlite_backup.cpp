#include "sqlite_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "rodo/data/database.h"
#include "rodo/data/output_file.h"
#include "rodo/data/private_file.h"
#include "rodo/runtime/text.h"
#include "rodo/runtime/value.h"
#include "sqlite_engine.h"
#include "sqlite_schema.h"
#include "sqlite_vfs.h"

namespace rodo::data {
namespace fs = std::filesystem;

namespace {

struct ConnectionCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

// Pages per step: small enough for a progress bar to move and for other
// sessions to write between the steps of a backup.
constexpr int kPagesPerStep = 256;
// How long a step waits for another session's write lock in all.
constexpr std::chrono::seconds kBusyBound{30};

std::string answer(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    if (const unsigned char* text = sqlite3_column_text(st, 0)) out = reinterpret_cast<const char*>(text);
  sqlite3_finalize(st);
  return out;
}

// One step of the backup, waiting while another session holds a lock it
// needs (SQLite's busy handler does not wait inside a backup step).
int step(sqlite3_backup* backup, int pages, std::chrono::steady_clock::time_point started) {
  for (;;) {
    const int rc = sqlite3_backup_step(backup, pages);
    const int primary = rc & 0xFF;
    if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) ||
        std::chrono::steady_clock::now() - started >= kBusyBound)
      return rc;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// What a stop asked for on the last step means: the copy into a hidden file
// is still thrown away; a restore is already committed.
enum class AtTheEnd { StillStops, IsDone };

// Copies every page of `source` into `dest` in steps, `failure` beginning
// the messages. `whenLocked` runs once the destination's write lock is held
// and before a page is written: what it reads of the destination elsewhere
// can no longer change until the copy is done.
void copyPages(sqlite3* dest, sqlite3* source, const BackupProgress& progress, const std::string& failure,
               AtTheEnd atTheEnd, const std::function<void()>& whenLocked = {}) {
  sqlite3_backup* backup = sqlite3_backup_init(dest, "main", source, "main");
  if (!backup) throw Error(failure + ": " + sqlite3_errmsg(dest) + ".");
  const auto started = std::chrono::steady_clock::now();
  int rc = SQLITE_OK;
  bool stopped = false;
  try {
    if (whenLocked) {
      rc = step(backup, 0, started);
      if (rc == SQLITE_OK) whenLocked();
    }
    while (rc == SQLITE_OK) {
      rc = step(backup, kPagesPerStep, started);
      if (rc != SQLITE_OK && rc != SQLITE_DONE) break;
      const long long total = sqlite3_backup_pagecount(backup);
      if (progress && !progress(total - sqlite3_backup_remaining(backup), total) &&
          (rc == SQLITE_OK || atTheEnd == AtTheEnd::StillStops)) {
        stopped = true;
        break;
      }
    }
  } catch (...) {
    sqlite3_backup_finish(backup);  // nothing written stays
    throw;
  }
  const int finished = sqlite3_backup_finish(backup);
  if (stopped) throw Error(failure + ": przerwano na życzenie użytkownika.");
  if (rc != SQLITE_DONE || finished != SQLITE_OK) {
    const int primary = rc & 0xFF;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
      throw Error(failure + ": baza jest zajęta przez inny program lub stanowisko. Spróbuj ponownie za chwilę.");
    throw Error(failure + ": " + sqlite3_errmsg(dest) + ".");
  }
}

// Checks a copy: whole (integrity check) and this program's registers of a
// version it can use. Answers the version.
int verified(sqlite3* db, const fs::path& file) {
  const std::string integrity = answer(db, "PRAGMA integrity_check");
  if (integrity != "ok") throw Error("Kopia " + quote(file.string()) + " jest uszkodzona (sprawdzenie spójności).");
  const int version = acceptedVersion(db, file);
  if (version == 0) throw Error("Plik " + quote(file.string()) + " nie zawiera rejestrów.");
  return version;
}

// Removes the journal SQLite may leave beside the hidden file.
class JournalOf {
 public:
  explicit JournalOf(const fs::path& file) : name_(file.string() + "-journal") {}
  ~JournalOf() { ::unlink(name_.c_str()); }
  JournalOf(const JournalOf&) = delete;
  JournalOf& operator=(const JournalOf&) = delete;

 private:
  std::string name_;
};

const char* kindName(CopyKind kind) {
  switch (kind) {
    case CopyKind::Daily:
      return "dzienna";
    case CopyKind::BeforeUpgrade:
      return "przed-aktualizacja";
    case CopyKind::BeforeRestore:
      return "przed-przywroceniem";
  }
  return "kopia";
}

// Today's local date as the names of the copies begin: 2024-05-31.
std::string isoDay(const std::tm& t) {
  char out[16];
  std::strftime(out, sizeof out, "%Y-%m-%d", &t);
  return out;
}

std::tm now() {
  const std::time_t seconds = std::time(nullptr);
  std::tm t{};
  ::localtime_r(&seconds, &t);
  return t;
}

std::vector<fs::path> copiesOf(const fs::path& folder, CopyKind kind) {
  const std::string suffix = std::string("-") + kindName(kind) + ".sqlite";
  std::vector<fs::path> found;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        name[0] != '.')
      found.push_back(e.path());
  }
  std::sort(found.begin(), found.end());  // the names begin with the date and time
  return found;
}

SqliteEngine& sqliteOf(Database& db) {
  if (const std::string why = backupUnavailable(db); !why.empty()) throw Error(why);
  return static_cast<SqliteEngine&>(db.engine());
}

}  // namespace

void writeCopy(sqlite3* source, const fs::path& target, const BackupProgress& progress) {
  // A hidden name beside the target, mode 0600 from the start: SQLite opens
  // it by name.
  OutputFile out(target, "kopii zapasowej do pliku ", OutputFile::Temporary::Named);
  const JournalOf journal(out.temporary());

  const std::string failure = "Nie można zapisać kopii zapasowej do pliku " + quote(target.string());
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(out.temporary().c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  Connection dest(raw);
  if (rc != SQLITE_OK) throw Error(failure + ".");
  copyPages(dest.get(), source, progress, failure, AtTheEnd::StillStops);
  // One file on its own: a copy needs no journal beside it.
  if (sqlite3_exec(dest.get(), "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
    throw Error(failure + ": " + sqlite3_errmsg(dest.get()) + ".");
  verified(dest.get(), target);
  dest.reset();
  out.commit();
}

namespace {

// What the folder of the copies is, made the owner's only when it is the
// user's and others may use it.
enum class FolderState { Missing, Private, Tightened, Link, NotAFolder, Foreign, Unreadable };

FolderState tightenFolder(const fs::path& folder) {
  // Through a descriptor of the folder itself: a link is not followed.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return error == ENOENT ? FolderState::Missing : FolderState::Unreadable;
    if (S_ISLNK(st.st_mode)) return FolderState::Link;
    return S_ISDIR(st.st_mode) ? FolderState::Unreadable : FolderState::NotAFolder;
  }
  struct stat st {};
  FolderState state = FolderState::Private;
  if (::fstat(fd, &st) != 0)
    state = FolderState::Unreadable;
  else if (st.st_uid != ::geteuid())
    state = FolderState::Foreign;
  else if ((st.st_mode & 077) != 0)
    state = ::fchmod(fd, st.st_mode & 07700) == 0 ? FolderState::Tightened : FolderState::Unreadable;
  ::close(fd);
  return state;
}

fs::path backupFolderOf(const fs::path& databaseFile) { return databaseFile.string() + ".kopie"; }

}  // namespace

std::string tightenBackupFolder(const fs::path& databaseFile) {
  const fs::path folder = backupFolderOf(databaseFile);
  if (tightenFolder(folder) != FolderState::Tightened) return {};
  return "Folder kopii zapasowych " + quote(folder.string()) +
         " mogli czytać lub zmieniać inni użytkownicy komputera; ustawiono prawa dostępu tylko dla właściciela.";
}

fs::path backupFolder(const fs::path& databaseFile) {
  const fs::path folder = backupFolderOf(databaseFile);
  if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST)
    throw Error("Nie można utworzyć folderu kopii zapasowych " + quote(folder.string()) + ": " +
                writeFailureReason(errno) + ".");
  // Checked as the database file is: copies of personal data go only into
  // the user's own folder that nobody else may read.
  switch (tightenFolder(folder)) {
    case FolderState::Private:
    case FolderState::Tightened:
      return folder;
    case FolderState::Link:
      throw Error("Folder kopii zapasowych " + quote(folder.string()) +
                  " jest dowiązaniem symbolicznym, więc program nie zapisuje tam kopii. Usuń dowiązanie; program "
                  "utworzy folder sam.");
    case FolderState::Foreign:
      throw Error("Folder kopii zapasowych " + quote(folder.string()) +
                  " należy do innego użytkownika, więc program nie zapisuje tam kopii. Poproś jego właściciela albo "
                  "administratora o usunięcie folderu; program utworzy go sam.");
    case FolderState::Missing:
    case FolderState::NotAFolder:
      throw Error(quote(folder.string()) + " nie jest folderem, a program trzyma tam kopie zapasowe bazy.");
    case FolderState::Unreadable:
      break;
  }
  throw Error("Brak dostępu do folderu kopii zapasowych " + quote(folder.string()) + ".");
}

fs::path automaticCopy(sqlite3* source, const fs::path& databaseFile, CopyKind kind, const BackupProgress& progress) {
  const fs::path folder = backupFolder(databaseFile);
  const std::tm t = now();
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &t);
  const fs::path target = folder / (std::string(stamp) + "-" + kindName(kind) + ".sqlite");
  writeCopy(source, target, progress);
  std::vector<fs::path> copies = copiesOf(folder, kind);
  for (std::size_t i = 0; i + kKeptCopies < copies.size(); ++i) {
    std::error_code ec;
    fs::remove(copies[i], ec);
  }
  return target;
}

std::string backupUnavailable(Database& db) {
  if (dynamic_cast<SqliteEngine*>(&db.engine())) return {};
  return "Rejestry na serwerze PostgreSQL kopiuje się programem pg_dump (np. „pg_dump -Fc -f rodo.dump "
         "NAZWA_BAZY”), a przywraca programem pg_restore; program robi kopie tylko bazy w pliku. Zob. README, część "
         "„Kopie zapasowe”.";
}

void backupDatabase(Database& db, const fs::path& target, const BackupProgress& progress) {
  // Never over the database or its journals (the output file refuses the
  // files of every database open here).
  writeCopy(sqliteOf(db).handle(), target, progress);
}

std::optional<fs::path> dailyBackup(Database& db, const BackupProgress& progress) {
  SqliteEngine& engine = sqliteOf(db);
  const fs::path file = engine.describe();
  const std::string date = isoDay(now()) + "_";
  for (const fs::path& copy : copiesOf(backupFolder(file), CopyKind::Daily))
    if (copy.filename().string().rfind(date, 0) == 0) return std::nullopt;
  return automaticCopy(engine.handle(), file, CopyKind::Daily, progress);
}

fs::path restoreDatabase(Database& db, const fs::path& copy, const BackupProgress& progress) {
  SqliteEngine& engine = sqliteOf(db);
  const fs::path live = engine.describe();
  std::error_code ec;
  if (fs::equivalent(copy, live, ec))
    throw Error("Plik " + quote(copy.string()) + " to baza w użyciu, a nie jej kopia.");
  sqlite3* raw = nullptr;
  const int opened = openForReading(copy, &raw);
  Connection source(raw);
  if (opened != SQLITE_OK) throw Error("Nie można otworzyć kopii " + quote(copy.string()) + ".");
  probe(source.get(), copy);
  const int version = verified(source.get(), copy);

  // Into the live file through a connection of its own, under its write
  // lock and in one transaction: every session, this one's too, sees the
  // change as another's commit and reads the restored contents.
  raw = nullptr;
  const int rc = sqlite3_open_v2(live.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, lockKeepingVfs());
  Connection dest(raw);
  const std::string failure = "Nie można przywrócić rejestrów z kopii " + quote(copy.string());
  if (rc != SQLITE_OK) throw Error(failure + ".");
  sqlite3_busy_timeout(dest.get(), 1000);
  // What is there is kept first, once the write lock is held: nothing
  // another session commits can fall between the copy kept and the restore.
  // A restore is undone by restoring that copy.
  fs::path aside;
  copyPages(dest.get(), source.get(), progress, failure, AtTheEnd::IsDone,
            [&] { aside = automaticCopy(engine.handle(), live, CopyKind::BeforeRestore); });
  if (answer(dest.get(), "PRAGMA journal_mode") != "wal" &&
      sqlite3_exec(dest.get(), "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) != SQLITE_OK)
    throw Error(failure + ": " + sqlite3_errmsg(dest.get()) + ".");
  if (version < latestSchemaVersion()) upgradeSchema(dest.get(), live);
  return aside;
}

}  // namespace rodo::data
