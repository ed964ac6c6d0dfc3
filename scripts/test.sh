#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway PostgreSQL cluster and
# runs every test offscreen (no display needed) through ctest, the data
# layer's on both engines. The cluster is stopped however the run ends.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/postgres.sh"
install_missing
# The server is for the tests only; without it the PostgreSQL cases are
# skipped (and say so), never counted as passed.
install_missing postgresql locales || echo "UWAGA: nie udało się zainstalować serwera PostgreSQL."
build
trap pg_stop EXIT
pg_start || unset RODO_TEST_PG
export QT_QPA_PLATFORM=offscreen
cd "$BUILD"
ctest --output-on-failure --timeout 900 --parallel "$(nproc)"
