#include "plan_window.h"

#include <QCloseEvent>
#include <QSettings>
#include <QVBoxLayout>

namespace rodo::ui::detail {
namespace {

// Every open register window; few at a time, so a list will do.
std::vector<QPointer<PlanWindow>>& windows() {
  static std::vector<QPointer<PlanWindow>> w;
  return w;
}

QString geometryKey(int number) { return QStringLiteral("okna/%1/geometria").arg(number); }

}  // namespace

PlanWindow::PlanWindow(int number, QWidget* parent) : QWidget(parent, Qt::Window), number_(number) {
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  area_ = new QWidget(this);
  area_->setObjectName(QStringLiteral("drawingArea"));
  area_->setMinimumSize(200, 120);
  layout->addWidget(area_);
  windows().push_back(this);
}

PlanWindow::~PlanWindow() {
  // Still open when the program ends (Zakończ, a logout): remembered as if
  // closed.
  if (isVisible()) remember();
  std::erase_if(windows(), [this](const QPointer<PlanWindow>& w) { return w.isNull() || w == this; });
  plan_ = Value();  // the Plan object dies with its window
}

PlanWindow* PlanWindow::find(int number) {
  if (number == 0) return nullptr;  // windows without a number may repeat
  for (const QPointer<PlanWindow>& w : windows())
    if (w && w->number_ == number) return w.data();
  return nullptr;
}

std::vector<PlanWindow*> PlanWindow::all() {
  std::vector<PlanWindow*> out;
  for (const QPointer<PlanWindow>& w : windows())
    if (w) out.push_back(w.data());
  return out;
}

void PlanWindow::applySize(int width, int height) {
  area_->resize(width, height);
  resize(width, height);
  if (number_ == 0) return;
  const QSettings settings;
  const QByteArray saved = settings.value(geometryKey(number_)).toByteArray();
  if (!saved.isEmpty()) restoreGeometry(saved);
}

void PlanWindow::remember() {
  if (number_ == 0) return;
  QSettings settings;
  settings.setValue(geometryKey(number_), saveGeometry());
}

void PlanWindow::closeEvent(QCloseEvent* event) {
  remember();
  QWidget::closeEvent(event);
}

}  // namespace rodo::ui::detail
