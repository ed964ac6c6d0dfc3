// A text field holding several items of a fixed list (an activity's legal
// bases, a request's kinds): the items chosen, in the form's order, joined
// by ", ". Each item is a check box of the form (Control::Choice).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace rodo::forms {

inline constexpr std::string_view kChoiceSeparator = ", ";

// True when the stored list holds that item (blanks around items ignored).
bool holdsChoice(std::string_view stored, std::string_view item);

// Calls `each` with every item of a stored list, without its blanks; none
// for an empty list.
void forEachChoice(std::string_view stored, const std::function<void(std::string_view)>& each);

// True when both lists hold the same items, whatever their order and the
// blanks around them.
bool sameChoices(std::string_view a, std::string_view b);

// Adds an item to a list being joined.
void appendChoice(std::string& list, std::string_view item);

}  // namespace rodo::forms
