// The authorizations and activities registers browsed as a person does:
// their filters (valid today, ended, ending within 30 days; in progress,
// ended) by click and Alt+digit, counted from today; the headers sorting by
// a click and reversing by the next, the arrow only on the sorted column.
#include <QApplication>
#include <QTest>

#include "browser_strip.h"
#include "register_driver.h"

namespace rodo::test {
namespace {

constexpr const char* kActivities = "REJESTRCZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH";

class Browsing : public RegisterTest {
 protected:
  void SetUp() override {
    RegisterTest::SetUp();
    setToday(kToday);
  }
  void TearDown() override {
    setToday(std::nullopt);
    if (window) window->close();
    RegisterTest::TearDown();
  }
  static Value day(int fromToday) { return Value(Date::fromDays(kToday.days() + fromToday)); }
  static inline const Date kToday = Date::fromYmd(2024, 5, 17);
};

struct FilterCase {
  const char* button;
  Qt::Key key;  // with Alt
  QStringList shown;
};

// Each filter by its button and by its key, the first row always on screen.
void checkFilters(QWidget* window, QTableView* view, const std::vector<FilterCase>& cases) {
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.button);
    QToolButton* button = filterButton(window, QString::fromUtf8(c.button));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->toolTip().endsWith(QStringLiteral("(Alt+%1)").arg(c.key - Qt::Key_0)))
        << button->toolTip().toStdString();
    button->click();
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(shownColumn(view, 0), c.shown);
    filterButton(window, QStringLiteral("Wszystkie"))->click();
    view->setFocus();
    pressWhereTheCursorIs(c.key, Qt::AltModifier);
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(shownColumn(view, 0), c.shown);
  }
}

TEST_F(Browsing, AuthorizationFiltersCountFromToday) {
  add("RUP", {{"NAZWISKO", Value("Bezterminowy")}});
  add("RUP", {{"NAZWISKO", Value("Przyszły")}, {"UP_OD", day(5)}});
  add("RUP", {{"NAZWISKO", Value("Wczorajszy")}, {"UP_OD", day(-100)}, {"UP_DO", day(-1)}});
  add("RUP", {{"NAZWISKO", Value("Dzisiejszy")}, {"UP_OD", day(0)}, {"UP_DO", day(0)}});
  add("RUP", {{"NAZWISKO", Value("Trzydziesty")}, {"UP_DO", day(30)}});
  add("RUP", {{"NAZWISKO", Value("Późniejszy")}, {"UP_OD", day(-3)}, {"UP_DO", day(31)}});
  open(kAuthorizations);
  const QStringList all = shownColumn(view, 0);
  ASSERT_EQ(all.size(), 6);
  checkFilters(window, view,
               {
                   {"Ważne dziś", Qt::Key_2, {"Bezterminowy", "Dzisiejszy", "Trzydziesty", "Późniejszy"}},
                   {"Zakończone", Qt::Key_3, {"Wczorajszy"}},
                   {"Kończące się w ciągu 30 dni", Qt::Key_4, {"Dzisiejszy", "Trzydziesty"}},
                   {"Wszystkie", Qt::Key_1, all},
               });
  // Another day, other authorizations: the filter counts from the day the
  // rows are read.
  pressWhereTheCursorIs(Qt::Key_3, Qt::AltModifier);
  setToday(Date::fromDays(kToday.days() + 1));
  reg.get("Przegladarka").send("RefreshAll");
  EXPECT_EQ(shownColumn(view, 0), (QStringList{"Wczorajszy", "Dzisiejszy"}));
  EXPECT_EQ(countShown(window), QStringLiteral("Znaleziono: 2 rekordy"));
}

TEST_F(Browsing, ActivityFiltersCountFromToday) {
  add("RCP", {{"NAZWA", Value("Bez końca")}, {"PRZE_OD", day(-10)}});
  add("RCP", {{"NAZWA", Value("Kończy się dziś")}, {"PRZE_DO", day(0)}});
  add("RCP", {{"NAZWA", Value("Skończona wczoraj")}, {"PRZE_DO", day(-1)}});
  add("RCP", {{"NAZWA", Value("Jeszcze trwa")}, {"PRZE_DO", day(200)}});
  open(kActivities);
  checkFilters(window, view,
               {
                   {"W toku", Qt::Key_2, {"Bez końca", "Kończy się dziś", "Jeszcze trwa"}},
                   {"Zakończone", Qt::Key_3, {"Skończona wczoraj"}},
                   {"Wszystkie", Qt::Key_1, {"Bez końca", "Kończy się dziś", "Skończona wczoraj", "Jeszcze trwa"}},
               });
  // The filter and the search together.
  pressWhereTheCursorIs(Qt::Key_2, Qt::AltModifier);
  pressWhereTheCursorIs(Qt::Key_F, Qt::ControlModifier);
  typeWhereTheCursorIs(QStringLiteral("konc"));
  pressWhereTheCursorIs(Qt::Key_Return);
  EXPECT_EQ(shownColumn(view, 0), (QStringList{"Bez końca", "Kończy się dziś"}));
  EXPECT_EQ(countShown(window), QStringLiteral("Znaleziono: 2 rekordy"));
}

// A header with a sort number sorts by it in Polish order, the next click
// reverses; the highlighted record stays highlighted; a header without one
// does nothing and shows no arrow.
TEST_F(Browsing, HeaderClicksSortAndReverseKeepingTheRecord) {
  for (const char* surname : {"Zieliński", "Łęcka", "Dąbek", "Dziedzic", "Lis", "Ćwik", "Cebula"})
    add("RUP", {{"NAZWISKO", Value(surname)}, {"IMIE", Value("Jan")}});
  open(kAuthorizations);
  EXPECT_EQ(sortArrow(view), (SortArrow{-1, Qt::AscendingOrder}));
  highlight(4);
  ASSERT_EQ(highlightedText(view, 0), QStringLiteral("Lis"));

  const QStringList polish{"Cebula", "Ćwik", "Dąbek", "Dziedzic", "Lis", "Łęcka", "Zieliński"};
  QStringList reversed = polish;
  std::reverse(reversed.begin(), reversed.end());
  clickHeader(view, 0);
  EXPECT_EQ(shownColumn(view, 0), polish);
  EXPECT_EQ(sortArrow(view), (SortArrow{0, Qt::AscendingOrder}));
  EXPECT_EQ(highlightedText(view, 0), QStringLiteral("Lis"));
  clickHeader(view, 0);
  EXPECT_EQ(shownColumn(view, 0), reversed);
  EXPECT_EQ(sortArrow(view), (SortArrow{0, Qt::DescendingOrder}));
  EXPECT_EQ(highlightedText(view, 0), QStringLiteral("Lis"));

  // "Imię" has no sort number: the order and the arrow stay.
  clickHeader(view, 1);
  EXPECT_EQ(shownColumn(view, 0), reversed);
  EXPECT_EQ(sortArrow(view), (SortArrow{0, Qt::DescendingOrder}));

  // A search keeps the order; the keys still move and the window's F-keys
  // still open the form.
  pressWhereTheCursorIs(Qt::Key_F, Qt::ControlModifier);
  typeWhereTheCursorIs(QStringLiteral("d"));
  pressWhereTheCursorIs(Qt::Key_Return);
  EXPECT_EQ(shownColumn(view, 0), (QStringList{"Dziedzic", "Dąbek"}));
  EXPECT_EQ(highlightedText(view, 0), QStringLiteral("Dziedzic"));
  pressWhereTheCursorIs(Qt::Key_Down);
  EXPECT_EQ(highlightedText(view, 0), QStringLiteral("Dąbek"));
  bool opened = false;
  press(Qt::Key_F4, [&](QDialog* form) {
    opened = form != nullptr;
    if (form) form->done(QDialog::Rejected);
  });
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  EXPECT_TRUE(opened);
  clickHeader(view, 0);
  EXPECT_EQ(shownColumn(view, 0), (QStringList{"Dąbek", "Dziedzic"}));
  EXPECT_EQ(highlightedText(view, 0), QStringLiteral("Dąbek"));
  EXPECT_TRUE(messages.empty()) << messages.front();
}

}  // namespace
}  // namespace rodo::test
