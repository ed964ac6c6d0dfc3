// A worker of the probes: another copy of the program saving on the same
// database as fast as it can, through the data layer and the host functions
// the registers use. It increments counters (each under its record lock),
// saves consents naming a kind and a source (checked under the entries'
// locks, as the consent form's save is) and renames kinds with the rename
// loop of the dictionary form, all in the saves' transactions. Each commit
// and each refusal is reported on its output before it goes on (see
// probe_records.h), so that a test killing it knows what it committed.
//   rodo_probe_worker --db FILE|--pg CONNINFO ID SECONDS SEED
// SECONDS 0: until killed.
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "probe_records.h"
#include "rodo/data/database.h"
#include "rodo/runtime/host.h"

namespace {

using namespace rodo;
using namespace rodo::probes;
using Clock = std::chrono::steady_clock;

// One line, written at once with one write(2): it is in the pipe before the
// worker goes on, and a kill cannot leave half of it.
void report(const std::string& line) {
  const std::string out = line + "\n";
  if (::write(STDOUT_FILENO, out.data(), out.size()) != static_cast<ssize_t>(out.size())) std::_Exit(3);
}

class Worker {
 public:
  Worker(data::Database& db, int id, unsigned seed) : db_(db), id_(id), random_(seed) {
    db_.announceFunctions([this](const std::string& text) { told_ = text; });
    rcp_ = db_.open(kCounterTable).number();
    zgoda_ = db_.open("ZGODA").number();
    zrodlo_ = db_.open("ZRODLO").number();
    rzp_ = db_.open("RZP").number();
    for (const auto& [area, field] : {std::pair{rcp_, kCounterName}, {zgoda_, "ZGODA"}, {zrodlo_, "ZRODLO"}}) {
      data::WorkArea& a = *db_.area(area);
      for (a.goTop(); !a.atEnd(); a.skip(1)) {
        const std::string name = a.field(field).asText();
        if (area == rcp_ && (name == ownCounter(id_) || isSharedCounter(name))) counters_.push_back(a.recno());
        if (area == zgoda_) kinds_.push_back(a.recno());
        if (area == zrodlo_) sources_.push_back(name);
      }
    }
    if (counters_.empty() || kinds_.empty() || sources_.empty())
      throw std::logic_error("brak liczników, rodzajów lub źródeł");
  }

  void step() {
    const std::size_t op = pick(10);
    try {
      if (op < 5)
        count(counters_[pick(counters_.size())]);
      else if (op < 8)
        consent();
      else
        rename(kinds_[pick(kinds_.size())]);
    } catch (const Error& e) {
      // What the program would show (the database busy beyond its bound, a
      // lost connection): a refused save, told. A fault of the worker's own
      // checks (std::logic_error) ends it instead, and fails the test.
      report(std::string(kRefused) + " błąd: " + e.what());
    }
  }

  long long longestWaitMs() const { return longest_.count(); }

 private:
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

  // FORCERECLOCK on the current record, timed; on a refusal, what the user
  // was told.
  bool forceLock(const char* what) {
    told_.clear();
    const auto start = Clock::now();
    const bool got = host::forceRecLock().asLogical();
    longest_ = std::max(longest_, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start));
    if (!got) report(std::string(kRefused) + " " + what + ": " + told_);
    return got;
  }

  void count(long long record) {
    data::Database::Transaction t(db_);
    host::selectArea(rcp_);
    host::goTo(record);
    if (!forceLock("licznik")) return;
    const long long value = std::stoll(host::field(kCounterValue).asText()) + 1;
    host::setField(kCounterValue, Value(std::to_string(value)));
    t.commit();
    host::recUnlock();
    report(std::string(kCounted) + " " + std::to_string(record) + " " + std::to_string(value));
  }

  void consent() {
    const std::string tag = std::to_string(id_) + "." + std::to_string(++consents_);
    data::Database::Transaction t(db_);
    data::WorkArea& kinds = *db_.area(zgoda_);
    kinds.refresh();
    kinds.goTo(kinds_[pick(kinds_.size())]);
    const Value kind = kinds.field("ZGODA");
    host::selectArea(rzp_);
    data::WorkArea& rzp = *db_.area(rzp_);
    rzp.append();
    if (!host::recLock()) throw std::logic_error("nowy rekord bez blokady");
    host::setField("DATA", Value(Date::fromYmd(2024, 1 + static_cast<int>(pick(12)), 1 + static_cast<int>(pick(28)))));
    host::setField("NAZWISKO", Value(surname(tag)));
    host::setField("IMIE", Value(firstName(tag)));
    host::setField("ZRODLO", Value(sources_[pick(sources_.size())]));
    host::setField("ZGODA", kind);
    const std::string stale = db_.checkDictionaryNames(rzp, {});
    if (!stale.empty()) {
      report(std::string(kRefused) + " zgoda: " + stale);
      return;
    }
    const long long record = rzp.recno();
    t.commit();
    host::recUnlock();
    report(std::string(kConsent) + " " + std::to_string(record) + " " + tag);
  }

  void rename(long long kind) {
    data::Database::Transaction t(db_);
    host::selectArea(zgoda_);
    host::goTo(kind);
    if (!forceLock("nazwa")) return;
    const Value oldName = host::field("ZGODA");
    const std::optional<long long> renames = renamesOf(oldName.asText(), kind);
    if (!renames) throw std::logic_error("rodzaj o obcej nazwie " + oldName.asText());
    const Value newName(kindName(kind, *renames + 1));
    host::setField("ZGODA", newName);
    for (int guard = 0; host::xql("FROM RZP WHERE ZGODA={1}", oldName); ++guard) {
      if (guard > 100000) throw std::logic_error("pętla zmiany nazwy nie kończy się");
      if (!forceLock("nazwa w zgodzie")) {  // the whole rename rolls back
        host::xqlClose();
        return;
      }
      if (!host::atEnd() && !differs(host::field("ZGODA"), oldName)) host::setField("ZGODA", newName);
      host::recUnlock();
      host::xqlClose();
    }
    host::selectArea(zgoda_);
    t.commit();
    host::recUnlock();
    report(std::string(kRenamed) + " " + std::to_string(kind) + " " + std::to_string(*renames + 1));
  }

  data::Database& db_;
  int id_;
  std::mt19937 random_;
  int rcp_ = 0, zgoda_ = 0, zrodlo_ = 0, rzp_ = 0;
  std::vector<long long> counters_, kinds_;
  std::vector<std::string> sources_;
  long long consents_ = 0;
  std::string told_;
  std::chrono::milliseconds longest_{0};
};

}  // namespace

int main(int argc, char** argv) {
  const std::string engine = argc == 6 ? argv[1] : "";
  if (engine != "--db" && engine != "--pg") {
    std::cerr << "użycie: rodo_probe_worker --db PLIK|--pg CONNINFO ID SEKUNDY ZIARNO\n";
    return 2;
  }
  try {
    auto db = engine == "--pg" ? data::Database::openPostgres(argv[2]) : data::Database::openSqlite(argv[2]);
    Worker worker(*db, std::stoi(argv[3]), static_cast<unsigned>(std::stoul(argv[5])));
    const long long seconds = std::stoll(argv[4]);
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    report(std::string(kReady));
    while (seconds == 0 || Clock::now() < until) worker.step();
    report(std::string(kEnd) + " " + std::to_string(worker.longestWaitMs()));
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
