// XQL and XQLPARSE: literals that survive anything a user can type, the
// parser's refusals, trailing-blank equality and which work area is current
// around a query.
#include "xql.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "comma_locale.h"
#include "rodo/runtime/functions.h"
#include "rodo/runtime/host.h"
#include "test_support.h"

namespace rodo::data::testing {
namespace {

using std::string_literals::operator""s;

// Zero or a negative n gives the empty string. The length grows in bytes: "ą'" is three bytes in
// UTF-8, so 5000 copies make 15,000 bytes with 5000 quotes to double.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct LiteralCase {
  Value value;
  const char* literal;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LiteralCase. A failing case is then shown by its literal and not as raw bytes.
void PrintTo(const LiteralCase& c, std::ostream* os) { *os << c.literal; }

class LiteralTest : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(LiteralTest, IsWrittenAndReadBack) {
  const LiteralCase& c = GetParam();
  EXPECT_EQ(Database::literal(c.value), c.literal);
  // Parses the expected text, not the output of literal(), so writing and reading are each held to
  // the same fixed form and two matching mistakes cannot cancel out.
  const xql::Condition parsed = xql::parseCondition(std::string("POLE = ") + c.literal);
  EXPECT_EQ(parsed.field, "POLE");
  EXPECT_EQ(parsed.value, c.value);
}

// Under a decimal comma, as Qt leaves the C library for a Polish user.
TEST_P(LiteralTest, IsWrittenAndReadBackUnderACommaLocale) {
  // The guard has to outlive every check below, since the locale matters both when a number is
  // written and when it is read. With C formatting under such a locale, -3.5 would come out as
  // -3,5.
  test::CommaDecimalLocale comma;
  if (!comma.active()) GTEST_SKIP() << test::CommaDecimalLocale::kMissing;
  const LiteralCase& c = GetParam();
  EXPECT_EQ(Database::literal(c.value), c.literal);
  EXPECT_EQ(xql::parseCondition(std::string("POLE = ") + c.literal).value, c.value);
}

INSTANTIATE_TEST_SUITE_P(Forms, LiteralTest,
                         ::testing::Values(LiteralCase{Value("Marketing"), "'Marketing'"},
                                           LiteralCase{Value("O'Brien"), "'O''Brien'"}, LiteralCase{Value(""), "''"},
                                           LiteralCase{Value(12), "12"}, LiteralCase{Value(-3.5), "-3.5"},
                                           LiteralCase{Value(0.1), "0.10000000000000001"},
                                           LiteralCase{Value(2.5e-7), "2.4999999999999999e-07"},
                                           LiteralCase{Value(true), "TRUE"}, LiteralCase{Value(false), "FALSE"},
                                           LiteralCase{Value(Date::fromYmd(2024, 5, 31)), "DATE'2024-05-31'"},
                                           LiteralCase{Value(Date()), "DATE''"}, LiteralCase{Value(), "NULL"}));

TEST(Literal, ValuesWithoutALiteralAreRefused) {
  EXPECT_THROW(Database::literal(Value::array({Value(1)})), Error);
  // The division gives infinity, which has no numeric literal to be written as.
  EXPECT_THROW(Database::literal(Value(1.0 / 0.0)), Error);
}

// Texts a user may type into a name; each must come back exactly and find
// exactly the record that holds it.
const std::string kHostile[] = {
    "O'Brien",
    "'; DROP TABLE RZP; --",
    "\\' OR 1=1 --",
    "koniec\\",
    "\\",
    "x\0y'; DELETE FROM RZP; --"s,
    "\0"s,
    "Zażółć gęślą jaźń",
    "ZGODA='x' OR ZGODA='y'",
    "{1}",
    "'",
    "''",
    "\" OR \"\"=\"",
    "FROM RZP WHERE ZGODA='x'",
    repeat("ą'", 5000),
};

class HostileTest : public DataTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    RODO_DATA_SETUP();
    db().announceFunctions({});
  }
};

// Works on the parser alone, with no record involved: the text is put into the template, parsed,
// and compared whole. The text "{1}" also shows that a placeholder inside the value is not
// replaced again.
TEST_P(HostileTest, LiteralParsesBackToTheSameText) {
  const std::string templ = "ZGODA = {1}";
  const std::string condition = host::xqlParse(templ, Value(GetParam()));
  EXPECT_EQ(xql::parseCondition(condition).value, Value(GetParam()));
}

TEST_P(HostileTest, QueryFindsExactlyTheRecordHoldingIt) {
  const std::string& name = GetParam();
  WorkArea& kinds = db().open("RZP");
  // A decoy that none of the texts equals. A condition that became true for every record, or was
  // cut short, could find this one instead of the holder.
  const long long other = appendText(db(), kinds, "ZGODA", "x");
  if (name.find('\0') != std::string::npos) {
    // No stored text holds a NUL, on either engine: the write is refused,
    // the query finds nothing and nothing else happens.
    const long long r = kinds.append();
    ASSERT_TRUE(db().tryLock("RZP", r));
    EXPECT_THROW(kinds.setField("ZGODA", Value(name)), Error);
    // If the value were cut at its NUL, the text beginning with "x" would match the decoy, and the
    // lone NUL would turn into the empty text and match the record just appended.
    EXPECT_FALSE(host::xql("FROM RZP WHERE ZGODA={1}", Value(name)));
    EXPECT_FALSE(db().exists("RZP", host::xqlParse("ZGODA = {1}", Value(name)), 0));
    // The refused write leaves its appended record in place, so the decoy and r make two.
    EXPECT_EQ(kinds.count(), 2);
    // Counts in the store itself, past the work area, to show that the decoy still holds its text
    // and that no other record received a shortened "x".
    EXPECT_EQ(store_->number("SELECT count(*) FROM RZP WHERE ZGODA = 'x'"), 1);
    return;
  }
  const long long holder = appendText(db(), kinds, "ZGODA", name);
  EXPECT_TRUE(host::xql("FROM RZP WHERE ZGODA={1}", Value(name)));
  EXPECT_EQ(host::recordNumber(), holder);
  host::xqlClose();
  // The last argument is a record number to leave out, and 0 leaves out none. Without the decoy
  // the holder is still found; without the holder nothing is, so exactly one record matches.
  EXPECT_TRUE(db().exists("RZP", host::xqlParse("ZGODA = {1}", Value(name)), other));
  EXPECT_FALSE(db().exists("RZP", host::xqlParse("ZGODA = {1}", Value(name)), holder));
  EXPECT_FALSE(host::xql("FROM RZP WHERE ZGODA={1}", Value(name + "!")));
  // Still the decoy and the holder: a DROP or DELETE inside a text was stored as text and not run.
  EXPECT_EQ(kinds.count(), 2);
}

// Names come from the index, text0 to text14, because GoogleTest accepts only letters, digits and
// underscores in them and the texts hold quotes, blanks and NULs.
INSTANTIATE_TEST_SUITE_P(Texts, HostileTest, ::testing::ValuesIn(kHostile),
                         [](const auto& row) { return "text" + std::to_string(row.index); });

// Holds a std::string because some queries contain a NUL, which a plain C string would end at.
struct BadQuery {
  std::string text;
};

void PrintTo(const BadQuery& c, std::ostream* os) { *os << printable(c.text); }

class BadQueryTest : public DataTest, public ::testing::WithParamInterface<BadQuery> {
 protected:
  void SetUp() override {
    RODO_DATA_SETUP();
    db().announceFunctions({});
  }
};

TEST_P(BadQueryTest, IsAnErrorAndChangesNothing) {
  WorkArea& rzp = db().open("RZP");
  appendText(db(), rzp, "ZGODA", "x");
  const int current = db().currentNumber();
  // A try block instead of EXPECT_THROW, because the message is examined too. The longest queries
  // run to 10,000 letters, so a message quoting one in full would break the limit of 300 bytes.
  try {
    rodo::call("XQL", GetParam().text, Value());
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_LT(std::string(e.what()).size(), 300u) << "the message quotes only the start of the query";
  }
  EXPECT_EQ(db().currentNumber(), current);
  EXPECT_EQ(rzp.count(), 1);
  EXPECT_EQ(db().open("ZGODA").number(), current + 1);  // no area was opened
}

// The refusals cover queries that stop early, text after a complete condition, unknown tables and
// fields, an impossible month, and values of the wrong type for the field. 1e999 is beyond the
// range of a double, and the long "ą" text also lacks its closing quote.
INSTANTIATE_TEST_SUITE_P(
    Queries, BadQueryTest,
    ::testing::Values(BadQuery{""}, BadQuery{"FROM"}, BadQuery{"FROM RZP"}, BadQuery{"FROM RZP WHERE"},
                      BadQuery{"FROM RZP WHERE ZGODA"}, BadQuery{"FROM RZP WHERE ZGODA="},
                      BadQuery{"FROM RZP WHERE ZGODA='x"}, BadQuery{"FROM RZP WHERE ZGODA='x' AND IMIE='y'"},
                      BadQuery{"FROM RZP WHERE ZGODA='x'; DROP TABLE RZP"}, BadQuery{"FROM RZP WHERE ZGODA='x' --"},
                      BadQuery{"SELECT * FROM RZP"}, BadQuery{"FROM RZP WHERE ZGODA=x"},
                      BadQuery{"FROM RZP WHERE ZGODA=='x'"}, BadQuery{"FROM RZP WHERE DATA=DATE'2024-13-01'"},
                      BadQuery{"FROM NIEMA WHERE ZGODA='x'"}, BadQuery{"FROM RZP WHERE NIEMA='x'"},
                      BadQuery{"FROM RZP WHERE ZGODA=12"}, BadQuery{"FROM RZP WHERE DATA='2024-01-01'"},
                      BadQuery{"FROM RZP WHERE ZGODA='x'\0"s}, BadQuery{"FROM RZP\0 WHERE ZGODA='x'"s},
                      BadQuery{"FROM RZP WHERE ZGODA=1e999"}, BadQuery{"FROM RZP WHERE Źródło='x'"},
                      BadQuery{"FROM RZP WHERE ZGODA='" + repeat("ą", 10000)},
                      BadQuery{"FROM " + repeat("R", 10000) + " WHERE ZGODA='x'"}));

// The tests rely on the order of the records made here: 1 is "Marketing", 2 the same with trailing
// blanks, 3 has a leading blank, 4 is in lower case and 5 is "Profilowanie". RZP is closed again,
// so the area of ZGODA is the current one when each test starts.
class XqlTest : public DataTest {
 protected:
  void SetUp() override {
    RODO_DATA_SETUP();
    db().announceFunctions({});
    WorkArea& rzp = db().open("RZP");
    for (const char* kind : {"Marketing", "Marketing  \t\r\n", " Marketing", "marketing", "Profilowanie"})
      appendText(db(), rzp, "ZGODA", kind);
    db().close(rzp.number());
    kinds_ = db().open("ZGODA").number();
  }
  // Number of the area that has to be current again once a query is closed or finds nothing.
  int kinds_ = 0;
};

TEST_F(XqlTest, KeywordsInAnyCaseAndBlanksAroundTheEqualSign) {
  for (const char* q :
       {"from rzp where zgoda={1}", "  FROM\tRZP\r\nWHERE ZGODA = {1}  ", "From Rzp Where Zgoda ={1}"}) {
    EXPECT_TRUE(host::xql(q, Value("Profilowanie"))) << q;
    EXPECT_EQ(host::field("ZGODA"), Value("Profilowanie"));
    host::xqlClose();
  }
}

TEST_F(XqlTest, EqualityIgnoresTrailingBlanksOnly) {
  // The rename loop of a dictionary: each pass finds the next record holding
  // the old name.
  std::set<long long> renamed;
  // The value ends in a blank and a tab, yet records 1 and 2 match; 3 differs by its leading blank
  // and 4 by case. Each pass renames its find, so the next query moves on, and the third finds
  // nothing and ends the loop.
  while (host::xql("FROM RZP WHERE ZGODA={1}", Value("Marketing \t"))) {
    renamed.insert(host::recordNumber());
    // Locking, writing and unlocking act on the current record, so they come before the close,
    // which makes another area current.
    host::forceRecLock();
    host::setField("ZGODA", Value("Reklama"));
    host::recUnlock();
    host::xqlClose();
    ASSERT_LE(renamed.size(), 5u);
  }
  EXPECT_EQ(renamed, (std::set<long long>{1, 2}));
  EXPECT_EQ(db().currentNumber(), kinds_);
}

TEST_F(XqlTest, MakesTheQueryAreaCurrentAndCloseRestoresThePrevious) {
  ASSERT_TRUE(host::xql("FROM RZP WHERE ZGODA={1}", Value("Profilowanie")));
  const int query = host::currentArea();
  EXPECT_NE(query, kinds_);
  EXPECT_EQ(db().current().table(), "RZP");
  EXPECT_EQ(host::recordNumber(), 5);
  // A second query before XQLCLOSE reuses the area.
  ASSERT_TRUE(host::xql("FROM RZP WHERE ZGODA={1}", Value("marketing")));
  EXPECT_EQ(host::currentArea(), query);
  EXPECT_EQ(host::recordNumber(), 4);
  host::xqlClose();
  EXPECT_EQ(host::currentArea(), kinds_);
  // A closed area is no longer known by its number, so the lookup gives null.
  EXPECT_EQ(db().area(query), nullptr);
  host::xqlClose();  // nothing open: nothing happens
  EXPECT_EQ(host::currentArea(), kinds_);
}

TEST_F(XqlTest, NoMatchLeavesTheCurrentAreaAndNothingOpen) {
  EXPECT_FALSE(host::xql("FROM RZP WHERE ZGODA={1}", Value("Nie ma takiej")));
  EXPECT_EQ(host::currentArea(), kinds_);
  // RCP receives the number right after kinds_, which shows that the failed query holds no area.
  // Opening it also makes it current, hence the select that follows.
  EXPECT_EQ(db().open("RCP").number(), kinds_ + 1);
  db().select(kinds_);
  // A query left open by an earlier XQL ends with the failing one.
  ASSERT_TRUE(host::xql("FROM RZP WHERE ZGODA={1}", Value("Profilowanie")));
  const int query = host::currentArea();
  EXPECT_FALSE(host::xql("FROM RZP WHERE ZGODA={1}", Value("Nie ma takiej")));
  EXPECT_EQ(host::currentArea(), kinds_);
  EXPECT_EQ(db().area(query), nullptr);
}

TEST_F(XqlTest, ConditionsOnDatesAndLogicals) {
  WorkArea& rnp = db().open("RNP");
  const long long a = rnp.append(), b = rnp.append();
  ASSERT_TRUE(db().tryLock("RNP", a));
  // Appending b left the area on b, so it has to return to a before the fields are set.
  rnp.goTo(a);
  rnp.setField("DATA", Value(Date::fromYmd(2024, 1, 2)));
  rnp.setField("OB_NAD", Value(true));
  EXPECT_TRUE(db().exists("RNP", "DATA = DATE'2024-01-02'", 0));
  EXPECT_FALSE(db().exists("RNP", "DATA = DATE'2024-01-02'", a));
  EXPECT_TRUE(db().exists("RNP", "OB_NAD = true", 0));
  EXPECT_FALSE(db().exists("RNP", "OB_NAD = TRUE", a));
  EXPECT_TRUE(db().exists("RNP", "DATA = DATE''", a));  // b has the empty date
  // NULL matches an empty date: with a left out, b is found. With b left out only a remains, and
  // its date is filled.
  EXPECT_TRUE(db().exists("RNP", "DATA = NULL", a));
  EXPECT_FALSE(db().exists("RNP", "DATA = NULL", b));
  EXPECT_TRUE(db().exists("RNP", "RODZAJ = NULL", 0));  // the empty text
  EXPECT_THROW(db().exists("RNP", "DATA = 'jutro'", 0), Error);
  EXPECT_THROW(db().exists("NIEMA", "DATA = NULL", 0), Error);
}

// XQLCOUNT: what is left for a rename that stopped, by XQL's own equality.
TEST_F(XqlTest, CountFindsWhatTheQueryWouldFindAndMovesNothing) {
  const int current = db().currentNumber();
  auto count = [](const char* query, const Value& v) { return rodo::call("XQLCOUNT", query, v).asInt(); };
  EXPECT_EQ(count("FROM RZP WHERE ZGODA={1}", Value("Marketing \t")), 2);
  EXPECT_EQ(count("FROM RZP WHERE ZGODA={1}", Value("marketing")), 1);
  EXPECT_EQ(count("FROM RZP WHERE ZGODA={1}", Value("Nie ma takiej")), 0);
  // A value holding a NUL counts as no match and raises no error.
  EXPECT_EQ(count("FROM RZP WHERE ZGODA={1}", Value("x\0y"s)), 0);
  // No record was given a DATA, so the empty date matches all five.
  EXPECT_EQ(count("FROM RZP WHERE DATA={1}", Value(Date())), 5);
  EXPECT_EQ(count("FROM RZP WHERE DATA={1}", Value(Date::fromYmd(2024, 1, 2))), 0);
  EXPECT_EQ(db().currentNumber(), current);
  EXPECT_THROW(count("FROM RZP WHERE ZGODA='x' OR 1=1", Value()), Error);
}

}  // namespace
}  // namespace rodo::data::testing
