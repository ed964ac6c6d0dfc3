# Shared by run.sh and test.sh: installs the Debian 12 packages that are
# missing (as root, or through sudo) and builds everything with CMake and
# Ninja into build/ (or $RODO_BUILD_DIR), as CMakePresets.json's preset ci
# says.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${RODO_BUILD_DIR:-$ROOT/build}"

PACKAGES=(
  g++ cmake ninja-build
  qt6-base-dev          # Qt Widgets, PrintSupport, Test and the offscreen platform
  qt6-translations-l10n # Qt's own dialogs and menus in Polish
  locales               # pl_PL for the tests of numbers under a decimal comma
  libsqlite3-dev
  libpq-dev             # the PostgreSQL client library, for --pg
  libgtest-dev libbenchmark-dev
  libicu-dev            # ICU's Polish collation, which the tests check the order of texts against
  poppler-utils         # pdftotext and pdfinfo, read by the printing tests
  sqlite3               # the shell: another program on a database file in the tests
  fonts-dejavu-core     # built into the printout for its Polish letters
  libharfbuzz-dev pkgconf # hb-subset (found with pkg-config): the fonts a PDF embeds, cut to the glyphs used
  fonts-freefont-otf    # CFF-flavoured OpenType fonts, embedded by the printing tests
  libxlsxwriter-dev zlib1g-dev # the export's XLSX (libxlsxwriter) and ODS (zipped with zlib); the import's tests write XLSX with it
  libzip-dev            # the import reads XLSX and ODS files (zip files) with it
  libssl-dev            # SHA-256 (libcrypto) of the history's chain of entries
  libreoffice-calc      # soffice: the exchange tests read its files back and convert with it, its bench converts beside it
)

install_missing() {
  local missing=()
  local PACKAGES=("${PACKAGES[@]}" "$@")
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]} == 0)) && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  echo "Instalowanie brakujących pakietów: ${missing[*]}"
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# build [PRESET [FOLDER]]: configures with the preset into the folder, builds.
build() {
  local preset="${1:-ci}" dir="${2:-$BUILD}"
  (cd "$ROOT" && cmake --preset "$preset" -B "$dir")
  cmake --build "$dir" --parallel "$(nproc)"
}
