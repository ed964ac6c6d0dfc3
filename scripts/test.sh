#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway PostgreSQL cluster and
# runs every test offscreen (no display needed) through ctest, the data
# layer's on both engines: first as built for use (build/, preset ci), then
# again under the address and undefined-behaviour sanitizers (build-asan/,
# preset ci-sanitize), and last the fuzz targets over their corpora for a
# short while each (build-fuzz/, preset fuzz, clang). The cluster is stopped
# however the run ends. scripts/probe-long.sh runs the probes at length. The
# Debian package is built too (build/deb/), and a test checks it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/postgres.sh"
install_missing
# The server is for the tests only; without it the PostgreSQL cases are
# skipped (and say so), never counted as passed.
install_missing postgresql locales || echo "UWAGA: nie udało się zainstalować serwera PostgreSQL."
# timed NAME COMMAND...: runs the command and says how long it took, so that
# each step's cost shows in the log (README: what the command takes).
timed() {
  local name="$1" start=$SECONDS
  shift
  "$@"
  echo "== $name: $((SECONDS - start)) s"
}
timed "build ci" build ci "$BUILD"
timed "build ci-sanitize" build ci-sanitize "$BUILD-asan"
timed "build fuzz" build fuzz "$BUILD-fuzz"
timed "package" bash "$ROOT/scripts/package.sh" "$BUILD/deb"
RODO_DEB="$(ls "$BUILD"/deb/rodo_*_amd64.deb)"
export RODO_DEB
trap pg_stop EXIT
pg_start || unset RODO_TEST_PG
failed=0
for run in "ci $BUILD" "ci-sanitize $BUILD-asan" "fuzz $BUILD-fuzz"; do
  set -- $run
  echo "== ctest --preset $1 ($2)"
  (cd "$ROOT" && ctest --preset "$1" --test-dir "$2" --parallel "$(nproc)") || failed=1
done
exit "$failed"
