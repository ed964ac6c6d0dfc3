// Keeps the widgets of one drawing area at their module positions: y is
// counted from the bottom edge, so every resize of the area moves them.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "rodo/ui/geometry.h"

namespace rodo::ui::detail {

class AreaLayout : public QObject {
 public:
  // The layout of an area, made on first use as a child of the area.
  static AreaLayout* of(QWidget* area);

  void add(QWidget* widget, int x, int y, int width, int height, Anchor anchor);
  // Places every widget again for the area's present size.
  void relayout();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit AreaLayout(QWidget* area);
  struct Item {
    QPointer<QWidget> widget;
    int x, y, width, height;
    Anchor anchor;
  };
  void apply(const Item& item) const;

  QWidget* area_;
  std::vector<Item> items_;
};

}  // namespace rodo::ui::detail
