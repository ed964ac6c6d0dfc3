// The apostrophe that keeps a CSV text a text when a spreadsheet opens the
// file: a CSV field has no type, so a spreadsheet takes "=1+1" for a formula
// and "+48 123" for a number. The export puts the mark in front of such a
// text (as one types it in a spreadsheet's cell), the import takes it off.
#pragma once

#include <string_view>

namespace rodo::exchange::detail {

inline constexpr char kTextMark = '\'';

// Whether a spreadsheet could read the text as something else: a formula
// (it begins with '=', '+', '-', '@', a tab or a line break), a logical
// (PRAWDA, FAŁSZ, TRUE, FALSE) or a number, date, time, percentage or sum
// of money (digits with no words but those of dates, times and money:
// "12,5", "600 123 456", "1 maja 2024", "12 zł"). Also a text that begins with the mark followed
// by such a text, so that taking one mark off gives back what was written.
bool needsTextMark(std::string_view text);

}  // namespace rodo::exchange::detail
