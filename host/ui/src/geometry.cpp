/*
 * Places child widgets in an area whose y counts upward from the bottom edge, while Qt counts down
 * from the top. place() finds or creates the single AreaLayout of the area and stores the widget's
 * numbers there. The layout also filters the area's events, so a resize runs all stored items
 * through apply() again, which works out each rectangle from the area's current size.
 */
#include "rodo/ui/geometry.h"

#include <QEvent>
#include <QRect>

#include "area_layout.h"

namespace rodo::ui {

// y is the gap below the control: in an area 400 high, y 10 and height 20 give a top of 370.
int qtTop(int areaHeight, int y, int controlHeight) { return areaHeight - y - controlHeight; }

QRect qtRect(int areaHeight, int x, int y, int width, int height) {
  return QRect(x, qtTop(areaHeight, y, height), width, height);
}

void place(QWidget* area, QWidget* widget, int x, int y, int width, int height, Anchor anchor) {
  detail::AreaLayout::of(area)->add(widget, x, y, width, height, anchor);
}

namespace detail {

AreaLayout::AreaLayout(QWidget* area) : QObject(area), area_(area) {
  setObjectName(QStringLiteral("rodoAreaLayout"));
  area->installEventFilter(this);
}

AreaLayout* AreaLayout::of(QWidget* area) {
  // Direct children only, so that the layout of a nested area is not taken for this one's.
  if (auto* existing = area->findChild<AreaLayout*>(QStringLiteral("rodoAreaLayout"), Qt::FindDirectChildrenOnly))
    return existing;
  return new AreaLayout(area);  // owned by the area
}

void AreaLayout::add(QWidget* widget, int x, int y, int width, int height, Anchor anchor) {
  if (widget->parentWidget() != area_) widget->setParent(area_);
  for (Item& item : items_)
    if (item.widget == widget) {
      // Placing a widget again replaces its entry; two entries would both set its geometry on
      // every resize.
      item = {widget, x, y, width, height, anchor};
      apply(item);
      return;
    }
  items_.push_back({widget, x, y, width, height, anchor});
  apply(items_.back());
}

void AreaLayout::relayout() {
  // Widgets deleted since the last pass have turned null and are dropped here.
  std::erase_if(items_, [](const Item& item) { return item.widget.isNull(); });
  for (const Item& item : items_) apply(item);
}

void AreaLayout::apply(const Item& item) const {
  if (!item.widget) return;
  const QSize hint = item.widget->sizeHint();
  const int areaW = area_->width();
  const int areaH = area_->height();
  // A width or height of zero or less means the widget's own size hint.
  int w = item.width > 0 ? item.width : hint.width();
  int h = item.height > 0 ? item.height : hint.height();
  switch (item.anchor) {
    case Anchor::Fixed:
      item.widget->setGeometry(qtRect(areaH, item.x, item.y, w, h));
      break;
    case Anchor::FillUpRight: {
      const int margin = item.x;
      // x serves as the right and top margin too: an area 500 by 300 with x 10 and y 40 gives 480
      // by 250. A very small area gives 0, not a negative size.
      w = std::max(0, areaW - item.x - margin);
      h = std::max(0, areaH - item.y - margin);
      item.widget->setGeometry(qtRect(areaH, item.x, item.y, w, h));
      break;
    }
    case Anchor::BottomStrip:
      item.widget->setGeometry(qtRect(areaH, 0, item.y, areaW, h));
      break;
  }
}

bool AreaLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_ && event->type() == QEvent::Resize) relayout();
  return QObject::eventFilter(watched, event);
}

}  // namespace detail
}  // namespace rodo::ui
