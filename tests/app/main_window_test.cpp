/*
 * Drives the application's main window inside the test process, on a fresh SQLite file and with
 * register classes made up by the tests. A register counts as available when a class is announced
 * under its classFunction, so the tests announce and withdraw classes and watch the buttons and
 * menu actions follow. The fixture gathers messages to the user in told_ and the parents given to
 * opened registers in parents_, and the tests read both afterwards.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTemporaryDir>

#include "rodo/app/main_window.h"
#include "rodo/app/registers.h"
#include "rodo/data/database.h"
#include "rodo/runtime/functions.h"
#include "rodo/ui/ui.h"

namespace rodo::app {
namespace {

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = data::Database::openSqlite(dir_.filePath("rodo.sqlite").toStdString());
    ui::install(*db_);
    ui::setMessageSink([this](const std::string& text) { told_.push_back(text); });
    // Announcements outlive a single test, so each one starts with every register unavailable.
    for (const RegisterInfo& r : registers()) withdraw(r.classFunction);
  }
  void TearDown() override {
    // The announced classes and the message sink hold a pointer to this fixture, so both go before
    // it is destroyed. The interface is uninstalled while db_ is still open, since members are
    // destroyed only after TearDown.
    for (const RegisterInfo& r : registers()) withdraw(r.classFunction);
    ui::setMessageSink({});
    ui::uninstall();
  }

  // A register class whose init only records the parent it was given.
  void announceRegister(const RegisterInfo& info) {
    ClassPtr cls = Class::create("Testowy", rootClass());
    cls->addMethod("init", MethodKind::Instance, [this](const Value& self, Args args) {
      // A call without arguments is recorded as nil, so the size of parents_ still equals the
      // number of openings.
      parents_.push_back(args.empty() ? Value() : args[0]);
      return self;
    });
    cls->close();
    announce(info.classFunction, [cls](Args) { return Value(cls); });
  }

  QTemporaryDir dir_;
  std::unique_ptr<data::Database> db_;
  std::vector<std::string> told_;
  std::vector<Value> parents_;
};

TEST_F(MainWindowTest, RegistersTheModuleDoesNotAnnounceAreDisabledAndSaySo) {
  MainWindow window;
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Rejestry RODO"));
  for (const RegisterInfo& r : registers()) {
    QPushButton* button = window.buttonOf(r);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->text().endsWith(QStringLiteral(" (niedostępny)"))) << button->text().toStdString();
    EXPECT_TRUE(button->text().startsWith(QString::fromUtf8(QByteArrayView(r.title))));
    EXPECT_FALSE(window.actionOf(r)->isEnabled());
  }
}

TEST_F(MainWindowTest, AnAnnouncedRegisterOpensWithTheWindowAsParent) {
  const RegisterInfo& rup = *findRegister("RUP");
  announceRegister(rup);
  MainWindow window;
  QPushButton* button = window.buttonOf(rup);
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(button->text().toStdString(), rup.title);
  EXPECT_FALSE(window.buttonOf(*findRegister("RCP"))->isEnabled());

  // The button and the menu action are separate ways in; each must open the register once, hence
  // two recorded parents.
  button->click();
  window.actionOf(rup)->trigger();
  ASSERT_EQ(parents_.size(), 2u);
  EXPECT_EQ(ui::areaWidget(parents_[0]), &window);
  EXPECT_TRUE(told_.empty());
}

TEST_F(MainWindowTest, AvailabilityIsReadAgainOnRefresh) {
  const RegisterInfo& rzp = *findRegister("RZP");
  MainWindow window;
  EXPECT_FALSE(window.buttonOf(rzp)->isEnabled());
  // Announced after the window was built, so only refreshRegisters can enable the button.
  announceRegister(rzp);
  window.refreshRegisters();
  EXPECT_TRUE(window.buttonOf(rzp)->isEnabled());
  EXPECT_TRUE(window.actionOf(rzp)->isEnabled());
}

TEST_F(MainWindowTest, ARegisterThatFailsToOpenIsReportedNotThrown) {
  const RegisterInfo& rnp = *findRegister("RNP");
  announce(rnp.classFunction, [](Args) -> Value { throw Error("Tabela RNP jest uszkodzona"); });
  MainWindow window;
  // The error thrown by the class function must end inside openRegister, which returns nil and
  // passes one message to the sink.
  EXPECT_TRUE(window.openRegister(rnp).isNil());
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_NE(told_[0].find("Tabela RNP jest uszkodzona"), std::string::npos) << told_[0];
}

}  // namespace
}  // namespace rodo::app
