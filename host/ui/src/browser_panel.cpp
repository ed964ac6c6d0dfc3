/*
 * Puts a search field, a count and a row of filter buttons above a browser's list and turns them
 * into the view its model shows. Typing starts a short pause, and its end calls apply(); choosing
 * a filter or clearing the search calls apply() directly. apply() builds the new view from the
 * field and the chosen filter and hands it to the list only if it differs from the present one.
 * The model's reset then brings the count text up to date. Keys pass both ways between field and
 * list through the callbacks set in the constructor.
 */
#include "browser_panel.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "browser_view.h"
#include "host_class.h"
#include "rodo/ui/area.h"

namespace rodo::ui::detail {
namespace {

// The pause after the last key before the rows are narrowed: typing a word
// asks the database once, not once a letter.
constexpr int kPauseMs = 150;

// Spaces at the ends do not count, so typing one after a word leaves the view equal and asks the
// database nothing.
QString searchedText(const SearchField& field) { return field.text().trimmed(); }

}  // namespace

// The keypad flag is dropped first, because the keypad's Enter carries it and would not pass as a
// key without modifiers. Esc goes on to the line edit when onEscape had nothing to clear.
void SearchField::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  if (modifiers == Qt::NoModifier) {
    if (key == Qt::Key_Escape && onEscape && onEscape()) return;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) && toList) {
      toList();
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

BrowserPanel::BrowserPanel(int areaNumber, QWidget* parent)
    : QWidget(parent),
      view_(nullptr),
      field_(new SearchField(this)),
      count_(new QLabel(this)),
      filterBox_(new QWidget(this)),
      group_(new QButtonGroup(this)),
      pause_(new QTimer(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  // The search on the left, the filters on the right; in a window too
  // narrow for both the filters take a row of their own.
  strip_ = new QHBoxLayout;
  strip_->setSpacing(6);
  layout->addLayout(strip_);
  filterRow_ = new QHBoxLayout;
  filterRow_->setSpacing(6);
  layout->addLayout(filterRow_);
  auto* search = new QWidget(this);
  auto* searchRow = new QHBoxLayout(search);
  searchRow->setContentsMargins(0, 0, 0, 0);
  searchRow->setSpacing(6);
  auto* caption = new QLabel(QStringLiteral("Szukaj:"), search);
  caption->setBuddy(field_);
  searchRow->addWidget(caption);
  field_->setParent(search);
  field_->setObjectName(QStringLiteral("searchField"));
  field_->setPlaceholderText(QStringLiteral("Ctrl+F"));
  field_->setToolTip(QStringLiteral("Szukaj w rekordach (Ctrl+F); Esc czyści, Enter przechodzi do listy"));
  field_->setClearButtonEnabled(true);
  field_->setMinimumWidth(120);
  field_->setMaximumWidth(220);
  searchRow->addWidget(field_, 1);
  count_->setParent(search);
  count_->setObjectName(QStringLiteral("searchCount"));
  // Room for the longer texts, so that the strip keeps its shape as the
  // count changes.
  count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance(foundText(222222)) + 8);
  searchRow->addWidget(count_);
  strip_->addWidget(search);
  strip_->addStretch(1);
  auto* filters = new QHBoxLayout(filterBox_);
  filters->setContentsMargins(0, 0, 0, 0);
  filters->setSpacing(2);
  strip_->addWidget(filterBox_);
  filterBox_->hide();
  group_->setExclusive(true);
  searchBox_ = search;

  // The panel itself must be the view's parent, since panelOf() finds the panel through
  // parentWidget().
  view_ = new BrowserView(areaNumber, this);
  layout->addWidget(view_, 1);
  setFocusProxy(view_);

  pause_->setSingleShot(true);
  pause_->setInterval(kPauseMs);
  connect(pause_, &QTimer::timeout, this, [this] { apply(); });
  // Each change starts the pause again, so it is measured from the last one.
  connect(field_, &QLineEdit::textChanged, this, [this] { pause_->start(); });
  // A search still waiting for its pause runs first, so that the cursor enters the list already
  // narrowed.
  field_->toList = [this] {
    searchNow();
    view_->setFocus();
  };
  // The cursor goes to the list even when there was nothing to clear; the answer only decides
  // whether the key is used up.
  field_->onEscape = [this] {
    const bool cleared = clearSearch();
    view_->setFocus();
    return cleared;
  };
  view_->typed = [this](const QString& text) { startSearch(text); };
  view_->escape = [this] { return clearSearch(); };
  // Refreshing, a new order and a new view all reset the model, so the count follows changes that
  // did not start in this panel too.
  connect(view_->browserModel(), &QAbstractItemModel::modelReset, this, [this] { showCount(); });

  auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
  find->setContext(Qt::WindowShortcut);
  find->setWhatsThis(QStringLiteral("Szukaj"));
  connect(find, &QShortcut::activated, this, [this] { focusSearch(); });
}

BrowserPanel* panelOf(const BrowserView* view) {
  return view ? dynamic_cast<BrowserPanel*>(view->parentWidget()) : nullptr;
}

// Picks the Polish plural by the last digits: 1 gives "rekord", 3 and 22 give "rekordy". 13 ends
// in 3 but its last two digits lie in 12 to 14, so it gives "rekordów", as do 5 and 21.
QString BrowserPanel::foundText(long long count) {
  if (count <= 0) return QStringLiteral("Brak pasujących rekordów");
  const long long ones = count % 10, tens = count % 100;
  const char* noun = count == 1                                           ? "rekord"
                     : ones >= 2 && ones <= 4 && (tens < 12 || tens > 14) ? "rekordy"
                                                                          : "rekordów";
  return QStringLiteral("Znaleziono: %1 %2").arg(count).arg(QString::fromUtf8(noun));
}

void BrowserPanel::setFilters(std::vector<BrowserFilter> filters) {
  for (QAbstractButton* b : group_->buttons()) {
    group_->removeButton(b);
    delete b;
  }
  // The shortcuts belong to filterBox_ and not to the buttons, so they do not go with them. Left
  // behind, they would share their keys with the new ones, and Qt activates neither of two
  // shortcuts on one key.
  for (QShortcut* s : filterBox_->findChildren<QShortcut*>()) delete s;
  filters_ = std::move(filters);
  // With no filter chosen, chooseFilter(0) below cannot take the first one for already chosen and
  // applies it.
  chosen_ = -1;
  auto* row = static_cast<QHBoxLayout*>(filterBox_->layout());  // the buttons
  for (std::size_t i = 0; i < filters_.size(); ++i) {
    const int index = static_cast<int>(i);
    auto* button = new QToolButton(filterBox_);
    button->setText(filters_[i].label);
    button->setCheckable(true);
    button->setAutoRaise(false);
    button->setFocusPolicy(Qt::TabFocus);
    group_->addButton(button, index);
    row->addWidget(button);
    connect(button, &QToolButton::clicked, this, [this, index] { guarded([&] { chooseFilter(index); }); });
    // Only the first nine have a digit key: index 0 gets Alt+1, index 8 gets Alt+9.
    if (index < 9) {
      const QKeySequence key(Qt::ALT | static_cast<Qt::Key>(Qt::Key_1 + index));
      auto* shortcut = new QShortcut(key, filterBox_);
      shortcut->setContext(Qt::WindowShortcut);
      shortcut->setWhatsThis(QStringLiteral("Filtr: %1").arg(filters_[i].label));
      connect(shortcut, &QShortcut::activated, this, [this, index] { guarded([&] { chooseFilter(index); }); });
      button->setToolTip(QStringLiteral("%1 (%2)").arg(filters_[i].label, key.toString(QKeySequence::NativeText)));
    }
  }
  filterBox_->setVisible(!filters_.empty());
  // Runs after the buttons are made, because the choice of row depends on the size hint they give
  // the box.
  arrangeStrip();
  if (!filters_.empty()) chooseFilter(0);
}

// Compares the width both parts need with the panel's. A search of 400 and filters of 300 with a
// spacing of 6 need 718, so at 700 the filters go to the second row. Nothing moves when they
// already stand in the right one, which keeps repeated resizes cheap.
void BrowserPanel::arrangeStrip() {
  const bool oneRow =
      filters_.empty() ||
      searchBox_->sizeHint().width() + strip_->spacing() + 12 + filterBox_->sizeHint().width() <= width();
  const bool inStrip = strip_->indexOf(filterBox_) >= 0;
  if (oneRow == inStrip) return;
  if (oneRow) {
    filterRow_->removeWidget(filterBox_);
    strip_->addWidget(filterBox_);
  } else {
    strip_->removeWidget(filterBox_);
    filterRow_->addWidget(filterBox_);
    filterRow_->addStretch(1);
  }
  // The filters have left this row already, so only its stretch is deleted; otherwise one more
  // would gather there at every change of rows.
  if (oneRow)
    while (QLayoutItem* item = filterRow_->takeAt(0)) delete item;  // the stretch left behind
}

void BrowserPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrangeStrip();
}

void BrowserPanel::chooseFilter(int index) {
  if (index < 0 || index >= static_cast<int>(filters_.size())) return;
  // setChecked() does not emit clicked, so a choice made by shortcut marks its button without
  // coming back here.
  if (QAbstractButton* b = group_->button(index)) b->setChecked(true);
  if (index == chosen_) return;
  chosen_ = index;
  apply();
}

void BrowserPanel::focusSearch() {
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
}

// When no pause is running the last change has been applied already, and there is nothing to do.
void BrowserPanel::searchNow() {
  if (pause_->isActive()) {
    pause_->stop();
    apply();
  }
}

void BrowserPanel::startSearch(const QString& text) {
  field_->setFocus(Qt::OtherFocusReason);
  // The selection is dropped and the cursor put at the end, so that the text is added and replaces
  // nothing: "c" typed in the list after "ab" gives "abc". The insertion starts the pause as
  // typing does.
  field_->deselect();
  field_->end(false);
  field_->insert(text);
}

bool BrowserPanel::clearSearch() {
  // Text still waiting for its pause counts, and so does a search the view holds while the field
  // is empty. False tells the caller that Esc is free for another use.
  const bool searching = !field_->text().isEmpty() || !view_->browserModel()->view().find.empty();
  if (!searching) return false;
  {
    // Silenced because apply() runs directly below; the signal would start the pause for a second
    // round.
    const QSignalBlocker quiet(field_);
    field_->clear();
  }
  pause_->stop();
  apply();
  return true;
}

void BrowserPanel::apply() {
  guarded([&] {
    rodo::data::View view = view_->browserModel()->view();
    const std::string find = utf8(searchedText(*field_));
    // A new search shows its first match; clearing it or changing the filter
    // keeps the record the user is on.
    const bool toFirst = !find.empty() && find != view.find;
    view.find = find;
    view.filter =
        chosen_ >= 0 ? filters_[static_cast<std::size_t>(chosen_)].terms : std::vector<rodo::data::DateRange>{};
    if (view == view_->browserModel()->view()) return;
    view_->setView(std::move(view), toFirst);
    // A search the database could not answer is told, not shown as nothing
    // found.
    view_->browserModel()->total();
    if (const std::string& failure = view_->browserModel()->countFailure(); !failure.empty()) throw Error(failure);
  });
  showCount();
}

void BrowserPanel::showSearchOf(const rodo::data::View& view) {
  {
    // The text only mirrors a search given from elsewhere, so it must not start one of its own.
    const QSignalBlocker quiet(field_);
    field_->setText(QString::fromStdString(view.find));
  }
  showCount();
}

void BrowserPanel::showCount() {
  const rodo::data::View view = view_->browserModel()->view();
  const bool narrowed = !view.find.empty() || !view.filter.empty();
  // Read before countFailure() is asked, so that the message belongs to this view's count.
  const long long total = view_->browserModel()->total();
  if (!narrowed)
    count_->setText(QString());
  else if (!view_->browserModel()->countFailure().empty())
    count_->setText(QStringLiteral("Nie udało się wyszukać"));
  else
    count_->setText(foundText(total));
}

}  // namespace rodo::ui::detail
