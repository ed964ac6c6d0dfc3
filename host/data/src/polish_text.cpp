/*
 * Folds Polish text for searching: letters found in one table, small or capital, become their
 * plain base letter, and other bytes go through lowerAscii, so "Żółw" and "zolw" fold alike.
 */
#include "rodo/data/polish_text.h"

#include <array>

#include "rodo/runtime/text.h"

namespace rodo::data {
namespace {

constexpr std::array<PolishLetter, 9> kLetters = {{
    {"ą", "Ą", 'a', 1},
    {"ć", "Ć", 'c', 1},
    {"ę", "Ę", 'e', 1},
    {"ł", "Ł", 'l', 1},
    {"ń", "Ń", 'n', 1},
    {"ó", "Ó", 'o', 1},
    {"ś", "Ś", 's', 1},
    {"ź", "Ź", 'z', 1},
    {"ż", "Ż", 'z', 2},
}};

}  // namespace

std::span<const PolishLetter> polishLetters() { return kLetters; }

std::string foldForFind(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const PolishLetter& l : kLetters)
      for (std::string_view form : {l.small, l.capital})
        if (!replaced && text.substr(i, form.size()) == form) {
          // A form takes two bytes in UTF-8, so i skips all of it; the flag keeps later letters
          // from matching at the new position.
          out += l.base;
          i += form.size();
          replaced = true;
        }
    if (!replaced) out += lowerAscii(text[i++]);
  }
  return out;
}

}  // namespace rodo::data
