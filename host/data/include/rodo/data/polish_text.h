// The Polish letters with diacritics, written once: what searching folds
// them to and where sorting puts them. The SQL of both engines (their sort
// keys, the folded text their search indexes hold) is generated from this
// table, so that the program and the databases fold and order alike.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace rodo::data {

struct PolishLetter {
  std::string_view small, capital;  // UTF-8
  char base;                        // the small ASCII letter it is found by
  int rank;                         // its place after the base: ą is 1 (a < ą < b), ż is 2 (z < ź < ż)
};

// ą ć ę ł ń ó ś ź ż.
std::span<const PolishLetter> polishLetters();

// The text as searches compare it: each Polish letter (either case) as its
// base letter, ASCII capitals small, every other byte as it is. "Łódź",
// "ŁÓDŹ" and "lodz" all fold to "lodz".
std::string foldForFind(std::string_view text);

}  // namespace rodo::data
