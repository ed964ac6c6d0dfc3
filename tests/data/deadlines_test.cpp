// The host's tables for the deadlines the law sets, on both engines: the
// handling of a breach (stored whole, refused over another user's save, gone
// with its breach however the breach goes), the controller's data, and what
// the start screen lists on a given day.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "rodo/data/attention.h"
#include "rodo/data/breach_handling.h"
#include "rodo/data/controller.h"
#include "rodo/data/history.h"
#include "test_support.h"
#include "warsaw_time.h"

namespace rodo::data::testing {
namespace {

using namespace std::string_literals;

using namespace std::chrono;

using rodo::test::local;

// Appends a record and writes the fields, under its lock.
long long appendRecord(Database& db, const std::string& table, const std::map<std::string, Value>& fields) {
  // The area is closed again before the return and must not be used afterwards; callers get only
  // the record number, saved beforehand.
  WorkArea& a = db.open(table);
  const long long recno = a.append();
  // An EXPECT and not an ASSERT, because gtest's fatal assertions return without a value and so
  // compile only in void functions.
  EXPECT_TRUE(db.tryLock(table, recno));
  // The map hands the fields over sorted by name, whatever order the caller listed them in, so no
  // test can rely on the order of writing.
  for (const auto& [name, value] : fields) a.setField(name, value);
  // Released before the return, because saveHandling needs this lock itself and answers BreachBusy
  // while another session holds it.
  db.unlock(table, recno);
  db.close(a.number());
  return recno;
}

// Adds the breach alone, without a row for its handling: `notify` sets the duty to tell the
// supervisory authority (OB_NAD), `inform` the duty to tell the persons (OB_OS).
long long breach(Database& db, const Date& date, bool notify, bool inform, const std::string& kind = "Utrata laptopa") {
  return appendRecord(
      db, "RNP", {{"DATA", Value(date)}, {"RODZAJ", Value(kind)}, {"OB_NAD", Value(notify)}, {"OB_OS", Value(inform)}});
}

// Fills in every part of a handling except its version, which keeps its default and so saves as a
// first handling. A test that wants to pose as a later save must set the version itself.
BreachHandling everything(long long recno) {
  BreachHandling h;
  h.breach = recno;
  h.discovered = local(2024, 3, 29, 14, 0);
  h.notified = true;
  // This is 14:30 UTC, while the discovery was at 13:00 UTC three days before: 73.5 hours, past
  // the 72 allowed, which is why a reason for the delay is given too.
  h.notifiedAt = local(2024, 4, 1, 16, 30);
  h.reference = "UODO/2024/0042 – zgłoszenie";
  h.notNotifiedWhy = "";
  // The line break and the Polish letters must come back unchanged, as the tests compare the whole
  // handling after reading it.
  h.delayWhy = "Święta;\nkierownik nieobecny";
  h.persons = 1200;
  // Zero is a known count and must not come back as an unknown one.
  h.records = 0;
  h.categories = "imiona, nazwiska, PESEL";
  h.informed = false;
  h.notInformedWhy = "Dane zaszyfrowane (art. 34 ust. 3 lit. a)";
  h.handler = "Zażółć Gęślą";
  h.closed = true;
  return h;
}

class DeadlinesTest : public DataTest {
 protected:
  void SetUp() override { RODO_DATA_SETUP(); }
  void TearDown() override { setNow(std::nullopt); }
  // Counts in the table directly, because readHandling gives a blank handling where there is no
  // row and so can't show whether one was stored.
  long long handlingRows() const { return store_->number("SELECT count(*) FROM rodo_obsluga_naruszen"); }
  // A member, so that it is in force before SetUp and until after TearDown.
  rodo::test::WarsawTime warsaw;
};

TEST_F(DeadlinesTest, AHandlingIsStoredWholeAndReadByAnotherSession) {
  const long long recno = breach(db(), Date::fromYmd(2024, 3, 29), true, true);
  // Reading a breach that has no handling yet is no error: it gives a blank one that already
  // carries the breach's number, and version 0 marks it as never saved.
  const BreachHandling blank = readHandling(db(), recno);
  EXPECT_EQ(blank.version, 0);
  EXPECT_EQ(blank.breach, recno);
  EXPECT_FALSE(blank.discovered);
  EXPECT_FALSE(blank.persons);

  BreachHandling h = everything(recno);
  ASSERT_EQ(saveHandling(db(), h), HandlingSave::Saved);
  // The save writes the new version back into the caller's object, so the same object can be saved
  // again below without reading it first: 0, then 1, then 2.
  EXPECT_EQ(h.version, 1);
  auto other = openAgain();
  EXPECT_EQ(readHandling(*other, recno), h);
  // Stored in UTC: 14:00 winter time in Warsaw is 13:00 UTC.
  EXPECT_EQ(store_->number(pg() ? "SELECT extract(epoch FROM WYKRYTO)::bigint FROM rodo_obsluga_naruszen"
                                : "SELECT WYKRYTO FROM rodo_obsluga_naruszen"),
            Instant{sys_days{year{2024} / 3 / 29} + hours{13}}.time_since_epoch().count());

  // Emptied again: unknown times and counts are stored as nothing.
  h.discovered.reset();
  h.notifiedAt.reset();
  h.persons.reset();
  h.reference.clear();
  ASSERT_EQ(saveHandling(db(), h), HandlingSave::Saved);
  // This session had already read the handling before the second save, so it would fail here if it
  // kept its earlier result.
  EXPECT_EQ(readHandling(*other, recno), h);
  EXPECT_EQ(h.version, 2);
}

// Every save of a handling is recorded in the history as an entry of its
// breach (the discovery time moves the 72-hour deadline): the first with
// what it gives, later ones with what they change, old and new; a save that
// changes nothing adds no entry, a refused one none either, and the chain
// verifies.
TEST_F(DeadlinesTest, EachSaveOfAHandlingIsRecordedAsAnEntryOfItsBreach) {
  const long long recno = breach(db(), Date::fromYmd(2024, 3, 29), true, true);
  const auto handlingEntries = [&] {
    std::vector<history::Entry> out;
    for (history::Entry& e : history::ofRecord(db(), "RNP", recno))
      if (e.kind == history::Kind::Handling) out.push_back(std::move(e));
    return out;
  };
  using Change = std::tuple<std::string, std::optional<Value>, std::optional<Value>>;
  const auto changesOf = [](const history::Entry& e) {
    std::vector<Change> out;
    for (const history::FieldChange& c : e.changes) out.emplace_back(c.field, c.before, c.after);
    return out;
  };

  BreachHandling h = readHandling(db(), recno);
  h.discovered = local(2024, 3, 29, 14, 0);
  h.handler = "Anna Nowak";
  ASSERT_EQ(saveHandling(db(), h), HandlingSave::Saved);
  auto entries = handlingEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].table, "RNP");
  EXPECT_EQ(changesOf(entries[0]), (std::vector<Change>{{"WYKRYTO", std::nullopt, Value("29.03.2024 14:00")},
                                                         {"PROWADZACY", std::nullopt, Value("Anna Nowak")}}));

  // The discovery moved by a day, and notified: old and new.
  h.discovered = local(2024, 3, 28, 9, 30);
  h.notified = true;
  ASSERT_EQ(saveHandling(db(), h), HandlingSave::Saved);
  entries = handlingEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(changesOf(entries[0]),
            (std::vector<Change>{{"WYKRYTO", Value("29.03.2024 14:00"), Value("28.03.2024 09:30")},
                                 {"ZGLOSZONO", Value(false), Value(true)}}));

  // Saved as it was: no entry. Refused over another user's save: none.
  ASSERT_EQ(saveHandling(db(), h), HandlingSave::Saved);
  BreachHandling stale = h;
  stale.version -= 1;
  stale.handler = "Ktoś inny";
  ASSERT_EQ(saveHandling(db(), stale), HandlingSave::ChangedMeanwhile);
  EXPECT_EQ(handlingEntries().size(), 2u);
  EXPECT_TRUE(history::verify(db()).whole);
}

// The texts of a handling are checked as a register field's are: a NUL or
// bytes that are not UTF-8 are refused on both engines and nothing is saved.
TEST_F(DeadlinesTest, AHandlingTextThatIsNoTextIsRefused) {
  const long long recno = breach(db(), Date::fromYmd(2024, 3, 29), true, true);
  // The `s` suffix keeps the length of the literal; a plain one would end at the NUL and pass as
  // "Jan". The second text holds an encoded surrogate (U+D800), the third a two-byte lead followed
  // by a byte that can't continue it.
  for (const std::string& bad : {"Jan\0Kowalski"s, "Jan \xED\xA0\x80"s, "\xC3\x28"s}) {
    BreachHandling h = everything(recno);
    h.handler = bad;
    // Caught by hand rather than with EXPECT_THROW, so that the message shown to the user is
    // checked too.
    try {
      saveHandling(db(), h);
      ADD_FAILURE() << printable(bad) << ": saved";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("nie można zapisać"), std::string::npos) << e.what();
    }
    EXPECT_EQ(handlingRows(), 0) << printable(bad);
  }
}

// A save goes through only if its version is still the stored one. Both start from 0; theirs makes
// it 1, so mine, still 0, is refused. Read again as 1, mine makes it 2, and now theirs, left at 1,
// is refused.
TEST_F(DeadlinesTest, ASaveOverAnotherUsersSaveIsRefusedAndKeepsTheirs) {
  const long long recno = breach(db(), Date::fromYmd(2024, 3, 29), true, false);
  auto other = openAgain();
  // Both open the blank handling; they save first.
  BreachHandling mine = readHandling(db(), recno), theirs = readHandling(*other, recno);
  theirs.handler = "Inny użytkownik";
  ASSERT_EQ(saveHandling(*other, theirs), HandlingSave::Saved);
  mine.handler = "Ja";
  EXPECT_EQ(saveHandling(db(), mine), HandlingSave::ChangedMeanwhile);
  EXPECT_EQ(readHandling(db(), recno).handler, "Inny użytkownik");
  // Read again, the save goes through; now theirs is the stale one.
  mine = readHandling(db(), recno);
  mine.handler = "Ja";
  ASSERT_EQ(saveHandling(db(), mine), HandlingSave::Saved);
  theirs.handler = "Znowu inny";
  EXPECT_EQ(saveHandling(*other, theirs), HandlingSave::ChangedMeanwhile);
  EXPECT_EQ(readHandling(*other, recno).handler, "Ja");
  EXPECT_FALSE(handlingSaveMessage(HandlingSave::ChangedMeanwhile).empty());
}

TEST_F(DeadlinesTest, AHandlingGoesWithItsBreachHoweverTheBreachIsDeleted) {
  const long long byArea = breach(db(), Date::fromYmd(2024, 3, 1), true, false);
  const long long byOtherProgram = breach(db(), Date::fromYmd(2024, 3, 2), true, false);
  const long long kept = breach(db(), Date::fromYmd(2024, 3, 3), true, false);
  for (long long r : {byArea, byOtherProgram, kept}) {
    BreachHandling h = everything(r);
    ASSERT_EQ(saveHandling(db(), h), HandlingSave::Saved);
  }
  WorkArea& a = db().open("RNP");
  a.goTo(byArea);
  a.deleteCurrent();
  // Plain SQL runs none of the library's code for deleting a record, so the handling can go here
  // only if the database itself removes it.
  store_->exec("DELETE FROM RNP WHERE RECNO = " + std::to_string(byOtherProgram));
  EXPECT_EQ(handlingRows(), 1);
  EXPECT_EQ(readHandling(db(), kept).version, 1);
  // A form still open on a deleted breach cannot bring its handling back.
  BreachHandling late = readHandling(db(), byArea);
  late.handler = "Za późno";
  EXPECT_EQ(saveHandling(db(), late), HandlingSave::BreachGone);
  // The late form above tries to store a first handling, this one to change a stored one. Both
  // must be told that the breach is gone, not that someone else changed the handling.
  BreachHandling stale = everything(byOtherProgram);
  stale.version = 1;
  EXPECT_EQ(saveHandling(db(), stale), HandlingSave::BreachGone);
  EXPECT_EQ(handlingRows(), 1);
}

TEST_F(DeadlinesTest, ASaveWaitsForTheBreachAnotherUserHoldsAndGivesUp) {
  const long long recno = breach(db(), Date::fromYmd(2024, 3, 1), true, false);
  auto other = openAgain();
  ASSERT_TRUE(other->tryLock("RNP", recno));  // saving or deleting the breach
  // Reading needs no lock; only the save runs into the one held by the other session. The refusal
  // leaves `h` fit to be saved again as it is.
  BreachHandling h = readHandling(db(), recno);
  h.handler = "Ja";
  EXPECT_EQ(saveHandling(db(), h), HandlingSave::BreachBusy);
  EXPECT_EQ(handlingRows(), 0);
  other->unlock("RNP", recno);
  EXPECT_EQ(saveHandling(db(), h), HandlingSave::Saved);
  EXPECT_FALSE(db().holdsLock("RNP", recno));  // given back after the save
}

TEST_F(DeadlinesTest, TextsOverTheirLimitsAndNegativeCountsAreRefused) {
  const long long recno = breach(db(), Date::fromYmd(2024, 3, 1), true, false);
  BreachHandling h = readHandling(db(), recno);
  h.reference = std::string(kReferenceLimit, 'x');
  // "ż" takes two bytes in UTF-8, so this text has exactly kHandlerLimit characters but one byte
  // more; a limit counted in bytes would refuse it.
  h.handler = std::string(kHandlerLimit - 1, 'x') + "ż";  // characters, not bytes
  EXPECT_EQ(saveHandling(db(), h), HandlingSave::Saved);
  // Copied after the save, so its version is current and the refusal can come only from the text.
  // The same holds for the negative count.
  BreachHandling tooLong = h;
  tooLong.reference += "ą";
  EXPECT_THROW(saveHandling(db(), tooLong), Error);
  BreachHandling negative = h;
  negative.records = -1;
  EXPECT_THROW(saveHandling(db(), negative), Error);
  EXPECT_EQ(readHandling(db(), recno), h);
}

TEST_F(DeadlinesTest, TheControllersDataAreOnePerDatabase) {
  EXPECT_TRUE(readController(db()).isEmpty());
  // Without any data the heading still has one line, so a caller can't take an empty controller to
  // mean an empty heading.
  EXPECT_EQ(controllerHeading(readController(db())).size(), 1u);
  Controller c = readController(db());
  c.name = "Biuro Rachunkowe „Żuraw” sp. z o.o.";
  c.address = "ul. Długa 1\n00-950 Warszawa";
  c.nip = "526-000-12-46";
  c.regon = "012345675";
  c.contact = "Jan Kowalski, iod@example.pl";
  ASSERT_TRUE(saveController(db(), c));
  auto other = openAgain();
  Controller theirs = readController(*other);
  EXPECT_EQ(theirs, c);
  const auto heading = controllerHeading(theirs);
  ASSERT_EQ(heading.size(), 2u);
  // The line break in the address becomes a comma and a space, so that the whole controller fits
  // one line; the numbers keep the dashes they were typed with.
  EXPECT_EQ(heading[0],
            "Administrator danych: Biuro Rachunkowe „Żuraw” sp. z o.o., ul. Długa 1, 00-950 Warszawa; NIP "
            "526-000-12-46, REGON 012345675");
  EXPECT_EQ(heading[1], "Inspektor ochrony danych / osoba kontaktowa: Jan Kowalski, iod@example.pl");
  theirs.contact = "Anna Nowak";
  ASSERT_TRUE(saveController(*other, theirs));
  // `c` was last saved before theirs, so it is stale and the save returns false, leaving the other
  // session's contact in place.
  c.contact = "Nadpisane";
  EXPECT_FALSE(saveController(db(), c));
  EXPECT_EQ(readController(db()).contact, "Anna Nowak");
  // The weighted sum of the first nine digits is 230, which leaves 10 when divided by 11, and no
  // single check digit can equal that. `c` is still stale here, yet the save throws instead of
  // returning false: the wrong number is reported first.
  c.nip = "1234567890";
  EXPECT_THROW(saveController(db(), c), Error);
}

// Every save of the controller's data is recorded in the history, as record
// 1 of its table: the first with what it gives, later ones with what they
// change; a refused save adds nothing, and the chain verifies.
TEST_F(DeadlinesTest, EachSaveOfTheControllersDataIsRecorded) {
  const std::string table(controllerTable().name);
  Controller c = readController(db());
  c.name = "Biuro Rachunkowe „Żuraw” sp. z o.o.";
  c.nip = "526-000-12-46";
  ASSERT_TRUE(saveController(db(), c));
  c.nip = "5260001246";
  c.contact = "Jan Kowalski";
  ASSERT_TRUE(saveController(db(), c));
  Controller stale = c;
  --stale.version;
  stale.name = "Nadpisane";
  EXPECT_FALSE(saveController(db(), stale));
  ASSERT_TRUE(saveController(db(), c));  // as it was: nothing to record

  const auto entries = history::ofRecord(db(), table, 1);
  ASSERT_EQ(entries.size(), 2u);
  using Change = std::tuple<std::string, std::optional<Value>, std::optional<Value>>;
  const auto changesOf = [](const history::Entry& e) {
    std::vector<Change> out;
    for (const history::FieldChange& f : e.changes) out.emplace_back(f.field, f.before, f.after);
    return out;
  };
  EXPECT_EQ(entries[1].kind, history::Kind::New);
  EXPECT_EQ(changesOf(entries[1]), (std::vector<Change>{{"NAZWA", std::nullopt, Value(c.name)},
                                                        {"NIP", std::nullopt, Value("526-000-12-46")}}));
  EXPECT_EQ(entries[0].kind, history::Kind::Save);
  EXPECT_EQ(changesOf(entries[0]), (std::vector<Change>{{"NIP", Value("526-000-12-46"), Value("5260001246")},
                                                        {"KONTAKT", Value(""), Value("Jan Kowalski")}}));
  EXPECT_TRUE(history::verify(db()).whole);
}

TEST(ControllerNumbers, NipAndRegonAreCheckedByTheirCheckDigits) {
  struct Case {
    const char* text;
    bool nip, regon;  // right as a NIP, as a REGON
  };
  // For 5260001246 the weighted sum is 127, and 127 mod 11 is 6, the last digit; ending in 7 it
  // fails. For 012345675 it is 148, leaving 5. An empty text passes both checks, as the numbers
  // need not be given, and dashes or spaces between the digits of a NIP don't count.
  const Case cases[] = {
      {"", true, true},
      {"5260001246", true, false},
      {"526-000-12-46", true, false},
      {"526 000 12 46", true, false},
      {"5260001247", false, false},
      {"526000124", false, false},
      {"012345675", false, true},
      {"012345676", false, false},
      {"12345678512347", false, true},
      {"12345678512348", false, false},
      {"52600012A6", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nipProblem(c.text).empty(), c.nip) << c.text;
    EXPECT_EQ(regonProblem(c.text).empty(), c.regon) << c.text;
  }
}

TEST(BreachClock, TheTimeLeftAndTheDelayAroundTheDeadline) {
  rodo::test::WarsawTime warsaw;
  BreachHandling h;
  h.discovered = local(2024, 3, 29, 14, 0);  // winter time; the deadline falls in summer time
  const Instant deadline = *notificationDeadline(h);
  EXPECT_EQ(displayLocal(deadline), "01.04.2024 15:00");
  struct Case {
    seconds fromDeadline;
    const char* text;
  };
  const Case cases[] = {
      {-hours{72}, "zostało 72 godz."},
      {-hours{14} - minutes{59}, "zostało 14 godz."},
      // Twelve hours before it, the deadline is near.
      {-hours{12} - seconds{1}, "zostało 12 godz."},
      {-hours{12}, "pilne: zostało 12 godz."},
      {-hours{1}, "pilne: zostało 1 godz."},
      {-minutes{59} - seconds{59}, "pilne: zostało 60 min"},
      {-seconds{30}, "pilne: zostało 1 min"},
      {seconds{0}, "termin upływa teraz"},
      {seconds{1}, "po terminie o 1 min"},
      {minutes{5}, "po terminie o 5 min"},
      {hours{5} + minutes{40}, "po terminie o 5 godz."},
  };
  for (const Case& c : cases) EXPECT_EQ(clockText(h, true, deadline + c.fromDeadline), c.text) << c.text;
  EXPECT_EQ(clockText(h, false, deadline), "");
  BreachHandling unknown;
  EXPECT_EQ(clockText(unknown, true, deadline), "brak czasu wykrycia");
  // Notified: the clock stops, whenever it is read.
  h.notified = true;
  h.notifiedAt = deadline;
  EXPECT_EQ(clockText(h, true, deadline + hours{100}), "zgłoszono");
  EXPECT_FALSE(notifiedLate(h, deadline));
  EXPECT_TRUE(notifiedLate(h, deadline + seconds{1}));
  h.notifiedAt = deadline + minutes{1};
  EXPECT_EQ(clockText(h, true, deadline), "zgłoszono po terminie");
  BreachHandling reasoned;
  reasoned.discovered = h.discovered;
  reasoned.notNotifiedWhy = "Mało prawdopodobne ryzyko";
  EXPECT_EQ(clockText(reasoned, true, deadline), "nie zgłoszono (z uzasadnieniem)");
}

TEST_F(DeadlinesTest, TheStartScreenListsWhatNeedsAttentionMostUrgentFirst) {
  const Instant now = local(2024, 6, 14, 12, 0);  // Friday noon
  const Date today = Date::fromYmd(2024, 6, 14);
  auto day = [&](int offset) { return Date::fromDays(today.days() + offset); };
  // Breaches: discovered yesterday 14:00 (50 hours left), four days ago (27
  // hours late), one notified, one closed, one without any handling, one
  // as old as that but older than the days listed, one whose persons are to
  // be informed.
  const long long yesterday = breach(db(), day(-1), true, false, "Wczoraj");
  const long long earlier = breach(db(), day(-4), true, false, "Przed czterema dniami");
  const long long notified = breach(db(), day(-1), true, false, "Zgłoszone");
  const long long closed = breach(db(), day(-1), true, true, "Zamknięte");
  const long long unhandled = breach(db(), day(-2), true, false, "Bez obsługi");
  // One day beyond the limit for breaches without a handling, so it must appear under neither of
  // its two duties.
  breach(db(), day(-kUnhandledBreachDays - 1), true, true, "Stare");
  const long long inform = breach(db(), day(-3), false, true, "Do zawiadomienia");
  breach(db(), day(-1), false, false, "Bez obowiązków");
  // Reads before it saves, so it can be used again on a breach that already has a handling, as
  // happens at the end of this test.
  auto handle = [&](long long recno, Instant found, auto change) {
    BreachHandling h = readHandling(db(), recno);
    h.discovered = found;
    change(h);
    ASSERT_EQ(saveHandling(db(), h), HandlingSave::Saved);
  };
  handle(yesterday, local(2024, 6, 13, 14, 0), [](BreachHandling&) {});
  handle(earlier, local(2024, 6, 10, 9, 0), [](BreachHandling&) {});
  handle(notified, local(2024, 6, 13, 8, 0), [&](BreachHandling& h) {
    h.notified = true;
    h.notifiedAt = now;
  });
  // Closing alone takes the breach off the list, although both duties are set and neither is
  // marked as done.
  handle(closed, local(2024, 6, 13, 8, 0), [](BreachHandling& h) { h.closed = true; });
  handle(inform, local(2024, 6, 11, 8, 0), [](BreachHandling&) {});
  // Authorizations ending either side of today, and out of the window.
  const long long endsNextWeek =
      appendRecord(db(), "RUP", {{"NAZWISKO", Value("Nowak")}, {"IMIE", Value("Anna")}, {"UP_DO", Value(day(7))}});
  const long long ended = appendRecord(db(), "RUP", {{"NAZWISKO", Value("Kowal")}, {"UP_DO", Value(day(-30))}});
  const long long endsToday = appendRecord(db(), "RUP", {{"NAZWISKO", Value("Dziś")}, {"UP_DO", Value(today)}});
  appendRecord(db(), "RUP", {{"NAZWISKO", Value("Za długo")}, {"UP_DO", Value(day(31))}});
  appendRecord(db(), "RUP", {{"NAZWISKO", Value("Dawno")}, {"UP_DO", Value(day(-31))}});
  appendRecord(db(), "RUP", {{"NAZWISKO", Value("Bezterminowo")}});
  // Processing activities: ended yesterday, ending today, no end.
  const long long processing = appendRecord(db(), "RCP", {{"NAZWA", Value("Kadry")}, {"PRZE_DO", Value(day(-1))}});
  // An activity is listed only once its end date has passed, so this one stays out, while the
  // authorization that ends today is listed.
  appendRecord(db(), "RCP", {{"NAZWA", Value("Płace")}, {"PRZE_DO", Value(today)}});
  appendRecord(db(), "RCP", {{"NAZWA", Value("Bez końca")}});

  const Attention a = attentionAt(db(), now);
  struct Expected {
    AttentionItem::Kind kind;
    long long recno;
    const char* text;
  };
  using K = AttentionItem::Kind;
  // The breach without a discovery time comes first, then the notifications by deadline (13.06
  // before 16.06), then the informing of persons. After these, authorizations and activities share
  // one order by end date: 15.05, 13.06, 14.06, 21.06.
  const Expected expected[] = {
      {K::Notification, unhandled,
       "Zgłoszenie naruszenia „Bez obsługi” z 12.06.2024 organowi nadzorczemu: nie podano "
       "czasu wykrycia"},
      {K::Notification, earlier,
       "Zgłoszenie naruszenia „Przed czterema dniami” z 10.06.2024 organowi nadzorczemu: po "
       "terminie o 27 godz. (termin 13.06.2024 09:00)"},
      {K::Notification, yesterday,
       "Zgłoszenie naruszenia „Wczoraj” z 13.06.2024 organowi nadzorczemu: zostało 50 "
       "godz. (termin 16.06.2024 14:00)"},
      {K::Informing, inform,
       "Zawiadomienie osób, których dotyczy naruszenie „Do zawiadomienia” z 11.06.2024: jeszcze "
       "nie zawiadomiono"},
      {K::Authorization, ended, "Upoważnienie „Kowal” wygasło 15.05.2024 (30 dni temu)"},
      {K::Processing, processing,
       "Czynność przetwarzania „Kadry”: data zakończenia 13.06.2024 minęła – sprawdź wpis "
       "w rejestrze"},
      {K::Authorization, endsToday, "Upoważnienie „Dziś” wygasa dziś, 14.06.2024"},
      {K::Authorization, endsNextWeek, "Upoważnienie „Nowak Anna” wygasa 21.06.2024 (za 7 dni)"},
  };
  // Fatal, because the loop below indexes the items by the expected count.
  ASSERT_EQ(a.items.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(a.items[i].kind, expected[i].kind) << i;
    EXPECT_EQ(a.items[i].recno, expected[i].recno) << i;
    EXPECT_EQ(attentionText(a.items[i], now), expected[i].text) << i;
  }
  EXPECT_EQ(a.moreAuthorizations + a.moreProcessing + a.moreBreaches, 0);

  // Notified now: its line goes; another session sees the same.
  handle(yesterday, local(2024, 6, 13, 14, 0), [&](BreachHandling& h) {
    h.notified = true;
    h.notifiedAt = now;
  });
  auto other = openAgain();
  EXPECT_EQ(attentionAt(*other, now).items.size(), std::size(expected) - 1);
}

TEST_F(DeadlinesTest, AKindWithManyRecordsListsTheFirstAndCountsTheRest) {
  const Instant now = local(2024, 6, 14, 12, 0);
  const Date today = Date::fromYmd(2024, 6, 14);
  {
    Database::Transaction t(db());
    // The end dates run against the record numbers: "Osoba 0" ends in 12 days, "Osoba 11"
    // tomorrow. A list in record order would therefore fail; with a limit of 5, numbers 11 down to
    // 7 are listed and the other 7 are only counted.
    for (int i = 0; i < 12; ++i)
      appendRecord(
          db(), "RUP",
          {{"NAZWISKO", Value("Osoba " + std::to_string(i))}, {"UP_DO", Value(Date::fromDays(today.days() + 12 - i))}});
    t.commit();
  }
  const Attention a = attentionAt(db(), now, 5);
  ASSERT_EQ(a.items.size(), 5u);
  EXPECT_EQ(a.moreAuthorizations, 7);
  EXPECT_EQ(a.items.front().name, "Osoba 11");  // the soonest first
  EXPECT_EQ(a.items.back().name, "Osoba 7");
}

}  // namespace
}  // namespace rodo::data::testing
