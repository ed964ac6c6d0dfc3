// The one conversion from the module's bottom-up positions to Qt's, and the
// one table each of keys and button pictures.
#include <gtest/gtest.h>

#include <QIcon>
#include <QLabel>
#include <QRect>

#include "rodo/ui/geometry.h"
#include "rodo/ui/keys.h"
#include "ui_fixture.h"

namespace rodo::test {
namespace {

struct TopCase {
  int areaHeight, y, controlHeight, top;
};

TEST(Geometry, QtTopCountsFromTheBottomEdge) {
  const TopCase cases[] = {
      {605, 550, 20, 35},  // the top row of a 605-high form
      {605, 40, 50, 515},  // a description box on the lowest row
      {215, 160, 20, 35},  //
      {500, 0, 44, 456},   // a strip along the bottom edge
      {500, 480, 20, 0},   // touching the top edge
      {100, 90, 20, -10},  // beyond the top edge: not clamped
  };
  for (const TopCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.areaHeight << "/" << c.y << "/" << c.controlHeight);
    EXPECT_EQ(ui::qtTop(c.areaHeight, c.y, c.controlHeight), c.top);
    EXPECT_EQ(ui::qtRect(c.areaHeight, 7, c.y, 30, c.controlHeight), QRect(7, c.top, 30, c.controlHeight));
  }
}

TEST(Geometry, PlacedWidgetsKeepTheirDistanceFromTheBottomWhenTheAreaGrows) {
  application();
  QWidget area;
  area.resize(400, 300);
  auto* fixed = new QLabel(QStringLiteral("x"), &area);
  auto* fill = new QWidget(&area);
  auto* strip = new QWidget(&area);
  ui::place(&area, fixed, 10, 40, 100, 20);
  ui::place(&area, fill, 5, 52, 0, 0, ui::Anchor::FillUpRight);
  ui::place(&area, strip, 0, 0, 0, 44, ui::Anchor::BottomStrip);
  EXPECT_EQ(fixed->geometry(), QRect(10, 240, 100, 20));
  EXPECT_EQ(fill->geometry(), QRect(5, 5, 390, 243));
  EXPECT_EQ(strip->geometry(), QRect(0, 256, 400, 44));

  area.resize(500, 600);
  area.show();  // delivers the resize
  QApplication::processEvents();
  EXPECT_EQ(fixed->geometry(), QRect(10, 540, 100, 20));
  EXPECT_EQ(fill->geometry(), QRect(5, 5, 490, 543));
  EXPECT_EQ(strip->geometry(), QRect(0, 556, 500, 44));
}

struct KeyCase {
  long long code;
  std::optional<int> key;
};

TEST(Keys, HostKeyCodesMapToQtKeys) {
  const KeyCase cases[] = {
      {65536 + 112, Qt::Key_F1},
      {65649, Qt::Key_F2},
      {65650, Qt::Key_F3},
      {65651, Qt::Key_F4},
      {65652, Qt::Key_F5},
      {65655, Qt::Key_F8},
      {65536 + 123, Qt::Key_F12},
      {65536 + 13, Qt::Key_Return},
      {65536 + 27, Qt::Key_Escape},
      {65536 + 45, Qt::Key_Insert},
      {65536 + 46, Qt::Key_Delete},
      {65536 + 'A', Qt::Key_A},
      {65536 + '7', Qt::Key_7},
      {65536 + 124, std::nullopt},  // F13: not in the table
      {113, std::nullopt},          // a virtual-key code without the base
      {0, std::nullopt},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(ui::qtKeyOf(c.code), c.key);
  }
}

TEST(Keys, ImageNumbersOfTheRegistersHaveIcons) {
  application();
  for (int image : {4, 6, 8, 12, 119}) {
    SCOPED_TRACE(image);
    EXPECT_FALSE(ui::iconOf(image).isNull());
  }
  EXPECT_TRUE(ui::iconOf(9999).isNull());
  EXPECT_TRUE(ui::iconOf(0).isNull());
}

}  // namespace
}  // namespace rodo::test
