/*
 * Drives the client dialog through its own widgets on a fresh SQLite file, checking both what the
 * list shows and what the register stores. Messages and questions end in lambdas that record them
 * in told_ and asked_, and answer_ is what each question gets back. The lambdas are set after
 * ui::install and cleared before ui::uninstall.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "rodo/client/client.h"
#include "rodo/client/client_dialog.h"
#include "rodo/data/database.h"
#include "rodo/ui/ui.h"

namespace rodo::client {
namespace {

class ClientDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = data::Database::openSqlite(dir_.filePath("rodo.sqlite").toStdString());
    ui::install(*db_);
    ui::setMessageSink([this](const std::string& t) { told_.push_back(t); });
    ui::setAnswerer([this](const std::string& q) {
      asked_.push_back(q);
      return answer_;
    });
  }
  void TearDown() override {
    // Both lambdas capture this, so they must be gone before the fixture is destroyed.
    ui::setMessageSink({});
    ui::setAnswerer({});
    ui::uninstall();
  }
  static QStringList items(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }

  // Declared before db_ and so destroyed after it: the database is closed before its folder is
  // removed.
  QTemporaryDir dir_;
  std::unique_ptr<data::Database> db_;
  std::vector<std::string> told_, asked_;
  bool answer_ = true;
};

TEST_F(ClientDialogTest, TypingANameAndEnterAddsItToTheRegister) {
  addClient(*db_, "Beta");
  ClientDialog dialog(*db_);
  dialog.show();
  EXPECT_EQ(items(dialog.list()), QStringList{"Beta"});
  dialog.nameEdit()->setText(QStringLiteral("Alfa"));
  QTest::keyClick(dialog.nameEdit(), Qt::Key_Return);
  EXPECT_TRUE(dialog.isVisible());  // Enter adds; it does not close the window
  // Added second yet listed first: the list follows the order of names, not of entry.
  EXPECT_EQ(items(dialog.list()), (QStringList{"Alfa", "Beta"}));
  EXPECT_EQ(dialog.list()->currentItem()->text(), QStringLiteral("Alfa"));
  EXPECT_TRUE(dialog.nameEdit()->text().isEmpty());

  dialog.nameEdit()->setText(QStringLiteral("Beta"));
  dialog.addButton()->click();
  // ASSERT because told_[0] below would read past the end of an empty vector.
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_NE(told_[0].find("już w rejestrze"), std::string::npos);
  EXPECT_EQ(clientNames(*db_), (std::vector<std::string>{"Alfa", "Beta"}));
}

TEST_F(ClientDialogTest, RemovingAsksFirstAndKeepsTheNameOnNo) {
  addClient(*db_, "Alfa");
  addClient(*db_, "Beta");
  ClientDialog dialog(*db_);
  // Row 1 is Beta, listed after Alfa; the question has to name this row's client.
  dialog.list()->setCurrentRow(1);
  answer_ = false;
  dialog.removeButton()->click();
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0], "Czy jesteś pewien, że chcesz usunąć klienta Beta?");
  EXPECT_EQ(clientNames(*db_).size(), 2u);
  answer_ = true;
  // No row is chosen again: after the "no" Beta is still the current one.
  dialog.removeButton()->click();
  EXPECT_EQ(clientNames(*db_), std::vector<std::string>{"Alfa"});
  EXPECT_EQ(items(dialog.list()), QStringList{"Alfa"});
}

}  // namespace
}  // namespace rodo::client
