// The top-level window of a Plan (a register): its drawing area fills it.
// The window keeps its Plan object alive and remembers its size and place
// per window number.
#pragma once

#include <QPointer>
#include <QWidget>

#include "rodo/runtime/value.h"

namespace rodo::ui::detail {

class PlanWindow : public QWidget {
 public:
  PlanWindow(int number, QWidget* parent);
  ~PlanWindow() override;

  int number() const { return number_; }
  QWidget* drawingArea() const { return area_; }
  void keep(Value plan) { plan_ = std::move(plan); }

  // The open window with that number, or null.
  static PlanWindow* find(int number);
  static std::vector<PlanWindow*> all();

  // Sets the drawing area's size, unless a size and place were remembered
  // for this window number.
  void applySize(int width, int height);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void remember();

  int number_;
  QWidget* area_;
  Value plan_;
};

}  // namespace rodo::ui::detail
