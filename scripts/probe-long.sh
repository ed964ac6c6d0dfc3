#!/usr/bin/env bash
# The probes at length, by hand: the crash-consistency probe with
# RODO_PROBE_KILLS kills per engine (default 200), the concurrency probe
# RODO_PROBE_SECONDS per configuration of 2, 4 and 8 processes (default 30),
# on SQLite and on a throwaway PostgreSQL cluster, and each fuzz target for
# RODO_FUZZ_MINUTES (default 10), RODO_FUZZ_JOBS at a time (default 2).
# Builds build/ (preset ci) and build-fuzz/ (preset fuzz) first. Prints
# the figures reached; the whole output is kept in build/probe-long.log.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/postgres.sh"
install_missing
install_missing postgresql locales || echo "UWAGA: nie udało się zainstalować serwera PostgreSQL."
build ci "$BUILD"
build fuzz "$BUILD-fuzz"
trap 'cmake -B "$BUILD-fuzz" -DRODO_FUZZ_SECONDS=15 >/dev/null; pg_stop' EXIT
pg_start || unset RODO_TEST_PG

export RODO_PROBE_KILLS="${RODO_PROBE_KILLS:-200}" RODO_PROBE_SECONDS="${RODO_PROBE_SECONDS:-30}"
minutes="${RODO_FUZZ_MINUTES:-10}"
log="$BUILD/probe-long.log"
: >"$log"
failed=0

echo "== sondy: $RODO_PROBE_KILLS zabić na silnik, $RODO_PROBE_SECONDS s na konfigurację"
(cd "$ROOT" && ctest --preset ci --test-dir "$BUILD" -R 'CrashConsistency|Concurrency' -V) >>"$log" 2>&1 || failed=1

echo "== fuzzing: $minutes min na cel"
cmake -B "$BUILD-fuzz" -DRODO_FUZZ_SECONDS="$((minutes * 60))" >/dev/null
(cd "$ROOT" && ctest --preset fuzz --test-dir "$BUILD-fuzz" --parallel "${RODO_FUZZ_JOBS:-2}" -V) >>"$log" 2>&1 || failed=1

# The figures: each probe's summary line, each fuzz target's executions.
grep -E 'Zabicia:|procesy, |odmowy |Test +#[0-9]+: .*(Passed|Failed)' "$log" || true
grep -E '^[0-9]+: (Test command: .*/rodo_fuzz_[a-z_]+ "-max|stat::number_of_executed_units)' "$log" |
  sed -E 's|Test command: .*/rodo_fuzz_([a-z_]+) .*|fuzz \1:|' || true
((failed == 0)) && echo "== wszystkie sondy przeszły" || echo "== SONDY ZAWIODŁY: zob. $log"
exit "$failed"
