// How long the probes run: short in the test command, long by hand
// (scripts/probe-long.sh sets these), and the seed of their choices, printed
// so that a failing run can be repeated.
#pragma once

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace rodo::probes {

inline long long setting(const char* name, long long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::stoll(v) : fallback;
}

inline unsigned probeSeed() {
  const unsigned seed = static_cast<unsigned>(setting("RODO_PROBE_SEED", std::random_device{}()));
  std::cout << "RODO_PROBE_SEED=" << seed << '\n';
  return seed;
}

// The database as rodo_probe_worker takes it.
inline std::vector<std::string> workerDatabase(const data::testing::Store& store) {
  if (store.file()) return {"--db", store.file()->string()};
  return {"--pg", *store.conninfo()};
}

}  // namespace rodo::probes
