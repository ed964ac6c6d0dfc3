// What the other host classes need of PROSTAPRZEGLADARKA objects.
#pragma once

#include <QWidget>

#include "rodo/runtime/object.h"

namespace rodo::ui::detail {

class BrowserView;

// The view of a browser object after create(); null for anything else.
BrowserView* browserViewOf(const Value& browser);

// A browser object over a work area that is already open (a picker's list):
// created at {x, y} filling the area up and to the right.
Value makeBrowserOn(QWidget* area, int areaNumber, int x, int y);

}  // namespace rodo::ui::detail
