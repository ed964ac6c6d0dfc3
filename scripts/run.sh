#!/usr/bin/env bash
# Installs what is missing, builds and starts rodo; arguments go to rodo
# (for example --db FILE, --open RCP, --help).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing
build
exec "$BUILD/bin/rodo" "$@"
