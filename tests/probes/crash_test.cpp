// A worker saving and renaming is killed with SIGKILL at random moments,
// again and again on the same database: after each kill the store is whole,
// holds every commit the worker reported (it reports each before it goes
// on), no blank or half-written record and no consent naming a missing
// kind, and its kept counts are right. RODO_PROBE_KILLS sets how many kills.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "probe_check.h"
#include "probe_settings.h"
#include "workers.h"

namespace rodo::probes {
namespace {

class CrashConsistency : public data::testing::DataTest {};

TEST_F(CrashConsistency, AWorkerKilledAtAnyMomentLosesNothingItReported) {
  const long long kills = setting("RODO_PROBE_KILLS", 20);
  seed(db(), 1);
  db_.reset();
  std::mt19937 random(probeSeed());
  Reports reports;
  long long done = 0;
  for (; done < kills && !HasFailure(); ++done) {
    Worker worker(workerDatabase(*store_), 1, 0, static_cast<unsigned>(random()));
    worker.listen(std::chrono::milliseconds(std::uniform_int_distribution<int>(1, 300)(random)));
    worker.kill();
    EXPECT_TRUE(worker.killed()) << "the worker ended before the kill: " << worker.errors();
    reports.add(worker.lines());
    expectConsistent(*store_, reports, done + 1);
  }
  std::cout << "Zabicia: " << done << ", zatwierdzenia zgłoszone: " << reports.commits
            << ", odmowy: " << reports.refusals.size() << '\n';
  // Killed so often it never saved, the test would prove nothing.
  EXPECT_GT(reports.commits, kills);
}

}  // namespace
}  // namespace rodo::probes
