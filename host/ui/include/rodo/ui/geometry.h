// Positions from the module are pixels {x, y} with y counted upwards from the
// bottom edge of the drawing area; Qt counts from the top. The conversion
// happens here and nowhere else.
#pragma once

class QRect;
class QWidget;

namespace rodo::ui {

// Qt's top edge of a control of the given height whose bottom edge stands y
// pixels above the bottom of an area of the given height:
// areaHeight - y - controlHeight.
int qtTop(int areaHeight, int y, int controlHeight);

// The Qt rectangle of a control at module position {x, y} with size
// {width, height} in an area of the given height.
QRect qtRect(int areaHeight, int x, int y, int width, int height);

// How a widget placed in a drawing area follows the area's size.
enum class Anchor {
  Fixed,        // at {x, y} with its own size, y from the bottom edge
  FillUpRight,  // from {x, y} up to the top edge and to the right edge (less
                // a margin of x)
  BottomStrip,  // along the whole bottom edge, its height given
};

// Places a child widget of `area` at module position {x, y}; a width or
// height below 1 takes the widget's size hint. The widget keeps its place from
// the bottom edge whenever the area is resized.
void place(QWidget* area, QWidget* widget, int x, int y, int width, int height, Anchor anchor = Anchor::Fixed);

}  // namespace rodo::ui
