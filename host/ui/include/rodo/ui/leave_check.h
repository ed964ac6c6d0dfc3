// The check of a box's entry when the cursor leaves it for another place in
// its window: a refused entry is told (tell()) and the cursor goes back to
// the box, so that the user learns what is wrong where it was typed, not
// only when saving. Another window (a message, a question, a list) or a
// popup (a calendar) taking the focus does not leave the box; a click
// elsewhere ends first, so that a click on "Zapisz" refuses the entry itself
// and a button that fills the box ("Teraz") fills it before the check.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

namespace rodo::ui {

// Watches `box` (its focus) for as long as it lives. `refusal` answers why
// the entry is refused, empty when it is taken; `taken` then runs (it may
// show the entry in full).
void checkOnLeaving(QWidget* box, std::function<std::string()> refusal, std::function<void()> taken = {});

}  // namespace rodo::ui
