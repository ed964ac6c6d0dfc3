// 2, 4 and 8 workers saving and renaming on one database at once, each for
// RODO_PROBE_SECONDS: afterwards every counter holds exactly the increments
// reported (each worker has its own counters and shares others, every
// increment under the record's lock: no lost update), every consent names a
// kind that exists, every refusal was told, and no wait for a lock went past
// FORCERECLOCK's bound.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "probe_check.h"
#include "probe_settings.h"
#include "workers.h"

namespace rodo::probes {
namespace {

using namespace std::chrono_literals;

class Concurrency : public data::testing::DataTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override { RODO_DATA_SETUP(); }
};

TEST_P(Concurrency, WorkersSavingAndRenamingAtOnceLoseNothing) {
  const int count = GetParam();
  const int seconds = static_cast<int>(setting("RODO_PROBE_SECONDS", 3));
  seed(db(), count);
  db_.reset();
  const unsigned base = probeSeed();
  std::vector<std::unique_ptr<Worker>> workers;
  for (int id = 1; id <= count; ++id)
    workers.push_back(std::make_unique<Worker>(workerDatabase(*store_), id, seconds, base + static_cast<unsigned>(id)));
  // Every pipe read while they run, so that none waits on a full one.
  std::vector<bool> running(workers.size(), true);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds) + 60s;
  while (std::find(running.begin(), running.end(), true) != running.end() && std::chrono::steady_clock::now() < until)
    for (std::size_t i = 0; i < workers.size(); ++i)
      if (running[i]) running[i] = workers[i]->listen(20ms);
  Reports reports;
  for (auto& w : workers) {
    EXPECT_TRUE(w->finish(30s)) << w->errors();
    reports.add(w->lines());
  }
  expectConsistent(*store_, reports, 0);
  const auto bound = data::OpenOptions{}.forceLockWait;
  // The bound FORCERECLOCK waits for, and a second for a loaded machine.
  EXPECT_LE(reports.longestWait, bound + 1s);
  std::cout << count << " procesy, " << seconds << " s: zatwierdzenia " << reports.commits << ", odmowy "
            << reports.refusals.size() << ", najdłuższe czekanie " << reports.longestWait.count() << " ms\n";
  std::map<std::string, int> reasons;
  for (const std::string& r : reports.refusals) ++reasons[r.substr(0, r.find(':'))];
  for (const auto& [what, n] : reasons) std::cout << "  odmowy " << what << ": " << n << '\n';
  EXPECT_GT(reports.commits, 0);
}

INSTANTIATE_TEST_SUITE_P(Processes, Concurrency, ::testing::Values(2, 4, 8),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param); });

}  // namespace
}  // namespace rodo::probes
