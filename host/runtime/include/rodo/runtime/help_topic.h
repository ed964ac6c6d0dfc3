// How a window names its part of the user guide, which F1 opens: a Qt
// property of the window holding the part's name (a register's or a form's
// class name, or the name of a host window). Every window that has help
// sets it once, where it is made.
#pragma once

namespace rodo {

inline constexpr char kHelpTopicProperty[] = "pomoc";

}  // namespace rodo
