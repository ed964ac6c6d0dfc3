// A consent's history through what a user does: deleted in the register,
// brought back from the register's history, its source renamed from the
// consent form's list; then F9 on the consent shows all of it, and F9 in
// the source's own form shows the rename. The picture of the user guide is
// taken here (RODO_SHOTS).
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "consent_fixture.h"
#include "history_fixture.h"
#include "rodo/data/history.h"
#include "rodo/history/history.h"
#include "rodo/ui/ui.h"

namespace rodo::test {
namespace {

namespace h = rodo::data::history;


class ConsentHistory : public Consents {
 protected:
  void SetUp() override {
    Consents::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    history::install(db());
    setNow(local(2024, 6, 14, 12, 0));
  }
  void TearDown() override {
    history::uninstall();
    setNow(std::nullopt);
    Consents::TearDown();
  }
  // A key with modifiers in the register window; `inWindow` runs in the
  // window it opens, which it must close.
  void key(Qt::Key k, Qt::KeyboardModifiers modifiers, std::function<void(QDialog*)> inWindow) {
    modal.next([inWindow](QWidget* w) { inWindow(qobject_cast<QDialog*>(w)); });
    pressOn(window, k, modifiers);
  }
  WarsawTime warsaw;
};

TEST_F(ConsentHistory, DeletedRestoredAndRenamedAllShowInTheConsentsHistory) {
  appendRecord(db(), "ZRODLO", {{"ZRODLO", Value("Telefon")}});
  appendRecord(db(), "ZGODA", {{"ZGODA", Value("Marketing")}, {"TRESC", Value("Zgoda na marketing")}});
  appendRecord(db(), "RZP",
               {{"NAZWISKO", Value("Nowak")},
                {"IMIE", Value("Anna")},
                {"DATA", Value(Date::fromYmd(2024, 6, 14))},
                {"ZRODLO", Value("Telefon")},
                {"ZGODA", Value("Marketing")}});
  openRegister();
  setNow(local(2024, 6, 17, 10, 5));
  press(Qt::Key_F8);  // "Tak" to the register's question
  ASSERT_EQ(view->model()->rowCount(), 0);
  setNow(local(2024, 6, 17, 10, 7));
  key(Qt::Key_F9, Qt::ControlModifier, [](QDialog* d) {
    auto* restore = child<QPushButton>(d, QStringLiteral("przywroc"));
    ASSERT_TRUE(restore && restore->isEnabled());
    QTest::mouseClick(restore, Qt::LeftButton);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ASSERT_EQ(view->model()->rowCount(), 1);
  setNow(local(2024, 6, 18, 8, 30));
  makePicker("POLEZRODLA");
  openList(pickerBox, [&](QDialog* list, QTableView* listView) {
    ASSERT_TRUE(highlightName(listView, QStringLiteral("Telefon")));
    listForm(list, Qt::Key_F4, [&](QDialog* form) {
      retype(controlsOf(form)[0], QStringLiteral("Infolinia"));
      save(form);
    });
  });
  // The source's own form shows its rename.
  openList(pickerBox, [&](QDialog* list, QTableView* listView) {
    ASSERT_TRUE(highlightName(listView, QStringLiteral("Infolinia")));
    listForm(list, Qt::Key_F4, [&](QDialog* form) {
      modal.next([](QWidget* w) {
        EXPECT_EQ(columnOf(w, QStringLiteral("Co zmieniono")).value(0), QStringLiteral("Nazwa: Telefon → Infolinia"));
        QTest::keyClick(w, Qt::Key_Escape);
      });
      QTest::keyClick(form, Qt::Key_F9);
      QTest::keyClick(form, Qt::Key_Escape);
    });
  });
  // Back to the register's window, as a click on it would.
  window->activateWindow();
  highlight(0);
  key(Qt::Key_F9, Qt::NoModifier, [&](QDialog* d) {
    shot(d, "historia");
    EXPECT_EQ(columnOf(d, QStringLiteral("Zmiana")), QStringList({kindText(h::Kind::Rename), kindText(h::Kind::Restore),
                                                                  kindText(h::Kind::Delete), kindText(h::Kind::New)}));
    EXPECT_EQ(columnOf(d, QStringLiteral("Kiedy")),
              QStringList({"18.06.2024 08:30", "17.06.2024 10:07", "17.06.2024 10:05", "14.06.2024 12:00"}));
    const QStringList what = columnOf(d, QStringLiteral("Co zmieniono"));
    EXPECT_EQ(what.value(0).section('\n', 0, 0), QStringLiteral("Źródło pozyskania: Telefon → Infolinia"));
    EXPECT_TRUE(what.value(1).startsWith(QStringLiteral("Przywrócony z usuniętego rekordu nr 1")))
        << what.value(1).toStdString();
    EXPECT_TRUE(what.value(2).contains(QStringLiteral("Nazwisko: Nowak"))) << what.value(2).toStdString();
    QTest::keyClick(d, Qt::Key_Escape);
  });
}

}  // namespace
}  // namespace rodo::test
