// Files the program refuses, and files it may only read, are left exactly as
// they were found: the same bytes, mode and modification time, and nothing
// new beside them (no journal, shared-memory or lock file).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "param_name.h"
#include "sqlite_schema.h"
#include "test_support.h"

namespace rodo::data::testing {
namespace {
namespace fs = std::filesystem;

// How a file looks from outside.
struct Seen {
  std::string bytes;
  unsigned mode = 0;
  long long mtime = 0;             // nanoseconds
  std::vector<std::string> names;  // of its folder, and its own when it is one

  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
  os << s.bytes.size() << " bytes, mode " << std::oct << s.mode << std::dec << ", mtime " << s.mtime << ", names:";
  for (const std::string& n : s.names) os << " " << n;
  return os;
}

Seen seen(const fs::path& file) {
  Seen s;
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    s.mode = st.st_mode;
    s.mtime = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  }
  if (fs::is_directory(file)) {
    s.names = namesIn(file);
  } else {
    std::ifstream in(file, std::ios::binary);
    s.bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  for (std::string& n : namesIn(file.parent_path())) s.names.push_back("../" + n);
  return s;
}

std::string refusal(const fs::path& file, OpenOptions options = {}) {
  try {
    Database::openSqlite(file, options);
  } catch (const Error& e) {
    return e.what();
  }
  return "otwarto";
}

OpenOptions readOnly() {
  OpenOptions o;
  o.readOnly = true;
  return o;
}

// A database of this program with a few records, in the rollback-journal
// mode when asked (as another tool may leave it).
void makeOurs(const fs::path& file, bool rollbackJournal) {
  {
    auto db = Database::openSqlite(file);
    fillSources(*db, 300);
  }
  if (rollbackJournal) RawDb(file).exec("PRAGMA journal_mode = DELETE");
}

struct Refused {
  const char* name;
  void (*make)(const fs::path& file);
  const char* fragment;  // expected in the message
};

void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

const Refused kRefused[] = {
    {"text_file",
     [](const fs::path& f) { std::ofstream(f) << std::string(5000, 'x') << "\nNotatki, a nie baza danych.\n"; },
     "nie jest bazą danych"},
    {"truncated_database",
     [](const fs::path& f) {
       makeOurs(f, true);
       fs::resize_file(f, fs::file_size(f) * 3 / 5);
     },
     "uszkodzony"},
    {"foreign_rollback_journal",
     [](const fs::path& f) {
       RawDb(f, true).exec("CREATE TABLE faktury (nr INTEGER); INSERT INTO faktury VALUES (1), (2)");
     },
     "innego programu"},
    {"newer_rollback_journal",
     [](const fs::path& f) {
       makeOurs(f, true);
       RawDb(f).exec("PRAGMA user_version = " + std::to_string(latestSchemaVersion() + 1));
     },
     "nowszej wersji"},
    {"foreign_wal",
     [](const fs::path& f) { RawDb(f, true).exec("PRAGMA journal_mode = WAL; CREATE TABLE faktury (nr INTEGER)"); },
     "innego programu"},
    {"folder", [](const fs::path& f) { fs::create_directory(f); }, "jest folderem"},
};

class SqliteRefusedFileTest : public ::testing::TestWithParam<Refused> {};

TEST_P(SqliteRefusedFileTest, IsLeftExactlyAsItWas) {
  TempDir dir;
  const fs::path file = dir.file("rejestry.db");
  GetParam().make(file);
  const Seen before = seen(file);
  ASSERT_FALSE(before.names.empty());
  for (const OpenOptions& options : {OpenOptions{}, readOnly()}) {
    const std::string message = refusal(file, options);
    EXPECT_NE(message.find(GetParam().fragment), std::string::npos) << message;
    EXPECT_EQ(seen(file), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SqliteRefusedFileTest, ::testing::ValuesIn(kRefused), rodo::test::ByName());

// A session that only reads, run as a user who may read the file but not
// write it or its folder; answers what it read, or the refusal.
std::string readAsAnotherUser(const fs::path& file) {
  return asAnotherUser([&]() -> std::string {
    try {
      auto db = Database::openSqlite(file, readOnly());
      WorkArea& a = db->open("ZRODLO");
      std::ostringstream out;
      out << a.count() << " " << a.field("ZRODLO").toText();
      a.goBottom();
      out << " .. " << a.field("ZRODLO").toText();
      out << (db->tryLock("ZRODLO", a.recno()) ? " zablokowano" : " bez blokady");
      try {
        a.append();
        out << " dopisano";
      } catch (const Error&) {
        out << " bez zapisu";
      }
      return out.str();
    } catch (const Error& e) {
      return e.what();
    }
  });
}

// The folder and the file readable by another user (as root) or by the owner
// only (otherwise), neither writable by whoever reads.
void shareForReading(const fs::path& folder, const fs::path& file) {
  const bool root = ::geteuid() == 0;
  fs::permissions(file, fs::perms(root ? 0644 : 0444));
  fs::permissions(folder, fs::perms(root ? 0755 : 0555));
}

class SqliteReadOnlyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::permissions(dir_.path(), fs::perms(0755));
    fs::create_directory(folder_);
  }
  void TearDown() override { fs::permissions(folder_, fs::perms(0755)); }

  TempDir dir_;
  const fs::path folder_ = dir_.file("f");
  const fs::path file_ = folder_ / "rejestry.db";
};

TEST_F(SqliteReadOnlyTest, ReadsADatabaseClosedCleanlyAndWritesNothing) {
  makeOurs(file_, false);
  shareForReading(folder_, file_);
  const Seen before = seen(file_);
  EXPECT_EQ(readAsAnotherUser(file_), "300 Źródło 00300 .. Źródło 00001 bez blokady bez zapisu");
  EXPECT_EQ(seen(file_), before);
}

TEST_F(SqliteReadOnlyTest, ReadsWhatAnotherSessionCommittedAndNotYetCheckpointed) {
  // Shared before the writer starts, so its -wal and -shm are as readable.
  makeOurs(file_, false);
  if (::geteuid() == 0) fs::permissions(file_, fs::perms(0644));
  auto writer = Database::openSqlite(file_);
  WorkArea& a = writer->open("ZRODLO");
  appendText(*writer, a, "ZRODLO", "Źródło 00000");
  shareForReading(folder_, file_);
  const Seen before = seen(file_);
  EXPECT_EQ(readAsAnotherUser(file_), "301 Źródło 00300 .. Źródło 00000 bez blokady bez zapisu");
  EXPECT_EQ(seen(file_), before);
}

TEST_F(SqliteReadOnlyTest, AnOlderSchemaIsToldAndNotUpgraded) {
  {
    RawDb raw(file_, true);
    raw.exec("BEGIN");
    applySchemaStep(raw.db, 1);
    raw.exec("PRAGMA application_id = " + std::to_string(kApplicationId) + "; PRAGMA user_version = 1; COMMIT");
  }
  shareForReading(folder_, file_);
  const Seen before = seen(file_);
  const std::string message = readAsAnotherUser(file_);
  EXPECT_NE(message.find("starszej wersji (wersja 1)"), std::string::npos) << message;
  EXPECT_EQ(seen(file_), before);
}

TEST_F(SqliteReadOnlyTest, AMissingFileIsToldAndNotMade) {
  const std::string message = refusal(file_, readOnly());
  EXPECT_NE(message.find("nie istnieje"), std::string::npos) << message;
  EXPECT_TRUE(namesIn(folder_).empty());
}

}  // namespace
}  // namespace rodo::data::testing
