/*
 * Finds the parts of a browser's search strip and table, and acts on them with simulated keys and
 * clicks. Lookups go by object name or caption, and keys go to the widget that has the focus.
 */
#include "browser_strip.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "modal_driver.h"

namespace rodo::test {

QLineEdit* searchField(QWidget* window) {
  return window ? window->findChild<QLineEdit*>(QStringLiteral("searchField")) : nullptr;
}

QString countShown(QWidget* window) {
  auto* label = window ? window->findChild<QLabel*>(QStringLiteral("searchCount")) : nullptr;
  // A text that cannot pass for a count, so a comparison fails with its reason visible.
  return label ? label->text() : QStringLiteral("<no count label>");
}

QToolButton* filterButton(QWidget* window, const QString& caption) {
  // Only checkable buttons count, so a plain button with the same caption is passed over. The
  // window must not be null here.
  for (QToolButton* b : window->findChildren<QToolButton*>())
    if (b->text() == caption && b->isCheckable()) return b;
  return nullptr;
}

void typeWhereTheCursorIs(const QString& text) {
  for (QChar c : text) {
    QWidget* target = QApplication::focusWidget();
    // With no focus anywhere, the rest of the text is dropped.
    if (!target) return;
    ModalDriver::type(target, QString(c));
  }
}

void pressWhereTheCursorIs(Qt::Key key, Qt::KeyboardModifiers modifiers) {
  if (QWidget* target = QApplication::focusWidget()) QTest::keyClick(target, key, modifiers);
}

QStringList shownColumn(const QTableView* view, int column) {
  QStringList texts;
  const QAbstractItemModel* model = view->model();
  for (int row = 0; row < model->rowCount(); ++row) texts << model->index(row, column).data().toString();
  return texts;
}

bool waitForRows(const QTableView* view, int column, const QStringList& rows) {
  // qWaitFor runs the event loop between checks, which lets a delayed search do its work.
  return QTest::qWaitFor([&] { return shownColumn(view, column) == rows; }, 3000);
}

QString highlightedText(const QTableView* view, int column) {
  const QModelIndexList selected = view->selectionModel()->selectedRows(column);
  // Several selected rows also give an empty text, as no single one is the highlighted row.
  return selected.size() == 1 ? selected[0].data().toString() : QString();
}

void clickHeader(QTableView* view, int section) {
  QHeaderView* header = view->horizontalHeader();
  // The middle of the section, away from the edges where a press would resize it. A section at 100
  // that is 80 wide is clicked at 140.
  const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

SortArrow sortArrow(const QTableView* view) {
  const QHeaderView* header = view->horizontalHeader();
  // A hidden arrow may still carry a section, so a fixed result stands for none.
  if (!header->isSortIndicatorShown()) return {-1, Qt::AscendingOrder};
  return {header->sortIndicatorSection(), header->sortIndicatorOrder()};
}

}  // namespace rodo::test
