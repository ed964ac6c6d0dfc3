// Work areas: opening and selecting, orders, positional access for browsers,
// appending and deleting, field kinds, input limits and transactions.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "rodo/data/history.h"
#include "test_support.h"

namespace rodo::data::testing {
namespace {

using std::string_literals::operator""s;

// Text of one field of the area's current record, so the walks below can compare plain strings.
std::string text(WorkArea& a, const char* field) { return a.field(field).asText(); }

class WorkAreaTest : public DataTest {};

TEST_F(WorkAreaTest, AreasAreNumberedFromOneWithExactlyOneCurrent) {
  // Number 0 stands for no current area: current() throws then, while currentNumber() just answers
  // 0.
  EXPECT_EQ(db().currentNumber(), 0);
  EXPECT_THROW(db().current(), Error);
  WorkArea& rcp = db().open("RCP");
  // Table names are matched ignoring case, and table() answers the upper-case form. The area
  // opened last becomes the current one, hence 2 below.
  WorkArea& rup = db().open("rup");
  EXPECT_EQ(rcp.number(), 1);
  EXPECT_EQ(rup.number(), 2);
  EXPECT_EQ(rup.table(), "RUP");
  EXPECT_EQ(db().currentNumber(), 2);
  db().select(1);
  EXPECT_EQ(&db().current(), &rcp);
  // Closing an area that is not current leaves the current one alone. Closing the current one, as
  // with area 1 below, leaves none.
  db().close(2);
  EXPECT_EQ(db().currentNumber(), 1);
  // A closed number can be asked about without an error through area(), which answers null;
  // selecting it throws.
  EXPECT_EQ(db().area(2), nullptr);
  EXPECT_THROW(db().select(2), Error);
  db().close(1);
  EXPECT_EQ(db().currentNumber(), 0);
  // A number kept by someone never comes to mean another table.
  EXPECT_EQ(db().open("RNP").number(), 3);
  EXPECT_THROW(db().open("NIEMA"), Error);
  EXPECT_THROW(db().open("RCP; DROP TABLE RCP"), Error);
}

TEST_F(WorkAreaTest, EmptyTableIsAtItsEndWithEmptyFields) {
  // With no record to stand on, fields still answer the empty value of their kind: "" for text, an
  // empty date, false for a flag. Skipping either way stays at the end.
  WorkArea& a = db().open("RNP");
  EXPECT_TRUE(a.atEnd());
  EXPECT_EQ(a.count(), 0);
  EXPECT_EQ(a.recnoAt(0), 0);
  EXPECT_EQ(a.field("RODZAJ"), Value(""));
  EXPECT_EQ(a.field("DATA"), Value(Date()));
  EXPECT_EQ(a.field("OB_NAD"), Value(false));
  a.skip(1);
  a.skip(-1);
  EXPECT_TRUE(a.atEnd());
}

TEST_F(WorkAreaTest, WalksInRecordOrderAndInSortOrder) {
  // The sources are named backwards: record 1 is "Źródło 00005" and record 5 is "Źródło 00001".
  // Record order and name order are therefore exact opposites, and a walk in the wrong one cannot
  // pass.
  fillSources(db(), 5);
  WorkArea& a = db().open("ZRODLO");
  std::vector<std::string> walked;
  for (a.goTop(); !a.atEnd(); a.skip(1)) walked.push_back(text(a, "ZRODLO"));
  EXPECT_EQ(walked,
            (std::vector<std::string>{"Źródło 00005", "Źródło 00004", "Źródło 00003", "Źródło 00002", "Źródło 00001"}));
  a.setOrder(1);
  walked.clear();
  // Skipping back past the first record also ends in atEnd(), which is what stops this loop. Order
  // 1 read from the bottom gives 00005 down to 00001.
  for (a.goBottom(); !a.atEnd(); a.skip(-1)) walked.push_back(text(a, "ZRODLO"));
  EXPECT_EQ(walked,
            (std::vector<std::string>{"Źródło 00005", "Źródło 00004", "Źródło 00003", "Źródło 00002", "Źródło 00001"}));
  a.goTop();
  a.skip(2);
  EXPECT_EQ(text(a, "ZRODLO"), "Źródło 00003");
  // From 00003 only two records follow, so a skip of 10 stops at the end and does not stay on the
  // last record.
  a.skip(10);
  EXPECT_TRUE(a.atEnd());
  // The end counts as one place past the last record: one step back is 00005, two are 00004.
  a.skip(-2);  // back from the end
  EXPECT_EQ(text(a, "ZRODLO"), "Źródło 00004");
  // A number that no record has puts the area at its end. Record 2 below is found by number
  // whatever the order, and is named 00004.
  a.goTo(99);
  EXPECT_TRUE(a.atEnd());
  a.goTo(2);
  EXPECT_EQ(text(a, "ZRODLO"), "Źródło 00004");
  // This table has orders 0 and 1 only. A refused number throws and leaves the order set before,
  // still 1 at the end.
  EXPECT_THROW(a.setOrder(2), Error);
  EXPECT_THROW(a.setOrder(-1), Error);
  EXPECT_EQ(a.order(), 1);
}

TEST_F(WorkAreaTest, DateOrderPutsEmptyDatesFirstAndBreaksTiesByRecordNumber) {
  WorkArea& a = db().open("RZP");
  const Date d1 = Date::fromYmd(2024, 3, 1), d2 = Date::fromYmd(2023, 1, 1);
  // Records 1 to 5 in turn. Sorted by date: the empty ones 2 and 4, then 3 (2023), then 1 and 5,
  // which share a day and stay in record order.
  const std::vector<Value> withdrawn = {Value(d1), Value(Date()), Value(d2), Value(Date()), Value(d1)};
  for (const Value& v : withdrawn) {
    const long long r = a.append();
    // setField is refused unless this session holds the lock of the record.
    ASSERT_TRUE(db().tryLock("RZP", r));
    a.setField("DATA_W", v);
  }
  a.setOrder(3);  // DATA_W
  const std::vector<long long> expected = {2, 4, 3, 1, 5};
  std::vector<long long> forward, backward;
  for (a.goTop(); !a.atEnd(); a.skip(1)) forward.push_back(a.recno());
  // Each record goes in at the front, so a walk from the bottom comes out in forward order and can
  // be compared with the same list. Ties must be reversed too: 5 is met before 1.
  for (a.goBottom(); !a.atEnd(); a.skip(-1)) backward.insert(backward.begin(), a.recno());
  EXPECT_EQ(forward, expected);
  EXPECT_EQ(backward, expected);
  for (long long row = 0; row < 5; ++row) {
    EXPECT_EQ(a.recnoAt(row), expected[static_cast<std::size_t>(row)]) << row;
  }
  a.refresh();  // rowOf without the page cache
  for (long long row = 0; row < 5; ++row) EXPECT_EQ(a.rowOf(expected[static_cast<std::size_t>(row)]), row);
  // No record 77 exists; rowOf answers -1 here, since 0 is a real row.
  EXPECT_EQ(a.rowOf(77), -1);
}

// Positional access on a table of thousands: rows in every region, in an
// order that makes the pages anchor at the top, the bottom and each other.
class PositionTest : public DataTest {
 protected:
  static constexpr long long kRows = 5000;
  // Runs before each test, so every one starts from the same 5000 records, whatever an earlier one
  // added, deleted or renamed. The database has to be set up before it is filled.
  void SetUp() override {
    RODO_DATA_SETUP();
    fillSources(db(), kRows);
  }
  // Record at a row of order 1 (by name) while no record was added or taken.
  static long long byName(long long row) { return kRows - row; }
};

TEST_F(PositionTest, RecordAtEveryKindOfRow) {
  WorkArea& a = db().open("ZRODLO");
  a.setOrder(1);
  EXPECT_EQ(a.count(), kRows);
  // The sequence matters: the last row is read first, then the top, then rows on both sides of the
  // mark 64 rows in from each end (5000 - 64 = 4936), then the middle and direct neighbours. Each
  // read finds different pages already known.
  for (long long row : {4999LL, 0LL, 4936LL, 4935LL, 63LL, 64LL, 2500LL, 1234LL, 3000LL, 2999LL, 1LL, 4998LL}) {
    EXPECT_EQ(a.recnoAt(row), byName(row)) << "row " << row;
  }
  // Rows before the first or past the last answer 0, which is no record's number.
  EXPECT_EQ(a.recnoAt(kRows), 0);
  EXPECT_EQ(a.recnoAt(-1), 0);
  for (long long row : {0LL, 2500LL, 4999LL, 700LL}) {
    // Forgets the known pages each time, so that rowOf has to work out the row and cannot look it
    // up among those just read.
    a.refresh();
    EXPECT_EQ(a.rowOf(byName(row)), row) << "row " << row;
  }
  // In record order row r holds record r + 1, as nothing was deleted. Changing the order must also
  // drop what was known of rows in order 1, where row 0 held record 5000.
  a.setOrder(0);
  EXPECT_EQ(a.recnoAt(0), 1);
  EXPECT_EQ(a.recnoAt(4999), kRows);
  EXPECT_EQ(a.recnoAt(2222), 2223);
  EXPECT_EQ(a.rowOf(2223), 2222);
}

TEST_F(PositionTest, RowsFollowAnAppendAndADelete) {
  WorkArea& a = db().open("ZRODLO");
  a.setOrder(1);
  // These reads make pages known at the top, the bottom and the middle before anything changes.
  // Without them the checks below would not show whether old pages are given up.
  ASSERT_EQ(a.recnoAt(0), byName(0));
  ASSERT_EQ(a.recnoAt(4999), byName(4999));
  ASSERT_EQ(a.recnoAt(2500), byName(2500));

  // The new name comes before 00001, so every older record moves down one row: what was at 2500 is
  // now at 2501, and the last row is 5000.
  const long long added = appendText(db(), a, "ZRODLO", "Źródło 00000");  // sorts first
  EXPECT_EQ(a.count(), kRows + 1);
  EXPECT_EQ(a.recnoAt(0), added);
  EXPECT_EQ(a.recnoAt(2501), byName(2500));
  EXPECT_EQ(a.recnoAt(kRows), byName(4999));
  EXPECT_EQ(a.rowOf(added), 0);

  a.goTo(byName(2500));
  a.deleteCurrent();
  // The deleted record stood at row 2501 after the append. The next one, byName(2501), moves up
  // from 2502 into its place, while the rows above keep theirs.
  EXPECT_EQ(a.recno(), byName(2501));  // moved to the next in its order
  EXPECT_EQ(a.count(), kRows);
  EXPECT_EQ(a.recnoAt(2501), byName(2501));
  EXPECT_EQ(a.recnoAt(kRows - 1), byName(4999));
}

TEST_F(PositionTest, RowsFollowAChangedSortField) {
  WorkArea& a = db().open("ZRODLO");
  // A second area of the same session with pages of its own. It takes no part in the write, yet
  // its rows must follow it just as those of the first do.
  WorkArea& b = db().open("ZRODLO");
  for (WorkArea* w : {&a, &b}) {
    w->setOrder(1);
    ASSERT_EQ(w->recnoAt(0), byName(0));
    ASSERT_EQ(w->recnoAt(kRows - 1), byName(kRows - 1));
  }
  // Record 5000, named "Źródło 00001", first in order 1.
  const long long moved = byName(0);
  a.goTo(moved);
  ASSERT_TRUE(db().tryLock("ZRODLO", moved));
  a.setField("ZRODLO", a.field("ZRODLO"));  // the same value: nothing moves
  EXPECT_EQ(a.rowOf(moved), 0);
  // Ż sorts after Ź in Polish, so the record goes from row 0 to row 4999 and all the others move
  // up by one. The number of records stays the same, so a changed count cannot give the move away.
  a.setField("ZRODLO", Value("Żywiec, na końcu"));
  for (WorkArea* w : {&a, &b}) {
    EXPECT_EQ(w->recnoAt(0), byName(1));
    EXPECT_EQ(w->recnoAt(kRows - 1), moved);
    EXPECT_EQ(w->rowOf(moved), kRows - 1);
  }
  b.goTo(moved);
  EXPECT_EQ(b.field("ZRODLO"), Value("Żywiec, na końcu"));
}

TEST_F(PositionTest, ChangesCommittedByAnotherSessionAreSeen) {
  WorkArea& a = db().open("ZRODLO");
  // Count and last row are read before the other session writes, so that this session holds an
  // answer that will be out of date.
  ASSERT_EQ(a.count(), kRows);
  ASSERT_EQ(a.recnoAt(kRows - 1), kRows);
  {
    // The second session lives only in this block; its change is committed and the session closed
    // before the checks.
    auto other = openAgain();
    WorkArea& b = other->open("ZRODLO");
    appendText(*other, b, "ZRODLO", "Nowe");
  }
  // SQLite sees another session's commit at the next call. A PostgreSQL
  // session learns of it from the server's change notice, which may still be
  // on its way, and looks itself at most 50 ms after its last look.
  for (int i = 0; pg() && i < 200 && a.count() != kRows + 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(a.count(), kRows + 1);
  // The area is in record order, where the new record, number 5001, takes the row after the old
  // last one.
  EXPECT_EQ(a.recnoAt(kRows), kRows + 1);
}

// Rows a walk keeps are decoded again over what they held: each field that
// another session changed (to another value, to the empty one and back)
// shows its new value on the next screen, the others keep theirs.
TEST_F(WorkAreaTest, ARecordWalkedAgainShowsEveryFieldAnotherSessionChanged) {
  const Date day = Date::fromYmd(2024, 2, 29);
  const struct {
    const char* field;
    Value value;
  } steps[] = {{"DATA", Value(day)},  {"RODZAJ", Value("Utrata")}, {"OB_NAD", Value(true)},     {"DATA", Value(Date())},
               {"RODZAJ", Value("")}, {"OB_NAD", Value(false)},    {"RODZAJ", Value("Utrata")}, {"DATA", Value(day)}};
  WorkArea& a = db().open("RNP");
  const long long r = a.append();
  // Rows are read through order 1. The only record stays at row 0 whatever its fields hold, so
  // goTo(recnoAt(0)) below reaches it at every step.
  a.setOrder(1);
  auto other = openAgain();
  WorkArea& b = other->open("RNP");
  // What the record should hold after the steps so far. It builds up: after the second step DATA
  // must still be the leap day while RODZAJ has become "Utrata".
  std::map<std::string, Value> expected{{"DATA", Value(Date())}, {"RODZAJ", Value("")}, {"OB_NAD", Value(false)}};
  for (const auto& step : steps) {
    ASSERT_EQ(a.count(), 1);
    a.goTo(a.recnoAt(0));
    for (const auto& [field, value] : expected) EXPECT_EQ(a.field(field), value) << field;
    b.goTo(r);
    // Lock, write and unlock in each step: the other session writes outside any transaction, so
    // the change is committed at once.
    ASSERT_TRUE(other->tryLock("RNP", r));
    b.setField(step.field, step.value);
    other->unlock("RNP", r);
    expected[step.field] = step.value;
    // A PostgreSQL session learns of another's commit from its change notice.
    for (int i = 0; pg() && i < 200 && a.field(step.field) != step.value; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      a.count();
      a.goTo(a.recnoAt(0));
    }
    // Count, then go to the record again, as a browser drawing its next screen does. With SQLite
    // the waiting loop above does not run, and this is the first look after the change.
    a.count();
    a.goTo(a.recnoAt(0));
    for (const auto& [field, value] : expected) EXPECT_EQ(a.field(field), value) << step.field << " -> " << field;
  }
}

TEST_F(WorkAreaTest, AppendMakesABlankRecordCurrent) {
  WorkArea& a = db().open("RNP");
  const long long r = a.append();
  EXPECT_EQ(a.recno(), r);
  EXPECT_FALSE(a.atEnd());
  EXPECT_EQ(a.field("RODZAJ"), Value(""));
  EXPECT_EQ(a.field("DATA"), Value(Date()));
  EXPECT_EQ(a.field("OB_OS"), Value(false));
  // Asks the table itself, since field() answers an empty date or text even where there is no
  // record. An empty date is stored as NULL, empty texts as '' and flags as false.
  EXPECT_EQ(store_->number("SELECT count(*) FROM RNP WHERE RECNO = " + std::to_string(r) +
                           " AND DATA IS NULL AND NOT OB_NAD AND NOT OB_OS AND RODZAJ = '' AND AKCJA = ''"),
            1);
}

TEST_F(WorkAreaTest, DeleteRemovesTheRecordForGood) {
  WorkArea& a = db().open("ZGODA");
  const long long first = appendText(db(), a, "ZGODA", "Marketing");
  const long long second = appendText(db(), a, "ZGODA", "Zażółć-ślad-do-usunięcia");
  a.goTo(second);
  a.deleteCurrent();
  // The deleted record was the last in its order, so there is no next one to move to and the area
  // is at its end.
  EXPECT_TRUE(a.atEnd());
  a.goTo(second);
  EXPECT_TRUE(a.atEnd());
  EXPECT_EQ(a.count(), 1);
  EXPECT_FALSE(db().holdsLock("ZGODA", second));
  // The number of a deleted record is never given again.
  EXPECT_GT(a.append(), second);
  a.goTo(first);
  a.deleteCurrent();
  // Three records were appended and two deleted: the one left is the blank record from the append
  // just above.
  EXPECT_EQ(a.count(), 1);
  // goTo of a deleted number succeeds but leaves nothing current; it is deleteCurrent that throws.
  EXPECT_THROW((a.goTo(first), a.deleteCurrent()), Error);  // nothing current

  EXPECT_EQ(store_->number("SELECT count(*) FROM ZGODA WHERE ZGODA LIKE 'Zażółć%'"), 0);
  // A deletion keeps the last values in the history; the erasure for good
  // takes them out of it too, and then nothing of the erased text stays in
  // an SQLite file.
  // (A server keeps a deleted row's bytes until vacuum reuses them: its
  // disks are the administrator's.)
  ASSERT_EQ(history::erase(db(), "ZGODA", second), "");
  // Only a store kept in a file can be searched for leftover bytes; with a server the test ends
  // here.
  if (!store_->file()) return;
  // The session is closed first, so the file is read with no connection of this test still working
  // on it.
  db_.reset();
  std::FILE* f = std::fopen(store_->file()->c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string bytes;
  char buf[4096];
  // The pieces are joined before the search, as the text could lie across the border of two reads.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  EXPECT_EQ(bytes.find("Zażółć-ślad-do-usunięcia"), std::string::npos);
}

// What is written to a field and what it reads back as. The two differ where the field converts:
// no value becomes the empty value of the field's kind, the number 12 in a text field becomes
// "12".
struct RoundTrip {
  const char* table;
  const char* field;
  Value written;
  Value read;
};

// GoogleTest finds this by its name and argument type and uses it to show the parameter of a test.
void PrintTo(const RoundTrip& c, std::ostream* os) {
  *os << c.table << "." << c.field << " := " << c.written.kindName() << " \"" << printable(c.written.toText()) << "\"";
}

class FieldKindTest : public DataTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(FieldKindTest, ValueSurvivesTheFile) {
  const RoundTrip& c = GetParam();
  WorkArea& a = db().open(c.table);
  const long long r = a.append();
  ASSERT_TRUE(db().tryLock(c.table, r));
  a.setField(c.field, c.written);
  // Checked twice: here in the area that wrote it, where the value must already be in the field's
  // own kind, and after reopening, where it can only come from the store.
  EXPECT_EQ(a.field(c.field), c.read);
  reopen();
  WorkArea& b = db().open(c.table);
  b.goTo(r);
  EXPECT_EQ(b.field(c.field), c.read);
}

// A day that exists only in leap years; the day after it in the same month, 2024-02-30, is among
// the refused values further down.
const Date kLeapDay = Date::fromYmd(2024, 2, 29);

INSTANTIATE_TEST_SUITE_P(
    Kinds, FieldKindTest,
    ::testing::Values(
        RoundTrip{"RNP", "DATA", Value(kLeapDay), Value(kLeapDay)},
        RoundTrip{"RNP", "DATA", Value(Date()), Value(Date())}, RoundTrip{"RNP", "DATA", Value(), Value(Date())},
        RoundTrip{"RNP", "data", Value("2024-02-29"), Value(kLeapDay)},
        RoundTrip{"RNP", "DATA", Value("  "), Value(Date())}, RoundTrip{"RNP", "OB_NAD", Value(true), Value(true)},
        RoundTrip{"RNP", "OB_OS", Value(false), Value(false)}, RoundTrip{"RNP", "OB_OS", Value(), Value(false)},
        RoundTrip{"RZP", "NAZWISKO", Value("Źdźbło-Łęcka"), Value("Źdźbło-Łęcka")},
        RoundTrip{"RZP", "POWOD_W", Value("wiersz 1\r\nwiersz 2\t "), Value("wiersz 1\r\nwiersz 2\t ")},
        RoundTrip{"RZP", "IMIE", Value(), Value("")},
        RoundTrip{"RCP", "WSP_ADM", Value("Firma „Ósemka” Sp. z o.o."), Value("Firma „Ósemka” Sp. z o.o.")},
        RoundTrip{"RCP", "P_USUN", Value(12), Value("12")},
        RoundTrip{"KLIENCI", "NAZWA", Value("Żuławy S.A."), Value("Żuławy S.A.")}));

// A PostgreSQL text cannot hold a NUL character: there the write is refused
// with a message and nothing is written (libpq would cut the text short
// without a word); an SQLite file keeps it.
TEST_F(WorkAreaTest, TextWithANulCharacter) {
  // The s suffix keeps the full length of 3. A plain literal turned into a string would stop at
  // the NUL, and the test would write just "a".
  const std::string nul = "a\0b"s;
  WorkArea& a = db().open("RZP");
  const long long r = a.append();
  ASSERT_TRUE(db().tryLock("RZP", r));
  const long long before = db().writeCount();
  if (pg()) {
    try {
      a.setField("IMIE", Value(nul));
      // Reached only if the write did not throw.
      ADD_FAILURE() << "written";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("znak NUL"), std::string::npos) << e.what();
    }
    EXPECT_EQ(db().writeCount(), before);
    // The added bar makes the empty text visible: a text cut at the NUL would read "a|".
    EXPECT_EQ(store_->text("SELECT IMIE || '|' FROM RZP"), "|");
    return;
  }
  a.setField("IMIE", Value(nul));
  reopen();
  WorkArea& b = db().open("RZP");
  // No goTo is needed: a newly opened area stands on its first record, here the only one.
  EXPECT_EQ(b.field("IMIE"), Value(nul));
}

// A value the field must refuse, or a field name the table does not have.
struct BadWrite {
  const char* table;
  const char* field;
  Value value;
};

void PrintTo(const BadWrite& c, std::ostream* os) {
  *os << c.table << "." << c.field << " := " << c.value.kindName() << " \"" << printable(c.value.toText()) << "\"";
}

class BadWriteTest : public DataTest, public ::testing::WithParamInterface<BadWrite> {};

TEST_P(BadWriteTest, IsRefusedAndNothingIsWritten) {
  const BadWrite& c = GetParam();
  WorkArea& a = db().open(c.table);
  const long long r = a.append();
  ASSERT_TRUE(db().tryLock(c.table, r));
  // Taken after the append and the lock, so that only the refused write could change it.
  const long long before = db().writeCount();
  EXPECT_THROW(a.setField(c.field, c.value), Error);
  EXPECT_EQ(db().writeCount(), before);
}

// Unlike numbers in a text field, which become text, nothing is converted here: a date field takes
// no flag and no impossible day, a flag takes neither "T" nor 1, a text takes neither a date nor
// an array. The last name is no field either, although it would read as part of an SQL statement.
INSTANTIATE_TEST_SUITE_P(Values, BadWriteTest,
                         ::testing::Values(BadWrite{"RNP", "DATA", Value("jutro")},
                                           BadWrite{"RNP", "DATA", Value("2024-02-30")},
                                           BadWrite{"RNP", "DATA", Value(true)}, BadWrite{"RNP", "OB_NAD", Value("T")},
                                           BadWrite{"RNP", "OB_NAD", Value(1)},
                                           BadWrite{"RZP", "NAZWISKO", Value(Date::fromYmd(2024, 1, 1))},
                                           BadWrite{"RZP", "NAZWISKO", Value::array({Value("x")})},
                                           BadWrite{"RZP", "NIEMA", Value("x")},
                                           BadWrite{"RZP", "NAZWISKO = 'x', IMIE", Value("x")}));

struct Limit {
  const char* table;
  const char* field;
  // A string, since one character may take several bytes in UTF-8: two for Ź, three for €.
  std::string character;
  int count;
  bool accepted;
};

void PrintTo(const Limit& c, std::ostream* os) {
  *os << c.table << "." << c.field << " := " << c.count << " x " << c.character;
}

class InputLimitTest : public DataTest, public ::testing::WithParamInterface<Limit> {};

TEST_P(InputLimitTest, CountsCharactersNotBytes) {
  const Limit& c = GetParam();
  std::string value;
  for (int i = 0; i < c.count; ++i) value += c.character;
  WorkArea& a = db().open(c.table);
  // append() answers the new record's number, which is locked in the same step; the record stays
  // current for the write.
  ASSERT_TRUE(db().tryLock(c.table, a.append()));
  if (c.accepted) {
    a.setField(c.field, Value(value));
    EXPECT_EQ(text(a, c.field), value);
  } else {
    EXPECT_THROW(a.setField(c.field, Value(value)), Error);
    // A text over the limit is refused whole, not cut to fit: the field stays empty.
    EXPECT_EQ(text(a, c.field), "");
  }
}

// Pairs at the limit and one past it. NAZWISKO takes 50 characters, be they 50 bytes of "a" or 100
// bytes of Ź, and refuses 51 of either; a limit in bytes would treat the two letters differently.
INSTANTIATE_TEST_SUITE_P(
    Limits, InputLimitTest,
    ::testing::Values(Limit{"RZP", "NAZWISKO", "Ź", 50, true}, Limit{"RZP", "NAZWISKO", "Ź", 51, false},
                      Limit{"RZP", "NAZWISKO", "a", 50, true}, Limit{"RZP", "NAZWISKO", "a", 51, false},
                      Limit{"ZGODA", "ZGODA", "ż", 25, true}, Limit{"ZGODA", "ZGODA", "ż", 26, false},
                      Limit{"RCP", "NAZWA", "€", 100, true}, Limit{"RCP", "NAZWA", "€", 101, false},
                      Limit{"ZGODA", "TRESC", "ą", 10000, true}));

TEST_F(WorkAreaTest, WritingNeedsTheRecordLockOfThisSession) {
  WorkArea& a = db().open("ZRODLO");
  const long long r = a.append();
  EXPECT_THROW(a.setField("ZRODLO", Value("bez blokady")), Error);
  auto other = openAgain();
  // The lock must belong to the writing session: one held by another session does not do.
  ASSERT_TRUE(other->tryLock("ZRODLO", r));
  EXPECT_THROW(a.setField("ZRODLO", Value("cudza blokada")), Error);
  other->unlock("ZRODLO", r);
  // Neither the append nor the two refused writes are counted.
  EXPECT_EQ(db().writeCount(), 0);
  ASSERT_TRUE(db().tryLock("ZRODLO", r));
  a.setField("ZRODLO", Value("z blokadą"));
  // Writing the value a field already holds still counts as a write, hence 2.
  a.setField("ZRODLO", Value("z blokadą"));
  EXPECT_EQ(db().writeCount(), 2);
  db().unlock("ZRODLO", r);
  EXPECT_THROW(a.setField("ZRODLO", Value("po zwolnieniu")), Error);
  EXPECT_EQ(text(a, "ZRODLO"), "z blokadą");
}

TEST_F(WorkAreaTest, WritingARecordDeletedByAnotherSessionIsAnError) {
  WorkArea& a = db().open("ZRODLO");
  const long long r = appendText(db(), a, "ZRODLO", "x");
  {
    auto other = openAgain();
    WorkArea& b = other->open("ZRODLO");
    b.goTo(r);
    b.deleteCurrent();
  }
  // The lock is on a number and is granted even though the record is gone, so the error below
  // comes from the write itself, which finds nothing to change.
  ASSERT_TRUE(db().tryLock("ZRODLO", r));
  EXPECT_THROW(a.setField("ZRODLO", Value("y")), Error);
  // The one write is the text set by appendText; the failed one adds nothing.
  EXPECT_EQ(db().writeCount(), 1);
}

TEST_F(WorkAreaTest, RolledBackTransactionLeavesNothing) {
  WorkArea& a = db().open("ZGODA");
  const long long kept = appendText(db(), a, "ZGODA", "przed");
  {
    // Never committed: leaving the block rolls back the append and the change to the older record
    // together.
    Database::Transaction t(db());
    const long long r = a.append();
    ASSERT_TRUE(db().tryLock("ZGODA", r));
    a.setField("ZGODA", Value("nowa"));
    a.goTo(kept);
    ASSERT_TRUE(db().tryLock("ZGODA", kept));
    a.setField("ZGODA", Value("zmieniona"));
    // Leaves the area standing on the record that the rollback is about to take away.
    a.goTo(r);
  }
  EXPECT_TRUE(a.atEnd());  // its record is gone with the transaction
  EXPECT_EQ(a.count(), 1);
  a.goTo(kept);
  EXPECT_EQ(text(a, "ZGODA"), "przed");
}

TEST_F(WorkAreaTest, RollbackReleasesLocksTakenInsideOnly) {
  WorkArea& a = db().open("ZGODA");
  const long long before = appendText(db(), a, "ZGODA", "przed");
  ASSERT_TRUE(db().tryLock("ZGODA", before));
  // Declared outside the try block, as the number is needed after the transaction is gone.
  long long inside = 0;
  try {
    Database::Transaction t(db());
    inside = a.append();
    ASSERT_TRUE(db().tryLock("ZGODA", inside));
    // The field takes 25 characters, so this throws and the commit is passed over. The transaction
    // is rolled back as the exception leaves the block, before the handler runs.
    a.setField("ZGODA", Value(std::string(30, 'x')));  // over the limit: the save step stops here
    t.commit();
  } catch (const Error&) {
  }
  EXPECT_FALSE(db().holdsLock("ZGODA", inside));
  EXPECT_TRUE(db().holdsLock("ZGODA", before));
  // Another session confirms what holdsLock says: it gets the lock given back by the rollback, and
  // is refused the one taken before the transaction began.
  auto other = openAgain();
  EXPECT_TRUE(other->tryLock("ZGODA", inside));
  EXPECT_FALSE(other->tryLock("ZGODA", before));
}

TEST_F(WorkAreaTest, NestedTransactionsUndoOnlyTheirOwnPart) {
  WorkArea& a = db().open("ZRODLO");
  {
    Database::Transaction outer(db());
    appendText(db(), a, "ZRODLO", "zewnętrzna");
    {
      // Ends without a commit, so its record goes while the outer transaction and its own record
      // carry on.
      Database::Transaction inner(db());
      appendText(db(), a, "ZRODLO", "wewnętrzna, wycofana");
    }
    {
      Database::Transaction inner(db());
      appendText(db(), a, "ZRODLO", "wewnętrzna, zatwierdzona");
      inner.commit();
    }
    outer.commit();
  }
  // A new session reads only what was really committed. The names come in record order, the outer
  // one first.
  reopen();
  WorkArea& b = db().open("ZRODLO");
  std::vector<std::string> names;
  for (b.goTop(); !b.atEnd(); b.skip(1)) names.push_back(text(b, "ZRODLO"));
  EXPECT_EQ(names, (std::vector<std::string>{"zewnętrzna", "wewnętrzna, zatwierdzona"}));

  {
    Database::Transaction outer(db());
    {
      Database::Transaction inner(db());
      appendText(db(), b, "ZRODLO", "tylko wewnątrz");
      // Committing the inner part only hands it to the outer transaction. That one ends without a
      // commit, so this record goes too and the count stays 2.
      inner.commit();
    }
  }
  EXPECT_EQ(b.count(), 2);
}

}  // namespace
}  // namespace rodo::data::testing
