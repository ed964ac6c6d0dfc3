# A throwaway PostgreSQL cluster for the tests, sourced by test.sh: on a
# Unix socket in a temporary folder, no TCP, trust authentication on that
# socket only, one role and one database for the tests. pg_start exports
# RODO_TEST_PG when the cluster is up; pg_stop takes it down again.

PG_DIR=""
PG_BIN=""

pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# The server of the tests speaks German when it can (the server has no
# Polish translation), so that nothing of the program depends on the English
# of the server's messages. The locale is made when missing (package
# locales).
PG_MESSAGES=""
pg_messages_locale() {
  if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then sudo=(sudo -n); fi
    "${sudo[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
  fi
  if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    PG_MESSAGES="de_DE.UTF-8"
  else
    echo "UWAGA: brak niemieckich ustawień regionalnych (de_DE.UTF-8): serwer testów odpowie po angielsku."
    PG_MESSAGES="C"
  fi
}

pg_start() {
  PG_BIN="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
  if [ -z "$PG_BIN" ] || [ ! -x "$PG_BIN/initdb" ]; then
    echo "UWAGA: brak serwera PostgreSQL (pakiet postgresql): przypadki PostgreSQL zostaną pominięte."
    return 1
  fi
  if [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; then
    echo "UWAGA: brak użytkownika postgres: przypadki PostgreSQL zostaną pominięte."
    return 1
  fi
  PG_DIR="$(mktemp -d /tmp/rodo-pg.XXXXXX)"
  chmod 755 "$PG_DIR"
  if [ "$(id -u)" -eq 0 ]; then chown postgres: "$PG_DIR"; fi
  if ! pg_as_owner "$PG_BIN/initdb" -D "$PG_DIR/data" --auth-local=trust --auth-host=reject --username=postgres \
      --encoding=UTF8 --no-locale >"$PG_DIR/initdb.log" 2>&1; then
    echo "UWAGA: initdb się nie powiódł (przypadki PostgreSQL zostaną pominięte):"
    cat "$PG_DIR/initdb.log"
    pg_stop
    return 1
  fi
  # One role logs in with a password (the others by trust on the socket),
  # for the tests of a wrong or missing password.
  local hba="$PG_DIR/data/pg_hba.conf"
  { echo "local all rodo_haslo scram-sha-256"; cat "$hba"; } >"$hba.new" && mv "$hba.new" "$hba"
  if [ "$(id -u)" -eq 0 ]; then chown postgres: "$hba"; fi
  pg_messages_locale
  # Durability is not under test in a throwaway cluster: no fsync; and no
  # autovacuum workers in the way of the tests' DROP DATABASE.
  if ! pg_as_owner "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w -t 60 \
      -o "-c listen_addresses='' -c unix_socket_directories='$PG_DIR' -c max_connections=400 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c autovacuum=off -c lc_messages=$PG_MESSAGES" \
      start >/dev/null; then
    echo "UWAGA: serwer PostgreSQL nie wystartował (przypadki PostgreSQL zostaną pominięte):"
    cat "$PG_DIR/server.log" 2>/dev/null || true
    pg_stop
    return 1
  fi
  # Each test makes its own database, hence CREATEDB.
  if ! pg_as_owner "$PG_BIN/psql" -h "$PG_DIR" -U postgres -d postgres -v ON_ERROR_STOP=1 -q \
      -c "CREATE ROLE rodo_test LOGIN CREATEDB" -c "GRANT pg_signal_backend TO rodo_test" \
      -c "CREATE ROLE rodo_haslo LOGIN PASSWORD 'Haslo-testow-1'" \
      -c "CREATE DATABASE rodo_test OWNER rodo_test"; then
    echo "UWAGA: nie udało się utworzyć roli i bazy testów: przypadki PostgreSQL zostaną pominięte."
    pg_stop
    return 1
  fi
  export RODO_TEST_PG="host=$PG_DIR dbname=rodo_test user=rodo_test"
  echo "Serwer PostgreSQL testów: $RODO_TEST_PG"
}

pg_stop() {
  [ -n "$PG_DIR" ] || return 0
  if [ -f "$PG_DIR/data/postmaster.pid" ]; then
    pg_as_owner "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$PG_DIR"
  PG_DIR=""
}
