/*
 * Reads and joins choice lists; holdsChoice and sameChoices both split through forEachChoice, so
 * blanks and empty items count for nothing in either.
 */
#include "choice_list.h"

#include <algorithm>
#include <vector>

#include "rodo/runtime/value.h"

namespace rodo::forms {

void forEachChoice(std::string_view stored, const std::function<void(std::string_view)>& each) {
  while (true) {
    // Splits at the comma alone, so "a,b" gives two items just as "a, b" does; an item must
    // therefore hold no comma.
    const std::size_t end = stored.find(kChoiceSeparator.front());
    const std::string_view item = trimBlanks(stored.substr(0, end));
    if (!item.empty()) each(item);
    if (end == std::string_view::npos) return;
    stored.remove_prefix(end + 1);
  }
}

bool holdsChoice(std::string_view stored, std::string_view item) {
  bool held = false;
  forEachChoice(stored, [&](std::string_view i) { held = held || i == trimBlanks(item); });
  return held;
}

bool sameChoices(std::string_view a, std::string_view b) {
  const auto items = [](std::string_view list) {
    std::vector<std::string_view> out;
    forEachChoice(list, [&](std::string_view i) { out.push_back(i); });
    // Sorting hides the order but not repeats: "a, a" and "a" differ.
    std::sort(out.begin(), out.end());
    return out;
  };
  return items(a) == items(b);
}

void appendChoice(std::string& list, std::string_view item) {
  if (!list.empty()) list += kChoiceSeparator;
  list += item;
}

}  // namespace rodo::forms
