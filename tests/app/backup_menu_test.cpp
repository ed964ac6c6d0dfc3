// "Plik › Kopia zapasowa…" and "Plik › Przywróć z kopii…" in the real host
// with the real plugin: a backup made from the menu while another process
// holds the database's write lock, a record deleted in its register, the
// copy restored while the other process holds the lock again; the record is
// back in the register, and the other process goes on writing into the same
// restored database. On PostgreSQL both entries are disabled and point to
// pg_dump.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "module_fixture.h"
#include "other_writer.h"
#include "rodo/app/backup_menu.h"
#include "rodo/app/main_window.h"
#include "rodo/app/registers.h"
#include "rodo/data/backup.h"
#include "rodo/ui/ui.h"

namespace rodo::test {
namespace {

QAction* entry(QMainWindow& window, const QString& text) {
  for (QAction* top : window.menuBar()->actions())
    if (top->menu())
      for (QAction* a : top->menu()->actions())
        if (a->text() == text) return a;
  return nullptr;
}

unsigned modeOf(const std::filesystem::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 0777 : ~0u;
}

class BackupMenuTest : public ModuleTest {
 protected:
  void TearDown() override {
    app::setBackupFileChooser({});
    ModuleTest::TearDown();
  }
  // Deletes the record in the register window as a person does: highlighted,
  // F8, "Tak".
  void deleteInRegister(const Value& reg, long long recno) {
    ui::highlightRecord(reg, recno);
    ASSERT_EQ(ui::markedRecordOf(reg), recno);
    QWidget* window = ui::windowOf(reg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != window) target = window;
    answer(true);
    QTest::keyClick(target, Qt::Key_F8);
  }
};

TEST_F(BackupMenuTest, ARecordDeletedAfterABackupIsFoundAgainAfterTheRestore) {
  app::MainWindow window(nullptr, false);
  window.show();
  QAction* backup = entry(window, QStringLiteral("&Kopia zapasowa…"));
  QAction* restore = entry(window, QStringLiteral("&Przywróć z kopii…"));
  ASSERT_NE(backup, nullptr);
  ASSERT_NE(restore, nullptr);
  if (pg()) {
    for (QAction* a : {backup, restore}) {
      EXPECT_FALSE(a->isEnabled());
      EXPECT_TRUE(a->toolTip().contains(QStringLiteral("pg_dump"))) << a->toolTip().toStdString();
    }
    return;
  }
  ASSERT_TRUE(backup->isEnabled());
  ASSERT_TRUE(restore->isEnabled());

  OtherWriter other(databaseArguments());
  const std::string kept = other.send("append RCP NAZWA Kadry i płace");
  ASSERT_EQ(other.send("append RCP NAZWA Monitoring wizyjny"), "2");
  const long long recno = std::stoll(kept);

  const std::filesystem::path copy = folder() / "kopia rejestrów.sqlite";
  std::vector<bool> asked;
  app::setBackupFileChooser([&](bool forRestore, const std::string&) {
    asked.push_back(forRestore);
    return copy.string();
  });
  ASSERT_EQ(other.send("hold 1500"), "holding");
  backup->trigger();
  EXPECT_EQ(other.answer(), "done");
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("Zapisano kopię zapasową"), std::string::npos) << messages.back();
  EXPECT_EQ(modeOf(copy), 0600u);

  const Value reg = window.openRegister(*app::findRegister("RCP"));
  ASSERT_TRUE(reg.isObject());
  deleteInRegister(reg, recno);
  EXPECT_EQ(query("SELECT count(*) FROM RCP"), "1");
  EXPECT_EQ(query("SELECT count(*) FROM RCP WHERE RECNO = " + kept), "0");

  const std::size_t questionsBefore = questions.size();
  ASSERT_EQ(other.send("hold 1500"), "holding");
  restore->trigger();
  EXPECT_EQ(other.answer(), "done");
  ASSERT_EQ(questions.size(), questionsBefore + 1);
  EXPECT_NE(questions.back().find("Zastąpić wszystkie rejestry"), std::string::npos) << questions.back();
  EXPECT_NE(messages.back().find("Przywrócono rejestry"), std::string::npos) << messages.back();
  EXPECT_EQ(asked, (std::vector<bool>{false, true}));
  EXPECT_EQ(ui::windowOf(reg), nullptr);  // no window goes on showing what was replaced

  // Found again in the register.
  const Value again = window.openRegister(*app::findRegister("RCP"));
  ASSERT_TRUE(again.isObject());
  ui::highlightRecord(again, recno);
  EXPECT_EQ(ui::markedRecordOf(again), recno);
  EXPECT_EQ(query("SELECT NAZWA FROM RCP WHERE RECNO = " + kept), "Kadry i płace");
  // The other process writes on into the restored database.
  EXPECT_EQ(other.send("set RCP " + kept + " NAZWA Kadry"), "ok");
  EXPECT_EQ(query("SELECT NAZWA FROM RCP WHERE RECNO = " + kept), "Kadry");
  // The contents before the restore were kept aside, without the record.
  bool keptAside = false;
  for (const auto& e : std::filesystem::directory_iterator(data::backupFolder(databaseFile())))
    if (e.path().filename().string().find("przed-przywroceniem") != std::string::npos) {
      keptAside = true;
      EXPECT_EQ(RawDb(e.path()).number("SELECT count(*) FROM RCP"), 1);
    }
  EXPECT_TRUE(keptAside);

  // Given up in the dialog: nothing asked, nothing changed.
  app::setBackupFileChooser([](bool, const std::string&) { return std::string(); });
  restore->trigger();
  EXPECT_EQ(questions.size(), questionsBefore + 1);
  again.send("close");
}

}  // namespace
}  // namespace rodo::test
