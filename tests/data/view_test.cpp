// Views of a work area on both engines: the words searched (case and Polish
// diacritics ignored, each word within one field, nothing typed changing
// the query), date filters counted from today, the Polish order of ICU in
// both directions, and all of them together through pages of a large view.
#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rodo/runtime/functions.h"
#include "test_support.h"

namespace rodo::data::testing {
namespace {

using Fields = std::vector<std::pair<std::string, Value>>;

// Appends a record with these fields, in one transaction when the caller
// holds none; answers its number.
long long add(Database& db, WorkArea& area, const Fields& fields) {
  const long long recno = area.append();
  EXPECT_TRUE(db.tryLock(area.table(), recno));
  for (const auto& [name, value] : fields) area.setField(name, value);
  db.unlock(area.table(), recno);
  return recno;
}

// Every record of the area's view, by rows.
std::vector<long long> rows(WorkArea& a) {
  std::vector<long long> out;
  for (long long r = 0, n = a.count(); r < n; ++r) out.push_back(a.recnoAt(r));
  return out;
}

// The search `find` in sort order 1 keeps the records labelled `want` (their
// letters sorted), and counts them.
void expectFound(WorkArea& a, const std::string& find, const std::map<long long, std::string>& label,
                 const std::string& want) {
  a.setView(View{1, false, find, {}});
  std::string found;
  for (const long long recno : rows(a))
    if (const auto it = label.find(recno); it != label.end()) found += it->second;
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, want);
  EXPECT_EQ(a.count(), static_cast<long long>(want.size()));
}

// ICU's Polish collation, ignoring case (as far as the order of the keys
// goes, case only breaks ties, and the engines break them differently).
class PolishCollator {
 public:
  PolishCollator() {
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open("pl", &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    ucol_setStrength(collator_, UCOL_SECONDARY);
  }
  ~PolishCollator() { ucol_close(collator_); }
  PolishCollator(const PolishCollator&) = delete;
  PolishCollator& operator=(const PolishCollator&) = delete;
  UCollationResult compare(const std::string& a, const std::string& b) const {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(collator_, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                                static_cast<int32_t>(b.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status));
    return r;
  }

 private:
  UCollator* collator_ = nullptr;
};

class ViewTest : public DataTest {
 protected:
  void TearDown() override { setToday(std::nullopt); }
};

// Consents, each named by a letter, and what a find of each text answers.
TEST_F(ViewTest, FindMatchesEveryWordInSomeSearchedFieldIgnoringCaseAndDiacritics) {
  const std::string longWord(600, 'q');
  const std::pair<const char*, Fields> records[] = {
      {"A",
       {{"NAZWISKO", Value("Łódź")},
        {"IMIE", Value("Anna")},
        {"ZRODLO", Value("Strona")},
        {"ZGODA", Value("Marketing")}}},
      {"B", {{"NAZWISKO", Value("ŁÓDŹ")}, {"IMIE", Value("Jan")}}},
      {"C", {{"NAZWISKO", Value("łódź")}, {"IMIE", Value("Piotr")}}},
      {"D", {{"NAZWISKO", Value("lodz")}, {"IMIE", Value("Ewa")}}},
      {"E", {{"NAZWISKO", Value("Kowalska")}, {"IMIE", Value("Zofia")}, {"ZRODLO", Value("Formularz")}}},
      {"F", {{"NAZWISKO", Value("Nowak")}, {"IMIE", Value("Adam")}}},
      {"G", {{"NAZWISKO", Value("O'Brien \"Żmija\" 100% _x_ a\\b")}}},
      {"H", {{"POWOD_W", Value("ukryty")}}},  // a field the search does not look in
      {"I", {{"ZRODLO_W", Value(longWord)}}},
  };
  WorkArea& a = db().open("RZP");
  std::map<long long, std::string> label;
  {
    Database::Transaction t(db());
    for (const auto& [name, fields] : records) label[add(db(), a, fields)] = name;
    t.commit();
  }
  struct Case {
    std::string find, found;
  };
  const Case cases[] = {
      {"lodz", "ABCD"},
      {"ŁÓDŹ", "ABCD"},
      {"Łódź", "ABCD"},
      {"łÓdŹ", "ABCD"},
      {"Łód", "ABCD"},
      {"od", "ABCD"},  // shorter than a trigram
      {"KOWALSKA", "E"},
      {"lodz anna", "A"},  // two words in two fields
      {"  anna\tlodz  ", "A"},
      {"kowalska zofia", "E"},
      {"zo kowalska", "E"},
      {"kad", ""},  // "Nowak" and "Adam" are two fields: no word across them
      {"ak", "F"},
      {"ukryty", ""},
      {"xyz", ""},
      {"lodz xyz", ""},
      {"   ", "ABCDEFGHI"},
      {"", "ABCDEFGHI"},
      // Hostile text is only text to find.
      {"\"", "G"},
      {"\"Żmija\"", "G"},
      {"\"zmija", "G"},
      {"'", "G"},
      {"o'brien", "G"},
      {"%", "G"},
      {"100%", "G"},
      {"_", "G"},
      {"_x_", "G"},
      {"a\\b", "G"},
      {"\\", "G"},
      {"OR", "E"},  // the letters of "Formularz", not an operator
      {"lodz OR kowalska", ""},
      {"AND", ""},
      {"NOT", ""},
      {"NEAR(lodz", ""},
      {"lodz*", ""},
      {"*", ""},
      {"NAZWISKO:lodz", ""},
      {":", ""},
      {"-lodz", ""},
      {"^lodz", ""},
      {"(", ""},
      {"{NAZWISKO}", ""},
      {std::string(520, 'q'), "I"},
      {std::string(601, 'q'), ""},
      {std::string(600, '%'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("find: " + printable(c.find));
    expectFound(a, c.find, label, c.found);
  }
}

// A text holding every pair of the symbols, each once (a de Bruijn sequence
// of order two).
std::string everyPair(const std::string& symbols) {
  const std::size_t k = symbols.size();
  std::vector<std::size_t> a(2 * k + 1, 0);
  std::string out;
  const std::function<void(std::size_t, std::size_t)> walk = [&](std::size_t t, std::size_t p) {
    if (t > 2) {
      if (2 % p == 0)
        for (std::size_t i = 1; i <= p; ++i) out += symbols[a[i]];
      return;
    }
    a[t] = a[t - p];
    walk(t + 1, p);
    for (std::size_t j = a[t - p] + 1; j < k; ++j) {
      a[t] = j;
      walk(t + 1, t);
    }
  };
  walk(1, 1);
  return out + out.substr(0, 1);
}

// The words of a text of `length` characters, one at each place.
std::string wordsOf(const std::string& text, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i + length <= text.size(); ++i) out += (out.empty() ? "" : " ") + text.substr(i, length);
  return out;
}

// Thousands of words, repeated or each of its own: the same records as the
// words once, or a Polish refusal, never a wrong "nothing found".
TEST_F(ViewTest, FindOfThousandsOfWordsFindsWhatEachWordFinds) {
  const std::string pairs = everyPair("abcdefghijklmnopqrstuvwxyz0123456789");
  ASSERT_EQ(pairs.size(), 36u * 36u + 1);
  WorkArea& a = db().open("RZP");
  std::map<long long, std::string> label;
  {
    Database::Transaction t(db());
    label[add(db(), a, {{"NAZWISKO", Value("Łódź")}, {"ZRODLO_W", Value(pairs)}})] = "A";
    label[add(db(), a, {{"NAZWISKO", Value("lodz")}})] = "B";
    label[add(db(), a, {{"NAZWISKO", Value("Nowak")}})] = "C";
    const Fields hostile = {{"NAZWISKO", Value("O'Brien \"Żmija\" 100% _x_ a\\b")}, {"IMIE", Value("{a,b}")}};
    label[add(db(), a, hostile)] = "D";
    t.commit();
  }
  const auto repeated = [](const std::string& word, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += (i ? " " : "") + word;
    return out;
  };
  struct Case {
    std::string name, find, found;
  };
  const Case cases[] = {
      {"a short word 3000 times", repeated("od", 3000), "AB"},
      {"a word 3000 times", repeated("ŁÓDŹ", 3000), "AB"},
      {"1296 short words, all in one field", wordsOf(pairs, 2), "A"},
      {"1296 short words and one nowhere", wordsOf(pairs, 2) + " q!", ""},
      {"1295 words, all in one field", wordsOf(pairs, 3), "A"},
      {"short and long words", wordsOf(pairs, 2) + " " + wordsOf(pairs, 3) + " " + repeated("łódź", 1000), "A"},
      // Past the first words too, hostile text is only text to find.
      {"short hostile words", "o b r i \" ' % _ \\ 0% x_ \"Ż { } , a,", "D"},
      {"hostile words", "o'brien 100% brien _x_ a\\b \"żmija\" \"zmija {a,b} {a,b}", "D"},
      {"hostile words and one nowhere", "o'brien 100% brien _x_ a\\b \"żmija\" \x01", ""},
      {"short hostile words and one nowhere", "o b r i \" ' % _ \\ 0% \x01", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectFound(a, c.find, label, c.found);
  }
}

// The names of every table's text sort field in the order of ICU's Polish
// collation, both ways.
TEST_F(ViewTest, TextsSortInPolishOrderBothWays) {
  const std::vector<std::string> names = {
      "Łęcka",
      "łęcka",
      "Lis",
      "Lukas",
      "Zieliński",
      "Dziedzic",
      "Dąbek",
      "Dab",
      "Dąb",
      "Ćwik",
      "Cygan",
      "Czajka",
      "ćma",
      "Żak",
      "żak",
      "ŻAK",
      "Źrebiec",
      "źdźbło",
      "Zając",
      "Zyta",
      "Śliwa",
      "Sowa",
      "SOWA",
      "Szymański",
      "Sz",
      "Ołów",
      "Óz",
      "Ozga",
      "ÓSMY",
      "Nowak",
      "Ńkowski",
      "Nykiel",
      "Ęk",
      "Eryk",
      "Fik",
      "Ąbecki",
      "Abacki",
      "Azor",
      "Bąk",
      "Bak",
      "Baka",
      "Bąka",
      "Nowak-Jeziorański",
      "Nowakowska",
      "De la Cruz",
      "Dela",
      "Łukasz",
      "Mazur",
      "zżyty",
      "zźle",
      "zzz",
      "Ażur",
      "Aż",
  };
  const PolishCollator icu;
  for (const tables::Table* t : {tables::find("RCP"), tables::find("RUP"), tables::find("RZP"), tables::find("ZGODA"),
                                 tables::find("ZRODLO"), tables::find("KLIENCI")}) {
    const std::string field(t->sortFields[0]);
    WorkArea& a = db().open(t->name);
    std::map<long long, std::string> stored;
    {
      Database::Transaction tr(db());
      for (const std::string& n : names) stored[add(db(), a, {{field, Value(n)}})] = n;
      tr.commit();
    }
    for (const bool descending : {false, true}) {
      SCOPED_TRACE(std::string(t->name) + (descending ? " descending" : " ascending"));
      a.setView(View{1, descending, "", {}});
      const std::vector<long long> walked = rows(a);
      ASSERT_EQ(walked.size(), names.size());
      for (std::size_t i = 1; i < walked.size(); ++i) {
        const std::string &before = stored[walked[i - 1]], &after = stored[walked[i]];
        EXPECT_NE(icu.compare(before, after), descending ? UCOL_LESS : UCOL_GREATER) << before << " | " << after;
      }
      // The same order by goTop / skip, and every row where rowOf says.
      std::vector<long long> skipped;
      for (a.goTop(); !a.atEnd(); a.skip(1)) skipped.push_back(a.recno());
      EXPECT_EQ(skipped, walked);
      for (std::size_t i = 0; i < walked.size(); ++i) EXPECT_EQ(a.rowOf(walked[i]), static_cast<long long>(i));
    }
    db().close(a.number());
  }
}

// Authorizations ending on days around today, and what each filter keeps:
// ranges are whole days counted from today, both ends included.
TEST_F(ViewTest, DateFiltersCountDaysFromTodayWithBothEndsIncluded) {
  setToday(Date::fromYmd(2024, 2, 28));  // today + 1 is the leap day
  const Date today = rodo::today();
  const auto day = [&](int n) { return Value(Date::fromDays(today.days() + n)); };
  WorkArea& a = db().open("RUP");
  std::map<long long, std::string> label;
  const std::pair<const char*, Value> ends[] = {{"-31", day(-31)}, {"-1", day(-1)}, {"0", day(0)},       {"1", day(1)},
                                                {"30", day(30)},   {"31", day(31)}, {"_", Value(Date())}};
  for (const auto& [name, end] : ends)
    label[add(db(), a, {{"NAZWISKO", Value(std::string("Osoba ") + name)}, {"UP_DO", end}})] = name;
  using E = DateRange::Empty;
  struct Case {
    const char* what;
    DateRange range;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"ending within 30 days", {"UP_DO", 0, 30, E::Excluded}, {"0", "1", "30"}},
      {"ended", {"UP_DO", std::nullopt, -1, E::Excluded}, {"-31", "-1"}},
      {"valid today", {"UP_DO", 0, std::nullopt, E::Included}, {"0", "1", "30", "31", "_"}},
      {"no end only", {"UP_DO", 5, 9, E::Only}, {"_"}},
      {"any end", {"up_do", std::nullopt, std::nullopt, E::Excluded}, {"-31", "-1", "0", "1", "30", "31"}},
      {"this month", {"UP_DO", -27, 1, E::Excluded}, {"-1", "0", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    a.setView(View{0, false, "", {c.range}});
    std::vector<std::string> kept;
    for (const long long recno : rows(a)) kept.push_back(label[recno]);
    EXPECT_EQ(kept, c.kept);
  }
  // Two ranges both hold; a find narrows them further.
  a.setView(
      View{1, true, "osoba 3", {{"UP_DO", 0, std::nullopt, E::Included}, {"UP_DO", std::nullopt, 40, E::Excluded}}});
  std::vector<std::string> kept;
  for (const long long recno : rows(a)) kept.push_back(label[recno]);
  EXPECT_EQ(kept, (std::vector<std::string>{"31", "30"}));
  // Tomorrow, today's boundary days move by one.
  setToday(Date::fromYmd(2024, 2, 29));
  a.setView(View{0, false, "", {{"UP_DO", 0, 30, E::Excluded}}});
  kept.clear();
  for (const long long recno : rows(a)) kept.push_back(label[recno]);
  EXPECT_EQ(kept, (std::vector<std::string>{"1", "30", "31"}));

  EXPECT_THROW(a.setView(View{0, false, "", {{"NAZWISKO", 0, 1, E::Excluded}}}), Error);
  EXPECT_THROW(a.setView(View{0, false, "", {{"NIEMA", 0, 1, E::Excluded}}}), Error);
  EXPECT_THROW(a.setView(View{0, false, "", {{"UP_DO'; DROP TABLE RUP; --", 0, 1, E::Excluded}}}), Error);
  EXPECT_EQ(a.view().filter.front().field, "UP_DO");  // a refused view leaves the one before
}

// Find, filter, order and direction together over several pages of the work
// area (32 rows each): rows, record numbers, skip, rowOf and deleting all
// follow the view.
TEST_F(ViewTest, FindFilterAndDescendingOrderTogetherThroughPages) {
  setToday(Date::fromYmd(2024, 6, 3));
  const Date today = rodo::today();
  const char* const prefixes[] = {"Żak", "Łęcka", "Zając", "Ćwik", "Cygan", "Źrebiec", "Dąbek", "Dziedzic"};
  constexpr int kManyRecords = 700;
  WorkArea& a = db().open("RZP");
  struct Record {
    long long recno;
    std::string name;
    bool shown;
  };
  std::vector<Record> records;
  {
    Database::Transaction t(db());
    for (int i = 1; i <= kManyRecords; ++i) {
      char name[40];
      std::snprintf(name, sizeof name, "%s %04d", prefixes[(i / 3) % 8], (i * 37) % 1000);
      const bool lucja = i % 3 == 0, withdrawn = i % 5 == 0;
      const long long recno = add(db(), a,
                                  {{"NAZWISKO", Value(name)},
                                   {"IMIE", Value(lucja ? "ŁUCJA" : "Jan")},
                                   {"DATA_W", withdrawn ? Value(Date::fromDays(today.days() - i)) : Value(Date())}});
      records.push_back({recno, name, lucja && !withdrawn});
    }
    t.commit();
  }
  // What the view shows: standing consents of a Łucja, by surname
  // backwards (ICU's order; every name differs from the others).
  const PolishCollator icu;
  std::vector<Record> expected;
  for (const Record& r : records)
    if (r.shown) expected.push_back(r);
  std::sort(expected.begin(), expected.end(),
            [&](const Record& x, const Record& y) { return icu.compare(x.name, y.name) == UCOL_GREATER; });
  ASSERT_GT(expected.size(), 2u * 64u);
  const View view{1, true, "lucj", {{"DATA_W", std::nullopt, std::nullopt, DateRange::Empty::Only}}};
  a.setView(view);
  ASSERT_EQ(a.count(), static_cast<long long>(expected.size()));
  // Read from the bottom first, then the middle: pages anchored at others.
  const auto n = static_cast<long long>(expected.size());
  EXPECT_EQ(a.recnoAt(n - 1), expected.back().recno);
  EXPECT_EQ(a.recnoAt(n / 2), expected[static_cast<std::size_t>(n / 2)].recno);
  EXPECT_EQ(a.recnoAt(n), 0);
  std::vector<long long> want;
  for (const Record& r : expected) want.push_back(r.recno);
  EXPECT_EQ(rows(a), want);

  // Another area, nothing cached: rowOf counts in the view.
  WorkArea& b = db().open("RZP");
  b.setView(view);
  for (std::size_t i = 0; i < want.size(); i += 17) EXPECT_EQ(b.rowOf(want[i]), static_cast<long long>(i));
  EXPECT_EQ(b.rowOf(want.back()), n - 1);
  for (const Record& r : records)
    if (!r.shown) {
      EXPECT_EQ(b.rowOf(r.recno), -1) << r.name;
      break;
    }
  b.goTop();
  EXPECT_EQ(b.recno(), want.front());
  b.skip(70);
  EXPECT_EQ(b.recno(), want[70]);
  b.skip(-3);
  EXPECT_EQ(b.recno(), want[67]);
  b.goBottom();
  EXPECT_EQ(b.recno(), want.back());
  b.skip(1);
  EXPECT_TRUE(b.atEnd());
  b.skip(-1);
  EXPECT_EQ(b.recno(), want.back());
  // Deleting moves to the next record of the view.
  b.goTo(want[65]);
  b.deleteCurrent();
  EXPECT_EQ(b.recno(), want[66]);
  EXPECT_EQ(b.count(), n - 1);
  EXPECT_EQ(a.recnoAt(65), want[66]);
  // A record changed so that the view leaves it out is gone from its rows.
  b.goTo(want[3]);
  ASSERT_TRUE(b.lock());
  b.setField("IMIE", Value("Jan"));
  db().unlock("RZP", want[3]);
  EXPECT_EQ(a.count(), n - 2);
  EXPECT_EQ(a.rowOf(want[3]), -1);
  EXPECT_EQ(a.recnoAt(3), want[4]);
  // The whole table again: its kept count.
  a.setView(View{1, false, "", {}});
  EXPECT_EQ(a.count(), kManyRecords - 1);
}

// A word in few records (one in twenty-five: PostgreSQL takes the matches
// first, then sorts them) over several pages, both orders and directions:
// the same rows as the order says, by pages from either end, by skips, and
// a match added by another session shows at the next count.
TEST_F(ViewTest, FewMatchesOverSeveralPagesInEveryOrder) {
  constexpr int kManyRecords = 2000;
  WorkArea& a = db().open("RZP");
  struct Record {
    long long recno;
    std::string name;
  };
  std::vector<Record> matching;
  {
    Database::Transaction t(db());
    for (int i = 1; i <= kManyRecords; ++i) {
      const bool rare = i % 25 == 7;
      char name[40];
      std::snprintf(name, sizeof name, "%s %04d", rare ? (i % 2 ? "Żółć" : "Źdźbło") : "Nowak", (i * 37) % 1000);
      const long long recno = add(db(), a, {{"NAZWISKO", Value(name)}, {"IMIE", Value(rare ? "Bożydar" : "Jan")}});
      if (rare) matching.push_back({recno, name});
    }
    t.commit();
  }
  const PolishCollator icu;
  for (const int order : {0, 1})
    for (const bool descending : {false, true}) {
      SCOPED_TRACE(std::to_string(order) + (descending ? " descending" : ""));
      std::vector<Record> expected = matching;
      if (order == 1)  // equal names in record order
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const Record& x, const Record& y) { return icu.compare(x.name, y.name) == UCOL_LESS; });
      if (descending) std::reverse(expected.begin(), expected.end());
      std::vector<long long> want;
      for (const Record& r : expected) want.push_back(r.recno);
      ASSERT_GT(want.size(), 2u * 32u);
      const View view{order, descending, "BOZYD", {}};
      a.setView(view);
      ASSERT_EQ(a.count(), static_cast<long long>(want.size()));
      const auto n = static_cast<long long>(want.size());
      EXPECT_EQ(a.recnoAt(n - 1), want.back());  // from the bottom first
      EXPECT_EQ(rows(a), want);
      WorkArea& b = db().open("RZP");
      b.setView(view);
      std::vector<long long> skipped;
      for (b.goTop(); !b.atEnd(); b.skip(1)) skipped.push_back(b.recno());
      EXPECT_EQ(skipped, want);
      b.goTo(want[40]);
      b.skip(-37);
      EXPECT_EQ(b.recno(), want[3]);
      EXPECT_EQ(b.rowOf(want[50]), 50);
    }
  // Another session's match, at the next count.
  auto other = openAgain();
  WorkArea& theirs = other->open("RZP");
  const long long added = add(*other, theirs, {{"NAZWISKO", Value("Ąbecka")}, {"IMIE", Value("Bożydara")}});
  a.setView(View{1, false, "bozyd", {}});
  ASSERT_EQ(a.count(), static_cast<long long>(matching.size()) + 1);
  EXPECT_EQ(a.recnoAt(0), added);
}

// RZP with equal keys across page boundaries, and empty dates, in every
// order: n records in one transaction.
void addEqualKeysAndEmptyDates(Database& db, WorkArea& a, int n) {
  const char* const names[] = {"Żak", "Zając", "Ćwik", "Cygan", "Łęcka"};
  const Date day = Date::fromYmd(2024, 3, 14);
  Database::Transaction t(db);
  for (int i = 0; i < n; ++i)
    add(db, a,
        {{"NAZWISKO", Value(names[(i * 7) % 5])},
         {"DATA", i % 4 == 0 ? Value(Date()) : Value(Date::fromDays(day.days() + (i * 11) % 3))},
         {"DATA_W", i % 9 == 0 ? Value(Date::fromDays(day.days() + i % 2)) : Value(Date())}});
  t.commit();
}

// Every order of RZP in both directions, set on both areas: `check` gets the
// view's records in order as `a` walks them from the top.
void forEveryView(WorkArea& a, WorkArea& b, long long n,
                  const std::function<void(const std::vector<long long>&)>& check) {
  for (const int order : {0, 1, 2, 3})
    for (const bool descending : {false, true}) {
      SCOPED_TRACE(std::to_string(order) + (descending ? " descending" : ""));
      const View view{order, descending, "", {}};
      a.setView(view);
      const std::vector<long long> want = rows(a);
      ASSERT_EQ(static_cast<long long>(want.size()), n);
      b.setView(view);
      check(want);
    }
}

// A record found by its row in an area that holds no page of the view (a
// header click with a record highlighted): its row, and the rows around it
// as the walk from the top reads them, in every order and direction, with
// equal keys (and empty dates) across page boundaries, at the first and last
// rows of pages and of the view.
TEST_F(ViewTest, RowsAroundARecordFoundByItsRowAreTheWalksRows) {
  constexpr int kManyRecords = 300;
  WorkArea& a = db().open("RZP");
  addEqualKeysAndEmptyDates(db(), a, kManyRecords);
  WorkArea& b = db().open("RZP");
  const long long n = kManyRecords;
  const long long targets[] = {1, 31, 32, 33, 63, 64, 95, 150, 191, 223, 250, n - 33, n - 32, n - 2};
  forEveryView(a, b, n, [&](const std::vector<long long>& want) {
    for (const long long p : targets) {
      SCOPED_TRACE("row " + std::to_string(p));
      b.refresh();  // no page of the view known
      ASSERT_EQ(b.rowOf(want[static_cast<std::size_t>(p)]), p);
      for (long long r = std::max<long long>(0, p - 40); r < std::min(n, p + 40); ++r)
        ASSERT_EQ(b.recnoAt(r), want[static_cast<std::size_t>(r)]) << "row " << r;
    }
  });
}

// Walks from a row towards an end (step +1 or -1) as a browser holding its
// row does: the row moves with the numbering (WorkArea::renumbered). The
// records met, in order; `last` the row of the last of them.
std::vector<long long> walkFrom(WorkArea& a, long long row, long long step, long long& last) {
  std::vector<long long> met;
  for (long long guard = 0; guard < 100000; ++guard) {
    const long long before = a.renumbered();
    const long long recno = a.recnoAt(row);
    const long long moved = a.renumbered() - before;  // every row held moves
    row += moved;
    last += moved;
    if (recno == 0) break;
    met.push_back(recno);
    last = row;
    row += step;
  }
  return met;
}

// Rows estimated (a sample of four, rows counted only within 20 of an end),
// in every order and direction, with equal keys and empty dates: a record
// found by its row, or a row far from every page known (the scroll bar),
// maps to its record at once; the walks from there reach both ends meeting
// every record once, the numbering put right on the way (the first record at
// row 0, the last at the last row); near the ends the rows are counted.
TEST_F(ViewTest, EstimatedRowsLeadToEveryRecordOnceAndAreNumberedRightAtTheEnds) {
  constexpr int kManyRecords = 300;
  WorkArea& a = db().open("RZP");
  addEqualKeysAndEmptyDates(db(), a, kManyRecords);
  OpenOptions estimating;
  estimating.countedRows = 20;
  estimating.samplePoints = 4;
  auto other = openAgain(estimating);
  WorkArea& b = other->open("RZP");
  const long long n = kManyRecords;
  const long long targets[] = {0, 19, 20, 97, 150, 231, n - 21, n - 20, n - 1};
  forEveryView(a, b, n, [&](const std::vector<long long>& want) {
    for (const bool byRecord : {true, false})
      for (const long long p : targets) {
        SCOPED_TRACE((byRecord ? "record at row " : "row ") + std::to_string(p));
        const auto at = static_cast<std::ptrdiff_t>(p);
        // Down to the end, then (found again) up to the first.
        for (const long long step : {1, -1}) {
          b.refresh();  // no page of the view known
          long long row = p;
          if (byRecord) {
            row = b.rowOf(want[static_cast<std::size_t>(p)]);
            if (p < 20 || p >= n - 20) {
              EXPECT_EQ(row, p) << "counted near an end";
            }
          }
          const long long before = b.renumbered();
          const long long recno = b.recnoAt(row);
          row += b.renumbered() - before;
          if (byRecord) {
            EXPECT_EQ(recno, want[static_cast<std::size_t>(p)]);
          }
          const auto from = static_cast<std::ptrdiff_t>(std::find(want.begin(), want.end(), recno) - want.begin());
          ASSERT_LT(from, n);
          long long last = -1;
          const std::vector<long long> met = walkFrom(b, row, step, last);
          const std::vector<long long> expected =
              step > 0 ? std::vector<long long>(want.begin() + from, want.end())
                       : std::vector<long long>(want.rbegin() + (n - 1 - from), want.rend());
          EXPECT_EQ(met, expected) << (step > 0 ? "down" : "up");
          EXPECT_EQ(last, step > 0 ? n - 1 : 0);
          if (!byRecord && (p < 20 || p >= n - 20)) {
            EXPECT_EQ(from, at) << "counted near an end";
          }
        }
      }
  });
  // A narrowed view, where a sample says little: every row counted.
  const View found{1, false, "c", {}};
  a.setView(found);
  b.setView(found);
  const std::vector<long long> want = rows(a);
  ASSERT_GT(want.size(), 200u);
  for (const std::size_t p : {std::size_t{0}, want.size() / 2, want.size() - 1}) {
    b.refresh();
    EXPECT_EQ(b.rowOf(want[p]), static_cast<long long>(p));
  }
}

}  // namespace
}  // namespace rodo::data::testing
