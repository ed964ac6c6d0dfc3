// A browser's search strip and header as a person uses them: typing where
// the cursor is, reading the count and the rows shown, clicking a header.
#pragma once

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QToolButton>
#include <ostream>

// Texts in test failures as text, not as a list of characters.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace rodo::test {

// The search field and the count label of the browser in that window.
QLineEdit* searchField(QWidget* window);
QString countShown(QWidget* window);
// The filter button of that caption in the window; null when none.
QToolButton* filterButton(QWidget* window, const QString& caption);

// Types the text key by key into whichever widget has the cursor at each
// key, as a person does (the first key may move it).
void typeWhereTheCursorIs(const QString& text);
// Presses a key (with modifiers) where the cursor is.
void pressWhereTheCursorIs(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The texts of one column of the rows on screen.
QStringList shownColumn(const QTableView* view, int column);
// Waits (a few seconds at most, the search's pause included) until the
// column shows exactly these rows; false when it never does.
bool waitForRows(const QTableView* view, int column, const QStringList& rows);
// The text of the highlighted row's column; empty when none is highlighted.
QString highlightedText(const QTableView* view, int column);

// Clicks the header of a column.
void clickHeader(QTableView* view, int section);
// The header's arrow: the section it stands on (-1: none) and its direction.
struct SortArrow {
  int section;
  Qt::SortOrder order;
  bool operator==(const SortArrow&) const = default;
};
SortArrow sortArrow(const QTableView* view);

}  // namespace rodo::test
