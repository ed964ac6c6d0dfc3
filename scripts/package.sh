#!/usr/bin/env bash
# Builds the Debian package rodo_VERSION_amd64.deb (a Release build, on all
# cores) into build/deb/ (or $RODO_BUILD_DIR/deb/, or the folder given as
# the first argument) and checks it with lintian. The sources are copied
# first, so that nothing is written beside the repository.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing "${PACKAGE_TOOLS[@]}"

OUT="$(mkdir -p "${1:-$BUILD/deb}" && cd "${1:-$BUILD/deb}" && pwd)"
SRC="$OUT/src/rodo"
rm -rf "$OUT/src" && mkdir -p "$SRC"
tar -C "$ROOT" --exclude=./.git --exclude='./build*' --exclude=./debian/rodo \
  --exclude='./obj-*' -cf - . | tar -C "$SRC" -xf -
# debhelper gives the build a HOME of its own: a compiler cache named by the
# caller is handed on by its folder.
if [[ "${CMAKE_CXX_COMPILER_LAUNCHER:-}" == *ccache* ]]; then
  CCACHE_DIR="$(ccache -k cache_dir)" CCACHE_BASEDIR="$(ccache -k base_dir)"
  export CCACHE_DIR CCACHE_BASEDIR
fi
(cd "$SRC" && dpkg-buildpackage -us -uc -b -j"$(nproc)")
rm -f "$OUT"/rodo_*.deb
mv "$OUT"/src/rodo_*.deb "$OUT"/src/rodo_*.changes "$OUT"/src/rodo_*.buildinfo "$OUT"/
rm -rf "$OUT/src"
deb="$(ls "$OUT"/rodo_*_amd64.deb)"
lintian --fail-on error --info "$deb"
echo "Pakiet: $deb"
