// The host's numbering of keys and images: a key code is 65536 plus a Windows
// virtual-key code; image numbers name the pictures of buttons. Each is
// mapped to Qt in one table.
#pragma once

#include <optional>

#include "rodo/runtime/protocol.h"

class QIcon;
class QStyle;

namespace rodo::ui {

inline constexpr long long kKeyCodeBase = keys::kBase;

// The Qt key (a Qt::Key value, with Qt::ControlModifier for a code made by
// keys::ctrl) of a host key code; nothing for a code the table does not
// know (at least F1 to F12, Enter, Esc, Insert, Delete, arrows, Home, End,
// Page Up/Down, Tab, Space, Backspace, digits, letters).
std::optional<int> qtKeyOf(long long keyCode);

// The icon of a host image number, from the style's standard icons (4 print,
// 6 new, 8 edit, 12 delete, 16 export, 119 copy, ...); a null icon for a number the
// table does not know.
QIcon iconOf(int imageNumber, const QStyle* style = nullptr);

}  // namespace rodo::ui
