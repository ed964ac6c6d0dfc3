// Record locks: between two sessions of one process, between processes, a
// killed holder's lock vanishing, waiting with a bound, FORCERECLOCK's message
// and deleting a record someone else holds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "catalog.h"
#include "file_locks.h"
#include "rodo/runtime/functions.h"
#include "rodo/runtime/host.h"
#include "test_support.h"

namespace rodo::data::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class LockTest : public DataTest {};

TEST_F(LockTest, TwoSessionsOfOneProcessExcludeEachOther) {
  auto other = openAgain();
  EXPECT_TRUE(db().tryLock("RZP", 1));
  EXPECT_TRUE(db().tryLock("rzp", 1));  // granted again to its holder
  EXPECT_TRUE(db().holdsLock("RZP", 1));
  EXPECT_FALSE(other->tryLock("RZP", 1));
  EXPECT_FALSE(other->holdsLock("RZP", 1));
  EXPECT_TRUE(other->tryLock("RZP", 2));  // another record
  EXPECT_TRUE(other->tryLock("RUP", 1));  // the same number in another table
  db().unlock("RZP", 1);
  EXPECT_FALSE(db().holdsLock("RZP", 1));
  EXPECT_TRUE(other->tryLock("RZP", 1));
  EXPECT_FALSE(db().tryLock("RZP", 1));
  other.reset();  // a closed session leaves no locks behind
  EXPECT_TRUE(db().tryLock("RZP", 1));
  EXPECT_FALSE(db().tryLock("RZP", 0));
  EXPECT_THROW(db().tryLock("NIEMA", 1), Error);
}

// The lock file is made beside the database, never through a link put in
// its place: the file the link points to is neither made nor opened.
TEST(SqliteLockFile, ALinkInItsPlaceIsNotFollowed) {
  const TempDir dir;
  const std::filesystem::path file = dir.file("a.sqlite"), locks = dir.file("a.sqlite.locks");
  Database::openSqlite(file).reset();
  std::filesystem::remove(locks);
  std::filesystem::create_symlink(dir.file("gdzie_indziej"), locks);
  try {
    Database::openSqlite(file);
    ADD_FAILURE() << "opened through the link";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("dowiązanie"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("gdzie_indziej")));
}

TEST(LockOffsets, AreUniquePerTableAndRecord) {
  std::set<long long> seen;
  for (int slot = 0; slot < 7; ++slot)
    for (long long recno = 1; recno <= 2000; ++recno) seen.insert(FileLocks::offsetOf(slot, recno));
  EXPECT_EQ(seen.size(), 7u * 2000u);
  EXPECT_THROW(FileLocks::offsetOf(0, 0), Error);
  EXPECT_THROW(FileLocks::offsetOf(0, -5), Error);
  EXPECT_THROW(FileLocks::offsetOf(0, 1LL << 62), Error);
  EXPECT_THROW(FileLocks::offsetOf(16, 1), Error);
}

// Lock keys are stored nowhere, but a program of another version on the same
// database must compute the same key for the same record: a table keeps its
// slot whatever tables are added after it.
TEST(LockOffsets, EveryTableKeepsItsReleasedSlot) {
  const std::pair<std::string_view, int> released[] = {{"RCP", 0},   {"RUP", 1},    {"RNP", 2},    {"RZP", 3},
                                                       {"ZGODA", 4}, {"ZRODLO", 5}, {"KLIENCI", 6}};
  for (const auto& [name, slot] : released) {
    SCOPED_TRACE(std::string(name));
    const tables::Table* t = findTable(name);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(tableSlot(*t), slot);
    EXPECT_EQ(FileLocks::offsetOf(tableSlot(*t), 5), 5 * 16 + slot);
  }
  std::set<int> slots;
  for (const tables::Table* t : catalog()) slots.insert(tableSlot(*t));
  EXPECT_EQ(slots.size(), catalog().size());  // no two tables share a slot
}

// A process that opens the database itself and holds a lock on record 7 of
// RZP until told: 'U' unlocks (answering 'R'), end of input ends it.
class Holder {
 public:
  explicit Holder(const Store& store) {
    int down[2], up[2];
    if (::pipe(down) != 0 || ::pipe(up) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(down[1]);
      ::close(up[0]);
      char answer = 'F';
      std::unique_ptr<Database> db;
      try {
        db = store.open();
        if (db->tryLock("RZP", 7)) answer = 'L';
      } catch (...) {
      }
      tell(up[1], answer);
      char c;
      while (::read(down[0], &c, 1) == 1) {
        if (c == 'U' && db) {
          db->unlock("RZP", 7);
          tell(up[1], 'R');
        }
      }
      ::_exit(0);
    }
    ::close(down[0]);
    ::close(up[1]);
    to_ = down[1];
    from_ = up[0];
  }
  ~Holder() {
    if (to_ >= 0) ::close(to_);
    ::close(from_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  char answer() {
    char c = '?';
    return ::read(from_, &c, 1) == 1 ? c : '?';
  }
  void send(char c) { tell(to_, c); }
  void kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  static void tell(int fd, char c) { [[maybe_unused]] auto n = ::write(fd, &c, 1); }
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
};

TEST_F(LockTest, TwoProcessesExcludeEachOther) {
  Holder holder(*store_);
  ASSERT_EQ(holder.answer(), 'L');
  EXPECT_FALSE(db().tryLock("RZP", 7));
  EXPECT_TRUE(db().tryLock("RZP", 8));
  holder.send('U');
  ASSERT_EQ(holder.answer(), 'R');
  EXPECT_TRUE(db().tryLock("RZP", 7));
}

TEST_F(LockTest, AKilledHoldersLockVanishes) {
  Holder holder(*store_);
  ASSERT_EQ(holder.answer(), 'L');
  ASSERT_FALSE(db().tryLock("RZP", 7));
  holder.kill();
  // The system drops a file lock with the process; a server ends the session
  // as soon as it sees the connection gone, a moment later.
  EXPECT_TRUE(db().lockWait("RZP", 7, 5s));
}

TEST_F(LockTest, AProcessIsRefusedWhileThisSessionHoldsTheLock) {
  ASSERT_TRUE(db().tryLock("RZP", 7));
  Holder holder(*store_);
  EXPECT_EQ(holder.answer(), 'F');
}

TEST_F(LockTest, LockWaitGivesUpAfterItsBound) {
  Holder holder(*store_);
  ASSERT_EQ(holder.answer(), 'L');
  const auto start = Clock::now();
  EXPECT_FALSE(db().lockWait("RZP", 7, 150ms));
  EXPECT_GE(Clock::now() - start, 150ms);
}

TEST_F(LockTest, LockWaitGetsALockReleasedMeanwhile) {
  auto other = openAgain();
  ASSERT_TRUE(other->tryLock("RZP", 7));
  std::thread release([&] {
    std::this_thread::sleep_for(100ms);
    other->unlock("RZP", 7);
  });
  EXPECT_TRUE(db().lockWait("RZP", 7, 10s));
  release.join();
}

class ForceLockTest : public LockTest {
 protected:
  void SetUp() override {
    RODO_DATA_SETUP();
    OpenOptions options;
    options.forceLockWait = 150ms;
    db_ = openAgain(options);
    db().announceFunctions([this](const std::string& text) { told_.push_back(text); });
    WorkArea& a = db().open("RZP");
    recno_ = appendText(db(), a, "NAZWISKO", "Kowalska");
    a.goTo(recno_);
  }
  std::vector<std::string> told_;
  long long recno_ = 0;
};

TEST_F(ForceLockTest, GivesUpAfterItsWaitAndTellsTheUser) {
  auto other = openAgain();
  ASSERT_TRUE(other->tryLock("RZP", recno_));
  EXPECT_FALSE(host::recLock());
  EXPECT_TRUE(told_.empty());
  const auto start = Clock::now();
  EXPECT_EQ(host::forceRecLock(), Value(false));
  EXPECT_GE(Clock::now() - start, 150ms);
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_NE(told_[0].find("zablokowany przez innego użytkownika"), std::string::npos) << told_[0];
  EXPECT_THROW(host::setField("NAZWISKO", Value("Nowak")), Error);  // nothing written without the lock
  other->unlock("RZP", recno_);
  EXPECT_EQ(host::forceRecLock(), Value(true));
  host::setField("NAZWISKO", Value("Nowak"));
  host::recUnlock();
  EXPECT_FALSE(db().holdsLock("RZP", recno_));
  EXPECT_EQ(told_.size(), 1u);
}

TEST_F(ForceLockTest, ARecordHeldByAnotherUserIsNotDeleted) {
  auto other = openAgain();
  ASSERT_TRUE(other->tryLock("RZP", recno_));
  EXPECT_EQ(host::deleteRecord(), Value(false));
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_NE(told_[0].find("innego użytkownika"), std::string::npos) << told_[0];
  EXPECT_EQ(host::recordNumber(), recno_);
  EXPECT_EQ(db().current().count(), 1);
  other->unlock("RZP", recno_);
  EXPECT_EQ(host::deleteRecord(), Value(true));
  EXPECT_EQ(db().current().count(), 0);
  EXPECT_TRUE(other->tryLock("RZP", recno_));  // the deleting session kept no lock
}

}  // namespace
}  // namespace rodo::data::testing
