/*
 * Supplies the about text of the main window with a fixed table of libraries and their licences;
 * the span points into static storage and stays valid.
 */
#include "rodo/app/libraries.h"

namespace rodo::app {
namespace {

constexpr Library kLibraries[] = {
    {"Qt 6", "LGPL-3 albo GPL-2+"},
    {"SQLite", "domena publiczna"},
    {"libpq (PostgreSQL)", "licencja PostgreSQL"},
    {"HarfBuzz", "MIT"},
    {"libxlsxwriter", "BSD-2-Clause"},
    {"zlib", "Zlib"},
    {"libzip", "BSD-3-Clause"},
    {"DejaVu Sans (czcionki wydruków)", "licencja Bitstream Vera, zmiany w domenie publicznej"},
};

}  // namespace

std::span<const Library> libraries() { return kLibraries; }

}  // namespace rodo::app
