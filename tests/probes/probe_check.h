// What the probes check on the database after their workers: a store whole
// and consistent with everything the workers reported committed.
#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace rodo::probes {

// The records the workers start from: `shared` counters every worker
// increments, one of its own for each of `workers`, kinds and sources.
void seed(data::Database& db, int workers, int shared = 2);

// What the workers reported, over all of them and all their runs.
struct Reports {
  std::map<long long, std::vector<long long>> counted;  // counter record -> values reported
  std::map<long long, std::string> consents;            // consent record -> tag
  std::map<long long, std::vector<long long>> renamed;  // kind record -> its renames reported
  std::vector<std::string> refusals;                    // "what: message"
  std::chrono::milliseconds longestWait{0};             // over the workers that ended
  long long commits = 0;

  // Adds a worker's lines; a line of no known form fails the test.
  void add(const std::vector<std::string>& lines);
};

// Checks the store through a new session and plain SQL (as gtest failures):
// the engine's integrity check; each table's kept record count equal to
// COUNT(*); no blank or half-written consent, every consent naming a kind
// and a source that exist; every reported commit there; each counter equal
// to its reported increments (no two reports of the same value: no lost
// update); every refusal told with a message. `unreported`: how many commits
// may be stored without their report (a worker killed between its commit and
// its report: one a kill); 0 when every worker ended by itself.
void expectConsistent(const data::testing::Store& store, const Reports& reports, long long unreported);

}  // namespace rodo::probes
