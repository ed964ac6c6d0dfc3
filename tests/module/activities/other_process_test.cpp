// The register of activities beside other programs on the same database:
// what another process commits shows without a key press, a record it
// deletes leaves the browser, a save that must wait for its write lock
// keeps the window alive, and a closed register leaves no work area open.
#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include "activity_fixture.h"
#include "other_writer.h"
#include "rodo/ui/ui.h"

namespace rodo::test {
namespace {

constexpr const char* kBusy = "Baza danych jest zajęta przez innego użytkownika. Spróbuj ponownie za chwilę.";
constexpr const char* kWaitNote = "Baza danych jest zajęta przez inny program; czekam…";

class OtherPrograms : public Activities {
 protected:
  // The names the browser shows, top to bottom.
  QStringList names() const {
    QStringList out;
    for (int r = 0; r < view->model()->rowCount(); ++r) out << view->model()->index(r, 0).data().toString();
    return out;
  }
  // Waits, without a key, until the browser shows that; answers whether it did.
  bool shows(const std::function<bool()>& seen) { return QTest::qWaitFor(seen, 1000); }
  int workspace() const { return static_cast<int>(reg.get("WorkSpace").asInt()); }
};

TEST_F(OtherPrograms, WhatAnotherProcessCommitsShowsWithinASecondAndADeletedHighlightMovesToARealRecord) {
  addActivity(sampleActivity("Kadry"));
  addActivity(sampleActivity("Monitoring"));
  addActivity(sampleActivity("Newsletter"));
  openRegister();
  highlight(1);
  ASSERT_EQ(highlighted(), 2);
  OtherWriter other(databaseArguments());

  const std::string added = other.send("append RCP NAZWA Rekrutacja – zażółć");
  ASSERT_EQ(added, "4");
  EXPECT_TRUE(shows([&] { return names().contains(QStringLiteral("Rekrutacja – zażółć")); }))
      << names().join('|').toStdString();
  EXPECT_EQ(rows(), 4);

  ASSERT_EQ(other.send("set RCP 1 NAZWA Kadry i płace"), "ok");
  EXPECT_TRUE(shows([&] { return names().value(0) == QStringLiteral("Kadry i płace"); }))
      << names().join('|').toStdString();
  EXPECT_EQ(highlighted(), 2) << "the highlight stays on its record";

  ASSERT_EQ(other.send("delete RCP 2"), "ok");  // the highlighted record
  EXPECT_TRUE(shows([&] { return rows() == 3; })) << names().join('|').toStdString();
  EXPECT_FALSE(names().contains(QStringLiteral("Monitoring")));
  const long long now = highlighted();
  EXPECT_EQ(now, 3) << "the highlight moves to the neighbour in the deleted record's place";
  // The current record is the one highlighted, so F4 opens it.
  QString name;
  press(Qt::Key_F4, [&](QDialog* form) {
    name = shown(controlsOf(form).at(0));
    QTest::keyClick(form, Qt::Key_Escape);
  });
  EXPECT_EQ(name, QStringLiteral("Newsletter"));
  EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(OtherPrograms, ClosingARegisterClosesItsWorkArea) {
  addActivity(sampleActivity("Kadry"));
  const std::size_t before = db().openAreaCount();
  for (int i = 0; i < 50; ++i) {
    openRegister();
    ASSERT_EQ(db().openAreaCount(), before + 1);
    window->close();
    QTest::qWait(0);
  }
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(db().openAreaCount(), before);
}

TEST_F(OtherPrograms, AWindowDestroyedUnderItsFormLeavesTheAreaToTheFormUntilItEnds) {
  addActivity(sampleActivity("Kadry"));
  const std::size_t before = db().openAreaCount();
  openRegister();
  const int area = workspace();
  bool keptDuringForm = false;
  press(Qt::Key_F4, [&](QDialog*) {
    delete window;  // as closing every window at the end of the program does
    window = nullptr;
    keptDuringForm = db().area(area) != nullptr;
  });
  EXPECT_TRUE(keptDuringForm);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(db().area(area), nullptr);
  EXPECT_EQ(db().openAreaCount(), before);
}

// Holding SQLite's write lock keeps every other writer waiting; a PostgreSQL
// save waits only for the rows it writes, inside the client library.
class WaitingSave : public OtherPrograms {
 protected:
  void SetUp() override {
    OtherPrograms::SetUp();
    if (!IsSkipped() && pg()) GTEST_SKIP() << "SQLite only: the write lock of the whole file";
  }
  struct Seen {
    int ticks = 0;  // a timer of the window's event loop fired while saving
    bool note = false;
    bool cursor = false;
  };
  // Saves the form while the other process holds the write lock for `holdMs`
  // and watches what the window does meanwhile.
  Seen saveWhileHeld(QDialog* form, OtherWriter& other, int holdMs) {
    Seen seen;
    EXPECT_EQ(other.send("hold " + std::to_string(holdMs)), "holding");
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      ++seen.ticks;
      const auto* note = form->findChild<QLabel*>(QStringLiteral("databaseWaitNote"));
      if (note && note->isVisible() && note->text() == QString::fromUtf8(kWaitNote)) seen.note = true;
      if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor)
        seen.cursor = true;
    });
    timer.start();
    save(form);
    timer.stop();
    return seen;
  }
};

TEST_F(WaitingSave, ASaveWaitingForAnotherWriterKeepsTheWindowAliveShowsWhyAndThenSaves) {
  const long long record = addActivity(sampleActivity("Kadry"));
  openRegister();
  OtherWriter other(databaseArguments());
  Seen seen;
  press(Qt::Key_F4, [&](QDialog* form) {
    retype(controlsOf(form).at(0), QStringLiteral("Kadry i płace"));
    seen = saveWhileHeld(form, other, 1500);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("databaseWaitNote")), nullptr);
  });
  EXPECT_EQ(other.answer(), "done");
  EXPECT_GT(seen.ticks, 0) << "the event loop did not run while the save waited";
  EXPECT_TRUE(seen.note);
  EXPECT_TRUE(seen.cursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(stored(record).at("NAZWA"), Value("Kadry i płace"));
}

TEST_F(WaitingSave, AHoldLongerThanTheWaitEndsInTheBusyMessageWithWhatWasTypedKept) {
  const long long record = addActivity(sampleActivity("Kadry"));
  openRegister();
  OtherWriter other(databaseArguments());
  press(Qt::Key_F4, [&](QDialog* form) {
    retype(controlsOf(form).at(0), QStringLiteral("Kadry i płace"));
    const Seen seen = saveWhileHeld(form, other, 7000);
    EXPECT_GT(seen.ticks, 0);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(shown(controlsOf(form).at(0)), QStringLiteral("Kadry i płace"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    cancel(form);
  });
  EXPECT_EQ(other.answer(), "done");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], kBusy);
  EXPECT_EQ(stored(record).at("NAZWA"), Value("Kadry"));
}

}  // namespace
}  // namespace rodo::test
