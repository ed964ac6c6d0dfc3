// The consents register over an order whose rows are estimated rather than
// counted (here from a sample of three records, so that the estimate is
// often off): from the middle, dragged to by the scroll bar or reached by a
// sort with a record highlighted, PgDn and PgUp go to both ends showing every
// consent exactly once, Home and End reach the first and the last, and the
// scroll bar ends at its ends. Another workstation deleting consents between
// two screens leaves no gap and no consent twice.
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <climits>
#include <cstdio>

#include "browser_strip.h"
#include "consent_fixture.h"
#include "other_writer.h"
#include "param_name.h"

namespace rodo::test {
namespace {

constexpr int kConsents = 150;
constexpr int kLabel = 2;  // the "Imię" column holds each consent's own label
constexpr const char* kSurnames[] = {"Adamek", "Bielak", "Cichy", "Dudek", "Figura"};

QString label(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "R%03d", i);
  return QString::fromLatin1(text);
}

// Equal keys in groups, empty dates among the given ones.
struct Made {
  std::string surname;
  int given;      // days after 1 January 2023; INT_MIN: empty
  int withdrawn;  // days after 1 January 2024; INT_MIN: empty
};
// The empty date for INT_MIN.
Value day(int year, int days) {
  return Value(days == INT_MIN ? Date() : Date::fromDays(Date::fromYmd(year, 1, 1).days() + days));
}
Made made(int i) { return {kSurnames[i % 5], i % 7 == 0 ? INT_MIN : i * 37 % 40, i % 3 == 0 ? i % 11 : INT_MIN}; }

struct OrderCase {
  const char* name;
  int column;  // of the register: 0 "Data", 1 "Nazwisko", 5 "Data wycofania"
  bool descending;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class EstimatedRows : public Consents, public ::testing::WithParamInterface<OrderCase> {
 protected:
  EstimatedRows() {
    openOptions.countedRows = 0;
    openOptions.samplePoints = 3;
  }

  void SetUp() override {
    Consents::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    {
      data::Database::Transaction t(db());
      for (int i = 0; i < kConsents; ++i) {
        const Made m = made(i);
        add("RZP", {{"NAZWISKO", Value(m.surname)},
                    {"IMIE", Value(label(i).toStdString())},
                    {"DATA", day(2023, m.given)},
                    {"DATA_W", day(2024, m.withdrawn)}});
      }
      t.commit();
    }
    openRegister();
    showRegister();
  }
  void showRegister() {
    window->resize(900, 400);
    QApplication::processEvents();
    view->setFocus();
  }

  // The labels in the order of the register's column: key, then the record
  // number; an empty date first.
  static QStringList expected(const OrderCase& c, std::vector<int> keep = {}) {
    if (keep.empty())
      for (int i = 0; i < kConsents; ++i) keep.push_back(i);
    std::stable_sort(keep.begin(), keep.end(), [&](int a, int b) {
      const Made x = made(a), y = made(b);
      if (c.column == 1) return x.surname < y.surname;
      return c.column == 0 ? x.given < y.given : x.withdrawn < y.withdrawn;
    });
    if (c.descending) std::reverse(keep.begin(), keep.end());
    QStringList out;
    for (int i : keep) out << label(i);
    return out;
  }

  void sortBy(const OrderCase& c) {
    const SortArrow wanted{c.column, c.descending ? Qt::DescendingOrder : Qt::AscendingOrder};
    for (int click = 0; click < 3 && sortArrow(view) != wanted; ++click) clickHeader(view, c.column);
    ASSERT_EQ(sortArrow(view), wanted);
  }

  QScrollBar* bar() const { return view->findChild<QScrollBar*>(QStringLiteral("recordScrollBar")); }
  int pageRows() const { return view->viewport()->height() / view->verticalHeader()->defaultSectionSize(); }
  // The labels of the rows wholly on screen.
  QStringList screen() const {
    QStringList rows = shownColumn(view, kLabel);
    return rows.mid(0, std::min<qsizetype>(rows.size(), pageRows()));
  }
  void key(Qt::Key k) {
    pressWhereTheCursorIs(k);
    QApplication::processEvents();
  }
  void dragToMiddle() {
    bar()->setValue(bar()->maximum() / 2);
    QApplication::processEvents();
  }

  // PgDn (or PgUp) until the screen stays: the screens joined, each record
  // once where two screens overlap.
  QStringList walk(bool down) {
    QStringList seen = screen();
    for (int i = 0; i < 3 * kConsents; ++i) {
      key(down ? Qt::Key_PageDown : Qt::Key_PageUp);
      const QStringList next = screen();
      if (next.isEmpty()) break;
      const QString& joint = down ? next.front() : next.back();
      const qsizetype at = seen.indexOf(joint);
      if (down) {
        const qsizetype shared = at < 0 ? 0 : seen.size() - at;
        if (shared == next.size()) break;  // the last screen
        EXPECT_EQ(seen.mid(seen.size() - shared), next.mid(0, shared)) << "the screens differ where they meet";
        seen += next.mid(shared);
      } else {
        const qsizetype shared = at < 0 ? 0 : at + 1;
        if (shared == next.size()) break;  // the first screen
        EXPECT_EQ(seen.mid(0, shared), next.mid(next.size() - shared)) << "the screens differ where they meet";
        seen = next.mid(0, next.size() - shared) + seen;
      }
    }
    return seen;
  }

  // At the ends: the scroll bar at its end, the first and the last record
  // highlighted by Home and End.
  void expectEnds(const QStringList& order) {
    key(Qt::Key_End);
    EXPECT_EQ(highlightedText(view, kLabel), order.back());
    EXPECT_EQ(bar()->value(), bar()->maximum());
    EXPECT_EQ(screen().back(), order.back());
    key(Qt::Key_Home);
    EXPECT_EQ(highlightedText(view, kLabel), order.front());
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_EQ(screen().front(), order.front());
  }
};

TEST_P(EstimatedRows, FromTheMiddleEveryConsentIsShownOnceOnTheWayToEitherEnd) {
  const OrderCase& c = GetParam();
  sortBy(c);
  if (HasFatalFailure()) return;
  const QStringList order = expected(c);

  // Dragged to the middle: then down to the end.
  dragToMiddle();
  const QStringList middle = screen();
  ASSERT_FALSE(middle.isEmpty());
  const QStringList down = walk(true);
  EXPECT_EQ(down, order.mid(order.size() - down.size())) << "down to the end";
  EXPECT_EQ(highlightedText(view, kLabel), order.back());
  EXPECT_EQ(bar()->value(), bar()->maximum());
  // The register opened again and dragged there again: the same consents
  // (the walk down counted the rows where it numbered them again); then up
  // to the first.
  window->close();
  QApplication::processEvents();
  openRegister();
  showRegister();
  sortBy(c);
  if (HasFatalFailure()) return;
  dragToMiddle();
  EXPECT_EQ(screen(), middle);
  const QStringList up = walk(false);
  EXPECT_EQ(up, order.mid(0, up.size())) << "up to the first";
  EXPECT_EQ(highlightedText(view, kLabel), order.front());
  EXPECT_EQ(bar()->value(), 0);
  // The two walks meet: nothing between them was out of reach.
  EXPECT_GT(up.size() + down.size(), order.size());
  expectEnds(order);

  // A record highlighted in the middle, the order reversed by its header:
  // the same record highlighted, on screen, where the walks find it.
  dragToMiddle();
  const QString record = highlightedText(view, kLabel);
  ASSERT_FALSE(record.isEmpty());
  const OrderCase reversed{c.name, c.column, !c.descending};
  sortBy(reversed);
  if (HasFatalFailure()) return;
  EXPECT_EQ(highlightedText(view, kLabel), record);
  EXPECT_TRUE(screen().contains(record));
  const QStringList other = expected(reversed);
  const QStringList below = walk(true);
  EXPECT_EQ(below, other.mid(other.size() - below.size())) << "down to the end, reversed";
  EXPECT_TRUE(below.contains(record));
  expectEnds(other);
  EXPECT_TRUE(messages.empty()) << messages.front();
}

INSTANTIATE_TEST_SUITE_P(Orders, EstimatedRows,
                         ::testing::Values(OrderCase{"Surname", 1, false}, OrderCase{"SurnameDescending", 1, true},
                                           OrderCase{"Given", 0, false}, OrderCase{"GivenDescending", 0, true},
                                           OrderCase{"Withdrawn", 5, false}, OrderCase{"WithdrawnDescending", 5, true}),
                         ByName());

using EstimatedRowsWithAnotherWorkstation = EstimatedRows;

TEST_F(EstimatedRowsWithAnotherWorkstation, ConsentsDeletedBetweenTwoScreensLeaveNoGapAndNoneTwice) {
  const OrderCase c{"Surname", 1, false};
  sortBy(c);
  if (HasFatalFailure()) return;
  dragToMiddle();
  const QStringList first = screen();
  ASSERT_GE(first.size(), 3);
  // Deleted: one on screen, and the first two of the next screen.
  const QStringList order = expected(c);
  const qsizetype after = order.indexOf(first.back()) + 1;
  ASSERT_LT(after + 1, order.size());
  const QStringList gone{first[1], order[after], order[after + 1]};
  {
    OtherWriter other(databaseArguments());
    for (const QString& name : gone) {
      const int i = name.mid(1).toInt();
      EXPECT_EQ(other.send("delete RZP " + std::to_string(i + 1)), "ok") << name.toStdString();
    }
  }
  // The browser looks for other workstations' commits a few times a second.
  QTest::qWait(600);
  std::vector<int> kept;
  for (int i = 0; i < kConsents; ++i)
    if (!gone.contains(label(i))) kept.push_back(i);
  const QStringList now = expected(c, kept);
  const QStringList down = walk(true);
  EXPECT_EQ(down, now.mid(now.size() - down.size()));
  for (const QString& name : gone) EXPECT_FALSE(down.contains(name)) << name.toStdString();
  EXPECT_TRUE(down.contains(first.front()));
  expectEnds(now);
}

}  // namespace
}  // namespace rodo::test
