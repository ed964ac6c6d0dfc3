// Eksport from the register window: Ctrl+E or the button, the file the
// user picks (here answered by the chooser), the rows as the browser shows
// them, and a failure told in Polish.
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <sstream>

#include "activity_fixture.h"
#include "rodo/data/view.h"
#include "rodo/ui/ui.h"

namespace rodo::test {
namespace {

class ActivitiesExport : public Activities {
 protected:
  void TearDown() override {
    ui::setExportFileChooser({});
    Activities::TearDown();
  }
  void pressCtrlE() {
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != window) target = window;
    QTest::keyClick(target, Qt::Key_E, Qt::ControlModifier);
  }
  static std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(ActivitiesExport, CtrlEWritesTheRowsInTheBrowsersOrderToTheChosenFile) {
  for (const char* name : {"Kadry", "Łączność", "Dostawy"}) addActivity(sampleActivity(name));
  openRegister();
  QPushButton* button = nullptr;
  for (QPushButton* b : window->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Eksport")) button = b;
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->toolTip(), QStringLiteral("Eksport (Ctrl+E)"));

  // Sorted by name, descending, as two clicks on its header leave it.
  ui::setViewOf(reg, data::View{1, true, "", {}});
  std::string suggested;
  const std::filesystem::path file = folder() / "czynnosci.csv";
  ui::setExportFileChooser([&](const std::string& name) {
    suggested = name;
    return file.string();
  });
  pressCtrlE();
  EXPECT_EQ(suggested.rfind("Rejestr czynności przetwarzania danych osobowych ", 0), 0u) << suggested;
  EXPECT_TRUE(suggested.ends_with(".xlsx")) << suggested;
  const std::string csv = contents(file);
  const std::size_t l = csv.find("\r\nŁączność;"), k = csv.find("\r\nKadry;"), d = csv.find("\r\nDostawy;");
  EXPECT_TRUE(l != std::string::npos && l < k && k < d && d != std::string::npos) << csv;
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(db().currentNumber(), reg.get("WorkSpace").asInt());
}

TEST_F(ActivitiesExport, AFileThatCannotBeWrittenIsToldAndNothingIsLeft) {
  addActivity(sampleActivity("Kadry"));
  openRegister();
  ui::setExportFileChooser([&](const std::string&) { return (folder() / "brak" / "rcp.xlsx").string(); });
  pressCtrlE();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("folder nie istnieje"), std::string::npos) << messages[0];
  // The user gave up in the dialog: nothing is written, nothing told.
  ui::setExportFileChooser([](const std::string&) { return std::string(); });
  pressCtrlE();
  EXPECT_EQ(messages.size(), 1u);
}

}  // namespace
}  // namespace rodo::test
