// Connecting to a PostgreSQL server: a password is never taken from the
// command line, a server that cannot be reached or refuses the login is told
// in Polish, a service name works, and a connection dropped by the server
// (pg_terminate_backend) during a save leaves nothing half-saved and is taken
// up again afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "param_name.h"
#include "test_support.h"

namespace rodo::data::testing {
namespace {

std::string refusal(const std::string& conninfo) {
  try {
    Database::openPostgres(conninfo);
  } catch (const Error& e) {
    return e.what();
  }
  return "otwarto";
}

class PgPasswordTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PgPasswordTest, IsRefusedAndNeverQuoted) {
  const std::string message = refusal(GetParam());
  EXPECT_NE(message.find("~/.pgpass"), std::string::npos) << message;
  EXPECT_EQ(message.find("Tajne"), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, PgPasswordTest,
    ::testing::Values("host=/tmp dbname=rodo password=Tajne123", "password='Tajne 123' host=serwer user=jan",
                      "postgresql://jan:Tajne123@serwer/rodo", "postgresql://jan@serwer/rodo?password=Tajne123",
                      "POSTGRESQL://jan:Tajne123@serwer/rodo", "PostgreS://jan:Tajne123@serwer/rodo",
                      "  postgreSQL://jan:Tajne123@serwer/rodo  ", "dbname=postgresql://jan:Tajne123@serwer/rodo",
                      "host=serwer dbname='POSTGRES://jan:Tajne123@serwer/rodo'",
                      "dbname='host=serwer password=Tajne123'"));

TEST(PgDescription, ThatCannotBeReadIsRefusedWithoutQuotingIt) {
  for (const char* bad : {"host=serwer 'Tajne", "host=serwer =Tajne", "postgresql://[Tajne", "POSTGRESQL://[Tajne",
                          "dbname='postgresql://jan:Tajne@[serwer'", "  "}) {
    const std::string message = refusal(bad);
    EXPECT_NE(message.find(" opis"), std::string::npos) << bad << ": " << message;
    EXPECT_EQ(message.find("Tajne"), std::string::npos) << message;
  }
}

TEST(PgDescription, AServerThatCannotBeReachedIsTold) {
  const std::string message = refusal("host=/nie-ma-takiego-folderu-rodo dbname=rodo connect_timeout=2");
  EXPECT_NE(message.find("Nie można połączyć się z serwerem PostgreSQL"), std::string::npos) << message;
}

class PgServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testServer()) GTEST_SKIP() << "PostgreSQL: brak serwera testów (RODO_TEST_PG) - przypadek pominięty.";
  }
};

// Told apart by the server's SQLSTATE and libpq's password flags, not by
// its words: the test server speaks German when the machine has the locale
// (scripts/postgres.sh; the server has no Polish translation). The role rodo_haslo logs in with a password only.
struct Refusal {
  const char* name;
  const char* conninfo;  // added to the test server's
  const char* pgpass;    // the password file's line for rodo_haslo, or none
  const char* told;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class PgRefusalTest : public ::testing::TestWithParam<Refusal> {
 protected:
  void SetUp() override {
    if (!testServer()) GTEST_SKIP() << "PostgreSQL: brak serwera testów (RODO_TEST_PG) - przypadek pominięty.";
  }
};

TEST_P(PgRefusalTest, IsToldWhateverLanguageTheServerSpeaks) {
  const Refusal& c = GetParam();
  const std::string language = RawPg(*testServer()).text("SHOW lc_messages");
  SCOPED_TRACE("lc_messages = " + language);
  TempDir dir;
  const auto pgpass = dir.file("pgpass");
  std::ofstream(pgpass) << "*:*:*:rodo_haslo:" << (c.pgpass ? c.pgpass : "") << "\n";
  std::filesystem::permissions(pgpass, std::filesystem::perms(0600));
  ::setenv("PGPASSFILE", pgpass.c_str(), 1);
  if (!c.pgpass) std::filesystem::remove(pgpass);
  const std::string message = refusal(*testServer() + " " + c.conninfo);
  ::unsetenv("PGPASSFILE");
  EXPECT_NE(message.find(c.told), std::string::npos) << message;
  for (const char* secret : {"Haslo-testow-1", "Zle-haslo-2"}) EXPECT_EQ(message.find(secret), std::string::npos);
  if (language != "C" && language != "POSIX" && language.rfind("en", 0) != 0) {
    // The server's own words came in another language, and still the case
    // was known.
    EXPECT_EQ(message.find("does not exist"), std::string::npos) << message;
    EXPECT_EQ(message.find("authentication failed"), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PgRefusalTest,
    ::testing::Values(Refusal{"no_such_role", "user=rodo_nie_ma_takiego", nullptr, "odmówił zalogowania"},
                      Refusal{"no_such_database", "dbname=rodo_nie_ma_takiej", nullptr, "nie ma takiej bazy"},
                      Refusal{"wrong_password", "user=rodo_haslo dbname=postgres", "Zle-haslo-2",
                              "odmówił zalogowania: hasło jest nieprawidłowe"},
                      Refusal{"no_password", "user=rodo_haslo dbname=postgres", nullptr, "wymaga hasła"},
                      Refusal{"right_password_no_database", "user=rodo_haslo dbname=rodo_nie_ma_takiej",
                              "Haslo-testow-1", "nie ma takiej bazy"}),
    rodo::test::ByName());

TEST_F(PgServerTest, AServiceNameOpensTheServiceOfThePgServiceFile) {
  auto store = Store::make();
  TempDir dir;
  const auto file = dir.file("pg_service.conf");
  {
    std::ofstream out(file);
    out << "[rejestry_biura]\n";
    // The store's description as key=value lines (the last of a repeated key
    // counts).
    PQconninfoOption* options = PQconninfoParse(store->conninfo()->c_str(), nullptr);
    ASSERT_NE(options, nullptr);
    for (PQconninfoOption* o = options; o->keyword; ++o)
      if (o->val && *o->val) out << o->keyword << "=" << o->val << "\n";
    PQconninfoFree(options);
  }
  ::setenv("PGSERVICEFILE", file.c_str(), 1);
  {
    auto db = Database::openPostgres("rejestry_biura");
    WorkArea& a = db->open("ZRODLO");
    appendText(*db, a, "ZRODLO", "Strona WWW");
    EXPECT_NE(db->describe().find("PostgreSQL"), std::string::npos);
  }
  EXPECT_EQ(store->number("SELECT count(*) FROM ZRODLO"), 1);
  EXPECT_NE(refusal("nie_ma_takiej_uslugi").find("PostgreSQL"), std::string::npos);
  ::unsetenv("PGSERVICEFILE");
}

class PgDroppedConnectionTest : public DataTest {
 protected:
  // The server ends every other session on the test's database, as an
  // administrator's pg_terminate_backend or a restart would; waits until
  // they are gone.
  void dropSessions() {
    store_->exec(
        "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE datname = current_database() "
        "AND pid <> pg_backend_pid()");
  }
  static void expectLost(const std::function<void()>& step) {
    try {
      step();
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("ołączeni"), std::string::npos) << e.what();
    }
  }
};

TEST_F(PgDroppedConnectionTest, DuringASaveLeavesNoBlankRecord) {
  WorkArea& a = db().open("RZP");
  const long long kept = appendText(db(), a, "NAZWISKO", "Kowalska");
  long long added = 0;
  expectLost([&] {
    Database::Transaction t(db());
    added = a.append();
    ASSERT_TRUE(db().tryLock("RZP", added));
    a.setField("NAZWISKO", Value("Nowak"));
    dropSessions();
    a.setField("IMIE", Value("Jan"));
    t.commit();
  });
  EXPECT_FALSE(db().holdsLock("RZP", added));
  EXPECT_EQ(store_->number("SELECT count(*) FROM RZP"), 1);
  EXPECT_EQ(store_->number("SELECT RECNO FROM RZP"), kept);
  // The next call takes the connection up again.
  EXPECT_EQ(a.count(), 1);
  appendText(db(), a, "NAZWISKO", "Nowak");
  EXPECT_EQ(store_->number("SELECT count(*) FROM RZP WHERE NAZWISKO = 'Nowak'"), 1);
}

TEST_F(PgDroppedConnectionTest, BeforeTheCommitSavesNothing) {
  WorkArea& a = db().open("ZGODA");
  expectLost([&] {
    Database::Transaction t(db());
    const long long r = a.append();
    ASSERT_TRUE(db().tryLock("ZGODA", r));
    a.setField("ZGODA", Value("Marketing"));
    db().unlock("ZGODA", r);
    dropSessions();
    t.commit();
  });
  EXPECT_EQ(store_->number("SELECT count(*) FROM ZGODA"), 0);
  EXPECT_EQ(a.count(), 0);
}

TEST_F(PgDroppedConnectionTest, WhileIdleIsTakenUpAgainWithItsLocks) {
  WorkArea& a = db().open("ZRODLO");
  const long long r = appendText(db(), a, "ZRODLO", "Ankieta");
  ASSERT_TRUE(db().tryLock("ZRODLO", r));
  dropSessions();
  EXPECT_EQ(a.count(), 1);
  a.goTo(r);
  EXPECT_EQ(a.field("ZRODLO"), Value("Ankieta"));
  auto other = openAgain();
  EXPECT_FALSE(other->tryLock("ZRODLO", r));  // taken again with the connection
  a.setField("ZRODLO", Value("Ankieta papierowa"));
  db().unlock("ZRODLO", r);
  EXPECT_TRUE(other->tryLock("ZRODLO", r));
}

// Dropped while idle and first found by a save (its BEGIN goes with its
// first statement): nothing of the save had reached the server, so it runs
// whole on the connection taken up again, a new record as well as one locked
// for editing before (its lock taken again).
TEST_F(PgDroppedConnectionTest, WhileIdleIsFoundByASaveThatThenRunsWhole) {
  WorkArea& a = db().open("RZP");
  const long long edited = appendText(db(), a, "NAZWISKO", "Kowalska");
  ASSERT_TRUE(db().tryLock("RZP", edited));
  dropSessions();
  {
    Database::Transaction t(db());
    const long long added = a.append();
    ASSERT_TRUE(db().tryLock("RZP", added));
    a.setField("NAZWISKO", Value("Nowak"));
    db().unlock("RZP", added);
    t.commit();
  }
  dropSessions();
  {
    Database::Transaction t(db());
    a.goTo(edited);
    a.setField("IMIE", Value("Anna"));
    t.commit();
  }
  db().unlock("RZP", edited);
  EXPECT_EQ(store_->number("SELECT count(*) FROM RZP"), 2);
  EXPECT_EQ(store_->number("SELECT count(*) FROM RZP WHERE NAZWISKO = 'Nowak'"), 1);
  EXPECT_EQ(store_->text("SELECT IMIE FROM RZP WHERE RECNO = " + std::to_string(edited)), "Anna");
}

TEST_F(PgDroppedConnectionTest, ALockTakenMeanwhileByAnotherUserIsNotWrittenThrough) {
  WorkArea& a = db().open("ZRODLO");
  const long long r = appendText(db(), a, "ZRODLO", "Ankieta");
  ASSERT_TRUE(db().tryLock("ZRODLO", r));
  dropSessions();
  auto other = openAgain();
  ASSERT_TRUE(other->tryLock("ZRODLO", r));  // the dropped session's lock went with it
  a.goTo(r);
  EXPECT_THROW(a.setField("ZRODLO", Value("nadpisane")), Error);
  EXPECT_EQ(store_->text("SELECT ZRODLO FROM ZRODLO"), "Ankieta");
}

TEST_F(PgDroppedConnectionTest, WhileTheServerStaysAwayCallsFailWithAMessageAndLaterWorkAgain) {
  WorkArea& a = db().open("ZRODLO");
  appendText(db(), a, "ZRODLO", "Ankieta");
  const std::string database = store_->text("SELECT current_database()");
  RawPg admin(*testServer());
  admin.exec("ALTER DATABASE " + database + " ALLOW_CONNECTIONS false");
  dropSessions();
  for (int i = 0; i < 3; ++i) expectLost([&] { a.count(); });
  expectLost([&] { Database::Transaction t(db()); });
  admin.exec("ALTER DATABASE " + database + " ALLOW_CONNECTIONS true");
  // Taken up again once the server lets it in (after a short pause between
  // attempts).
  long long count = -1;
  for (int i = 0; i < 100 && count < 0; ++i) {
    try {
      count = a.count();
    } catch (const Error&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  EXPECT_EQ(count, 1);
  appendText(db(), a, "ZRODLO", "Telefon");
  EXPECT_EQ(store_->number("SELECT count(*) FROM ZRODLO"), 2);
}

}  // namespace
}  // namespace rodo::data::testing
