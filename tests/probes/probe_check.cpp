/*
 * Sets up the records the workers start from, gathers what they report and holds it against what
 * is stored. The seed runs before the workers do; Reports then takes in the lines of each worker,
 * over several runs if need be, and expectConsistent reads the database in a session of its own.
 * Kinds, consents and counters each add to one sum, the commits stored without a report, which is
 * compared with the caller's allowance at the end. Most checks let the test go on, so that one run
 * can show several failures.
 */
#include "probe_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <utility>

#include "probe_records.h"
#include "rodo/tables/tables.h"

namespace rodo::probes {

using data::Database;
using data::WorkArea;
using data::testing::appendText;

namespace {

constexpr int kKinds = 4;
constexpr const char* kSources[] = {"Formularz", "Strona internetowa", "Telefon"};

std::string text(WorkArea& a, std::string_view field) { return a.field(field).asText(); }

// The engine's own check of its files and indexes. PostgreSQL's (amcheck)
// needs a role that may install the extension; without it only the checks
// of what is stored remain, and the test says so.
void expectIntegrity(const data::testing::Store& store) {
  // SQLite's check answers the single text "ok" when it finds nothing wrong, and a description of
  // the damage otherwise.
  if (store.file()) {
    EXPECT_EQ(store.text("PRAGMA integrity_check"), "ok");
    return;
  }
  try {
    store.exec("CREATE EXTENSION IF NOT EXISTS amcheck");
  } catch (const std::exception& e) {
    // Static, because this runs again after each kill of the crash test: the message is printed
    // once a process.
    static bool said = false;
    if (!std::exchange(said, true))
      std::cout << "PostgreSQL: bez amcheck (rola nie może go zainstalować); sprawdzane są tylko zapisane rekordy\n";
    return;
  }
  for (const tables::Table& t : tables::all()) {
    std::string name(t.name);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // verify_heapam gives one row for each corruption it finds, so a whole table counts zero.
    EXPECT_EQ(store.number("SELECT count(*) FROM verify_heapam('" + name + "')"), 0) << name;
    // bt_index_check raises an SQL error on damage and gives no verdict, so the count only tells
    // how many B-tree indexes were gone through; at least one must be. Its second argument, true,
    // also looks up every row of the table in the index.
    EXPECT_GE(store.number("SELECT count(bt_index_check(i.indexrelid, true)) FROM pg_index i JOIN pg_class c ON "
                           "c.oid = i.indexrelid JOIN pg_am m ON m.oid = c.relam WHERE m.amname = 'btree' AND "
                           "i.indrelid = '" +
                           name + "'::regclass"),
              1)
        << name;
  }
}

// A counter or a kind's renames: each step made under the record's lock and
// reported with the number it reached. Answers how many steps are stored
// without a report.
long long expectSteps(const std::map<long long, std::vector<long long>>& reported, long long record, long long stored) {
  // A copy, since the reports are const and it gets sorted. A record nobody reported leaves it
  // empty, and everything stored then counts as unreported.
  std::vector<long long> values;
  if (const auto it = reported.find(record); it != reported.end()) values = it->second;
  // Sorting brings equal values together for adjacent_find and puts the highest reported one last.
  std::sort(values.begin(), values.end());
  EXPECT_TRUE(std::adjacent_find(values.begin(), values.end()) == values.end())
      << "one value reported twice: lost update";
  if (!values.empty()) {
    EXPECT_LE(values.back(), stored) << "a reported step is lost";
  }
  // With 1, 2 and 4 reported and 4 stored, the highest value fits and the answer is 4 - 3 = 1:
  // step 3 was committed but its report never came.
  const long long count = static_cast<long long>(values.size());
  EXPECT_GE(stored, count) << "a reported step is lost";
  return stored - count;
}

}  // namespace

void seed(Database& db, int workers, int shared) {
  // One transaction for all the records: a failed ASSERT returns from here before the commit.
  Database::Transaction t(db);
  WorkArea& rcp = db.open(kCounterTable);
  std::vector<std::string> counters;
  for (int n = 1; n <= shared; ++n) counters.push_back(sharedCounter(n));
  for (int id = 1; id <= workers; ++id) counters.push_back(ownCounter(id));
  for (const std::string& name : counters) {
    appendText(db, rcp, std::string(kCounterName), name);
    // The field is written under the record's lock, as the workers do it. The counter starts at
    // "0", so its value later equals the number of increments made.
    ASSERT_TRUE(db.tryLock(rcp.table(), rcp.recno()));
    rcp.setField(kCounterValue, Value("0"));
    db.unlock(rcp.table(), rcp.recno());
  }
  WorkArea& zgoda = db.open("ZGODA");
  for (int k = 0; k < kKinds; ++k) {
    // The record is appended before it is named because the name holds its number: record 3 starts
    // as "R3-0".
    const long long record = zgoda.append();
    ASSERT_TRUE(db.tryLock("ZGODA", record));
    zgoda.setField("ZGODA", Value(kindName(record, 0)));
    db.unlock("ZGODA", record);
  }
  WorkArea& zrodlo = db.open("ZRODLO");
  for (const char* source : kSources) appendText(db, zrodlo, "ZRODLO", source);
  t.commit();
}

void Reports::add(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    long long record = 0;
    if (word == kReady) continue;
    if (word == kCounted) {
      long long value = 0;
      in >> record >> value;
      // Values are kept as they came, repeats included, since a repeat is what expectSteps takes
      // for a lost update.
      counted[record].push_back(value);
      ++commits;
    } else if (word == kConsent) {
      in >> record;
      in >> consents[record];
      ++commits;
    } else if (word == kRenamed) {
      long long n = 0;
      in >> record >> n;
      renamed[record].push_back(n);
      ++commits;
    } else if (word == kRefused) {
      // Drops the first word and the space after it: "odmowa licznik: zajęty" is kept as "licznik:
      // zajęty".
      refusals.push_back(line.substr(word.size() + 1));
    } else if (word == kEnd) {
      long long ms = 0;
      in >> ms;
      longestWait = std::max(longestWait, std::chrono::milliseconds(ms));
    } else {
      ADD_FAILURE() << "a worker said: " << line;
    }
  }
}

void expectConsistent(const data::testing::Store& store, const Reports& reports, long long unreported) {
  long long extra = 0;  // commits stored without a report
  expectIntegrity(store);
  auto db = store.open();

  for (const tables::Table& t : tables::all()) {
    WorkArea& a = db->open(t.name);
    EXPECT_EQ(a.count(), store.number("SELECT count(*) FROM " + std::string(t.name))) << "kept count of " << t.name;
    db->close(a.number());
  }

  // Both sets must be filled before the consents are read, since each consent is looked up in them
  // by name.
  std::set<std::string> kinds, sources;
  WorkArea& zgoda = db->open("ZGODA");
  for (zgoda.goTop(); !zgoda.atEnd(); zgoda.skip(1)) {
    const std::string name = text(zgoda, "ZGODA");
    const std::optional<long long> renames = renamesOf(name, zgoda.recno());
    // ASSERT and not EXPECT, because the value is dereferenced on the next line. A kind bearing
    // another record's number fails here too.
    ASSERT_TRUE(renames) << "kind " << zgoda.recno() << " is called " << name;
    // The name doubles as the kind's step counter: "R3-7" says that seven renames of record 3 are
    // stored.
    extra += expectSteps(reports.renamed, zgoda.recno(), *renames);
    kinds.insert(name);
  }
  WorkArea& zrodlo = db->open("ZRODLO");
  for (zrodlo.goTop(); !zrodlo.atEnd(); zrodlo.skip(1)) sources.insert(text(zrodlo, "ZRODLO"));

  // Keyed by record, not by tag: a worker started again under the same id numbers its tags from 1
  // again, so tags can repeat between runs.
  std::map<long long, std::string> stored;  // consent record -> tag
  WorkArea& rzp = db->open("RZP");
  for (rzp.goTop(); !rzp.atEnd(); rzp.skip(1)) {
    SCOPED_TRACE("consent " + std::to_string(rzp.recno()));
    const std::string last = text(rzp, "NAZWISKO");
    // surname("") is the bare prefix, so "Nazwisko 1.7" gives "1.7". The min keeps substr from
    // throwing on a surname shorter than the prefix, which gives an empty tag and fails below.
    const std::string tag = last.substr(std::min(last.size(), surname("").size()));
    EXPECT_FALSE(tag.empty()) << "blank surname";
    // Built again from the tag and compared whole, as the cut above goes by length alone and would
    // accept another prefix.
    EXPECT_EQ(last, surname(tag));
    EXPECT_EQ(text(rzp, "IMIE"), firstName(tag)) << "written in part";
    EXPECT_FALSE(rzp.field("DATA").asDate().isEmpty());
    EXPECT_TRUE(kinds.count(text(rzp, "ZGODA"))) << "names a missing kind: " << text(rzp, "ZGODA");
    EXPECT_TRUE(sources.count(text(rzp, "ZRODLO"))) << "names a missing source: " << text(rzp, "ZRODLO");
    stored[rzp.recno()] = tag;
  }
  for (const auto& [record, tag] : reports.consents) {
    // The tag must match as well: a record that exists but holds another consent counts as lost.
    const auto it = stored.find(record);
    EXPECT_TRUE(it != stored.end() && it->second == tag) << "reported consent " << record << " (" << tag << ") lost";
  }
  // Consents have no step number, so their unreported commits are the plain difference between
  // stored and reported.
  extra += static_cast<long long>(stored.size()) - static_cast<long long>(reports.consents.size());

  WorkArea& rcp = db->open(kCounterTable);
  for (rcp.goTop(); !rcp.atEnd(); rcp.skip(1)) {
    SCOPED_TRACE(text(rcp, kCounterName));
    extra += expectSteps(reports.counted, rcp.recno(), std::stoll(text(rcp, kCounterValue)));
  }
  EXPECT_GE(extra, 0);
  // Database and reports both carry over from kill to kill, so the allowance is cumulative: after
  // the third kill up to 3 commits may lack a report.
  EXPECT_LE(extra, unreported) << "more commits stored than reported, beyond the ones a kill can leave unreported";

  for (const std::string& refusal : reports.refusals) {
    // Something must follow the colon and space: "licznik: " has its colon at 7 and a size of 9,
    // and 7 + 2 < 9 is false, so it fails.
    const std::size_t colon = refusal.find(": ");
    EXPECT_TRUE(colon != std::string::npos && colon + 2 < refusal.size()) << "refused in silence: " << refusal;
  }
}

}  // namespace rodo::probes
