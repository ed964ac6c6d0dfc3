// Historia rejestru (Ctrl+F9): the whole register's entries with deleted
// records, the filter by days and user reached by Tab, Przywróć bringing a
// deleted consent back (recorded itself, refused when another workstation
// was first); Usuń trwale (Ctrl+F8): its own question, the removal, the
// note that replaces the personal values, refused while another process
// holds the record.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "history_fixture.h"
#include "lock_holder.h"
#include "raw_sql.h"
#include "rodo/data/history.h"
#include "rodo/history/history.h"
#include "rodo/ui/ui.h"

namespace rodo::test {
namespace {

namespace h = rodo::data::history;

// Only the surname varies; the first name and the date are the same for each consent, so the tests
// tell records and history entries apart by surname alone.
Fields consent(const char* surname) {
  return {{"NAZWISKO", Value(surname)}, {"IMIE", Value("Jan")}, {"DATA", Value(Date::fromYmd(2024, 6, 1))}};
}


QPushButton* restoreButton(QWidget* d) { return child<QPushButton>(d, QStringLiteral("przywroc")); }

// Replaces what the box holds and leaves it with Tab. Select all and Delete come first because
// typing alone would add to the old text, and they let an empty text clear the box. The closing
// Tab moves the focus on, so the callers can check where it lands and read the list as filtered.
void type(QWidget* box, const QString& text) {
  auto* line = qobject_cast<QLineEdit*>(box);
  // A failed ASSERT returns from this helper only; the calling test goes on to its next line.
  ASSERT_NE(line, nullptr);
  line->setFocus(Qt::TabFocusReason);
  line->selectAll();
  QTest::keyClick(line, Qt::Key_Delete);
  ModalDriver::type(line, text);
  QTest::keyClick(line, Qt::Key_Tab);
}

// Adds a second user's entry to the history, so that the filter by user has somebody else to find.
class RegisterHistory : public HistoryTest {
 protected:
  // An entry as another workstation's user would have left it: a copy of
  // entry `number` under that name, written with plain SQL at the end of
  // the chain.
  void copyEntryAs(int number, const std::string& who) {
    // Worked out anew in each of the two INSERTs. The contents row goes in first and leaves
    // rodo_historia as it was, so both statements get the same number: with entries 1 to 3
    // present, both rows become 4. With the statements swapped, the contents would get 5 and
    // belong to no entry.
    const std::string next = "(SELECT max(NR) + 1 FROM rodo_historia)";
    const std::string n = std::to_string(number);
    const std::string sql =
        "INSERT INTO rodo_historia_tresc (NR, ZMIANY, BRZMIENIE) SELECT " + next +
        ", ZMIANY, BRZMIENIE FROM rodo_historia_tresc WHERE NR = " + n +
        "; INSERT INTO rodo_historia (NR, KIEDY, KTO, TABELA, REKORD, RODZAJ, ZRODLO, SKROT_TRESCI, SKROT) SELECT " +
        next + ", KIEDY, '" + who + "', TABELA, REKORD, RODZAJ, ZRODLO, SKROT_TRESCI, SKROT FROM rodo_historia " +
        "WHERE NR = " + n + ";";
    // On PostgreSQL the second of the database arguments is the connection string; on SQLite the
    // file is opened directly.
    if (pg())
      RawPg(databaseArguments()[1].toStdString()).exec(sql);
    else
      RawDb(databaseFile()).exec(sql);
  }
};

// Builds four entries: record 1 added before 15 June, changed on the 15th at 09:30, record 2 added
// on the 16th at 10:00, and a copy of that last one under another user. Each filter step below is
// chosen to leave a different subset of them.
TEST_F(RegisterHistory, TheFilterNarrowsByDaysAndUserAndIsReachedByTab) {
  const long long a = add("RZP", consent("Nowak"));
  setNow(local(2024, 6, 15, 9, 30));
  change("RZP", a, {{"NAZWISKO", Value("Nowakowska")}});
  setNow(local(2024, 6, 16, 10, 0));
  add("RZP", consent("Wiśniewski"));
  // Entry 3 is the adding of Wiśniewski, after the adding and the change of the first record. The
  // copy becomes entry 4 with the same time and the same record 2, which is why 16.06.2024 10:00
  // is expected twice below.
  copyEntryAs(3, "anna@biuro-2");
  open(kConsents);
  inHistory(Qt::Key_F9, Qt::ControlModifier, [&](QDialog* d) {
    EXPECT_TRUE(d->windowTitle().startsWith(QStringLiteral("Historia rejestru"))) << d->windowTitle().toStdString();
    EXPECT_EQ(rowsOf(d).size(), 4u);
    auto* from = child<QLineEdit>(d, QStringLiteral("od"));
    auto* to = child<QLineEdit>(d, QStringLiteral("do"));
    auto* who = child<QComboBox>(d, QStringLiteral("kto"));
    // Inside the lambda a failed ASSERT leaves only the lambda, so the rest of the steps in the
    // dialog are skipped, the closing Escape among them.
    ASSERT_TRUE(from && to && who);
    // The users seen, after "wszyscy".
    ASSERT_EQ(who->count(), 3);
    EXPECT_EQ(who->itemText(0), QStringLiteral("wszyscy"));
    // findText answers -1 for a missing name, and 0 is the place of "wszyscy", so only a result
    // above 0 means the user is listed in its own right.
    EXPECT_EQ(who->findText(QStringLiteral("anna@biuro-2")) > 0, true);

    type(from, QStringLiteral("15.06.2024"));
    EXPECT_EQ(QApplication::focusWidget(), to) << "Tab did not lead from the first day to the last";
    // The first day is included: the change made on the 15th at 09:30 stays, and only the first
    // adding drops out. The newest entries come first.
    EXPECT_EQ(columnOf(d, QStringLiteral("Kiedy")),
              QStringList({"16.06.2024 10:00", "16.06.2024 10:00", "15.06.2024 09:30"}));
    type(to, QStringLiteral("15.06.2024"));
    EXPECT_EQ(QApplication::focusWidget(), who) << "Tab did not lead from the last day to the user";
    // The last day counts in full. If it ended at midnight as the day began, the 09:30 change
    // would be lost; with both days set to the 15th it is the one entry left.
    EXPECT_EQ(columnOf(d, QStringLiteral("Zmiana")), QStringList({kindText(h::Kind::Save)}));
    EXPECT_EQ(columnOf(d, QStringLiteral("Co zmieniono")), QStringList({"Nazwisko: Nowak → Nowakowska"}));

    // The days are cleared before a user is chosen, because the other user's entry is of the 16th
    // and the range of the 15th alone would hide it.
    type(from, QString());
    type(to, QString());
    who->setCurrentIndex(who->findText(QStringLiteral("anna@biuro-2")));
    EXPECT_EQ(columnOf(d, QStringLiteral("Kto")), QStringList({"anna@biuro-2"}));
    EXPECT_EQ(columnOf(d, QStringLiteral("Rekord")), QStringList({"2"}));

    // A day that cannot be read is told, and the list stays as it was.
    type(from, QStringLiteral("31.02.2024"));
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("Nie można odczytać daty „31.02.2024”"), std::string::npos) << messages.back();
    // The one row is the other user's entry, still filtered by name; a day taken as empty or a
    // reset filter would show a different list only if the user were dropped too.
    EXPECT_EQ(rowsOf(d).size(), 1u);
    QTest::keyClick(d, Qt::Key_Escape);
  });
}

TEST_F(RegisterHistory, ABigHistoryIsReadAPageAtATimeNewestFirst) {
  // Five more than a page, so the second page is short and is also the last one.
  const long long total = static_cast<long long>(history::kEntriesPerPage) + 5;
  writeApart(db(), "RZP", [&](data::WorkArea& area) {
    for (long long i = 0; i < total; ++i) {
      const long long recno = area.append();
      // The lock is taken for each record before its field is written and given back straight
      // after, so no more than one is held at a time in this loop.
      ASSERT_TRUE(db().tryLock("RZP", recno));
      area.setField("NAZWISKO", Value("Nowak " + std::to_string(recno)));
      db().unlock("RZP", recno);
    }
  });
  open(kConsents);
  inHistory(Qt::Key_F9, Qt::ControlModifier, [&](QDialog* d) {
    auto* older = child<QPushButton>(d, QStringLiteral("starsze"));
    auto* status = child<QLabel>(d, QStringLiteral("stan"));
    ASSERT_TRUE(older && status);
    QStringList records = columnOf(d, QStringLiteral("Rekord"));
    ASSERT_EQ(static_cast<std::size_t>(records.size()), history::kEntriesPerPage);
    EXPECT_EQ(records.front(), QString::number(total));
    // The first page runs down from the newest record. With N entries a page the total is N + 5,
    // so its last row is N + 5 - N + 1 = 6, leaving records 5 to 1 for the next page.
    EXPECT_EQ(records.back(), QString::number(total - records.size() + 1));
    EXPECT_EQ(status->text(),
              QStringLiteral("Pokazano %1 najnowszych wpisów; „Starsze wpisy” dołącza kolejne.").arg(records.size()));
    ASSERT_TRUE(older->isEnabled());
    // Alt+S: the rest below, the first of them highlighted.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    // The wait is on the row count, since the key press may return before the older entries have
    // been added.
    ASSERT_TRUE(QTest::qWaitFor([&] { return entryList(d)->rowCount() == total; }, 2000));
    records = columnOf(d, QStringLiteral("Rekord"));
    EXPECT_EQ(records.mid(records.size() - 5), QStringList({"5", "4", "3", "2", "1"}));
    // Rows count from 0, so the row numbered kEntriesPerPage is the first one of the second page,
    // record 5.
    EXPECT_EQ(entryList(d)->currentRow(), static_cast<int>(history::kEntriesPerPage));
    EXPECT_FALSE(older->isEnabled());
    EXPECT_EQ(status->text(), QStringLiteral("Wpisów: %1").arg(total));
    QTest::keyClick(d, Qt::Key_Escape);
  });
}

TEST_F(RegisterHistory, ADeletedConsentIsBroughtBackAndTheRestoreIsRecorded) {
  const long long recno = add("RZP", consent("Nowak"));
  open(kConsents);
  press(Qt::Key_F8);  // the register's own question, answered yes
  ASSERT_EQ(view->model()->rowCount(), 0);
  // Sets the clock after the deletion, so that the restore entry carries a time the test can
  // recognise.
  setNow(local(2024, 6, 15, 8, 0));
  inHistory(Qt::Key_F9, Qt::ControlModifier, [&](QDialog* d) {
    ASSERT_EQ(columnOf(d, QStringLiteral("Zmiana")), QStringList({kindText(h::Kind::Delete), kindText(h::Kind::New)}));
    EXPECT_EQ(columnOf(d, QStringLiteral("Rekord")).at(0), QString::number(recno));
    EXPECT_TRUE(columnOf(d, QStringLiteral("Co zmieniono")).at(0).contains(QStringLiteral("Nazwisko: Nowak")));
    // Only a deletion can be brought back.
    entryList(d)->setCurrentCell(1, 0);
    EXPECT_FALSE(restoreButton(d)->isEnabled());
    entryList(d)->setCurrentCell(0, 0);
    ASSERT_TRUE(restoreButton(d)->isEnabled());
    // The register's own delete question may already be in the list, so the test waits for one
    // more than now and not for a first one.
    const std::size_t asked = questions.size();
    // Alt+P, from the list; a button's mnemonic clicks it a moment later.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return questions.size() == asked + 1; }, 2000));
    EXPECT_NE(questions.back().find("Przywrócić usunięty rekord nr " + std::to_string(recno)), std::string::npos);
    const QStringList kinds = columnOf(d, QStringLiteral("Zmiana"));
    ASSERT_EQ(kinds.size(), 3);
    EXPECT_EQ(kinds[0], kindText(h::Kind::Restore));
    EXPECT_EQ(columnOf(d, QStringLiteral("Kiedy")).at(0), QStringLiteral("15.06.2024 08:00"));
    EXPECT_TRUE(child<QLabel>(d, QStringLiteral("stan"))->text().startsWith(QStringLiteral("Przywrócono rekord")));
    // Brought back once: its deletion cannot be restored again.
    entryList(d)->setCurrentCell(1, 0);
    // The restore entry took row 0 and pushed the deletion down to row 1. Checking the kind first
    // makes sure the disabled button is seen on the deletion and not on some other entry.
    EXPECT_EQ(columnOf(d, QStringLiteral("Zmiana")).at(1), kindText(h::Kind::Delete));
    EXPECT_FALSE(restoreButton(d)->isEnabled());
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ASSERT_EQ(view->model()->rowCount(), 1);
  EXPECT_EQ(cell(0, 1), QStringLiteral("Nowak"));
  EXPECT_EQ(query("SELECT count(*) FROM RZP"), "1");
  // Read through the other user's connection, so the restore must be visible outside the one that
  // made it.
  const std::vector<h::Entry> entries = h::ofTable(*otherUser(), "RZP");
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.front().kind, h::Kind::Restore);
  // The restore entry refers back to the deleted record by its number.
  EXPECT_EQ(entries.front().source, recno);
}

TEST_F(RegisterHistory, ARestoreAnotherWorkstationMadeFirstIsRefusedWithItsReason) {
  const long long recno = add("RZP", consent("Nowak"));
  open(kConsents);
  press(Qt::Key_F8);
  inHistory(Qt::Key_F9, Qt::ControlModifier, [&](QDialog* d) {
    ASSERT_TRUE(restoreButton(d)->isEnabled());
    // The other workstation restores the record after this dialog has read its list. The list here
    // is out of date and still offers the deletion, so the refusal has to come from a check made
    // at the click.
    EXPECT_EQ(h::restore(*otherUser(), "RZP", recno, ""), "");
    const std::size_t told = messages.size();
    QTest::mouseClick(restoreButton(d), Qt::LeftButton);
    ASSERT_EQ(messages.size(), told + 1) << "the refusal was not told";
    QTest::keyClick(d, Qt::Key_Escape);
  });
  // Brought back once, by the other workstation.
  EXPECT_EQ(query("SELECT count(*) FROM RZP"), "1");
}

TEST_F(RegisterHistory, EraseAsksRemovesAndLeavesOnlyTheNoteInTheHistory) {
  const long long recno = add("RZP", consent("Nowak"));
  // Leaves two surnames in the history, the old and the new one, so the erase has values to remove
  // from more than one entry.
  change("RZP", recno, {{"NAZWISKO", Value("Nowakowska")}});
  const long long other = add("RZP", consent("Zieliński"));
  open(kConsents);
  // With two records in the register, the erase key works on the highlighted one, so the highlight
  // has to be set first.
  ui::highlightRecord(reg, recno);
  // No: nothing happens.
  answer(false);
  // The "no" set above serves this one question; the second Ctrl+F8 below is answered yes without
  // another call.
  keyOnRegister(Qt::Key_F8, Qt::ControlModifier);
  ASSERT_FALSE(questions.empty());
  EXPECT_NE(questions.back().find("Usunąć trwale rekord nr " + std::to_string(recno)), std::string::npos);
  EXPECT_NE(questions.back().find("historii"), std::string::npos) << questions.back();
  EXPECT_EQ(query("SELECT count(*) FROM RZP"), "2");
  // Yes: the record is gone, and so are its values in the history.
  keyOnRegister(Qt::Key_F8, Qt::ControlModifier);
  EXPECT_EQ(query("SELECT count(*) FROM RZP"), "1");
  ASSERT_EQ(view->model()->rowCount(), 1);
  EXPECT_EQ(cell(0, 1), QStringLiteral("Zieliński"));
  inHistory(Qt::Key_F9, Qt::ControlModifier, [&](QDialog* d) {
    const std::vector<QStringList> rows = rowsOf(d);
    // At least four: record 1 added and changed, the second record added, and the erase itself.
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(columnOf(d, QStringLiteral("Zmiana")).at(0), kindText(h::Kind::Erase));
    for (const QStringList& row : rows) {
      const QString text = row.join(' ');
      // "Nowak" is also the beginning of "Nowakowska", so this one search covers both surnames, in
      // each column of the row.
      EXPECT_FALSE(text.contains(QStringLiteral("Nowak"))) << text.toStdString();
    }
    const QStringList records = columnOf(d, QStringLiteral("Rekord"));
    const QStringList what = columnOf(d, QStringLiteral("Co zmieniono"));
    for (int i = 0; i < records.size(); ++i) {
      if (records[i] == QString::number(recno)) {
        EXPECT_FALSE(what[i].isEmpty()) << "an erased entry without its note";
      } else if (records[i] == QString::number(other)) {
        // The erase must be limited to its own record: the neighbour's entry keeps its surname
        // while the erased one's entries show a note.
        EXPECT_TRUE(what[i].contains(QStringLiteral("Zieliński"))) << "another record's entry lost its values";
      }
    }
    QTest::keyClick(d, Qt::Key_Escape);
  });
}

TEST_F(RegisterHistory, ADeletedRecordIsErasedFromTheRegistersHistory) {
  const long long recno = add("RZP", consent("Nowak"));
  add("RZP", consent("Zieliński"));
  open(kConsents);
  ui::highlightRecord(reg, recno);
  press(Qt::Key_F8);  // the ordinary delete keeps the values in the history
  inHistory(Qt::Key_F9, Qt::ControlModifier, [&](QDialog* d) {
    auto* erase = child<QPushButton>(d, QStringLiteral("usunTrwale"));
    ASSERT_NE(erase, nullptr);
    entryList(d)->setCurrentCell(1, 0);  // a new record: nothing to erase from there
    EXPECT_FALSE(erase->isEnabled());
    entryList(d)->setCurrentCell(0, 0);
    // Newest first, the rows are the deletion of record 1, the adding of record 2 and the adding
    // of record 1. Erasing is offered on the deletion in row 0 but not on the adding in row 1.
    ASSERT_EQ(columnOf(d, QStringLiteral("Zmiana")).at(0), kindText(h::Kind::Delete));
    ASSERT_TRUE(erase->isEnabled());
    answer(false);
    QTest::mouseClick(erase, Qt::LeftButton);
    ASSERT_FALSE(questions.empty());
    EXPECT_NE(questions.back().find("Rekord został już usunięty"), std::string::npos) << questions.back();
    // After "no" the deletion still shows the surname, so refusing the question leaves the history
    // untouched.
    EXPECT_TRUE(rowsOf(d).at(0).join(' ').contains(QStringLiteral("Nowak")));
    QTest::mouseClick(erase, Qt::LeftButton);
    EXPECT_EQ(columnOf(d, QStringLiteral("Zmiana")).at(0), kindText(h::Kind::Erase));
    for (const QStringList& row : rowsOf(d)) EXPECT_FALSE(row.join(' ').contains(QStringLiteral("Nowak")));
    // Another record's entries keep their values.
    const QStringList records = columnOf(d, QStringLiteral("Rekord"));
    const QStringList what = columnOf(d, QStringLiteral("Co zmieniono"));
    // The second record added to the fresh table has number 2. indexOf gives -1 when no entry of
    // it is listed, which the next line stops before it is used as an index.
    const qsizetype other = records.indexOf(QStringLiteral("2"));
    ASSERT_GE(other, 0);
    EXPECT_TRUE(what.at(other).contains(QStringLiteral("Zieliński")));
    // Nothing left to bring back.
    for (int row = 0; row < entryList(d)->rowCount(); ++row) {
      entryList(d)->setCurrentCell(row, 0);
      // Each row is tried, the original deletion included: with its values erased it can no longer
      // be restored.
      EXPECT_FALSE(restoreButton(d)->isEnabled()) << "row " << row;
    }
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_EQ(query("SELECT count(*) FROM RZP"), "1");
}

TEST_F(RegisterHistory, EraseIsRefusedWhileAnotherProcessHoldsTheRecord) {
  const long long recno = add("RZP", consent("Nowak"));
  open(kConsents);
  LockHolder holder;
  // hold returns only once the other process has the lock, so the key press below cannot get ahead
  // of it.
  ASSERT_TRUE(holder.hold(databaseArguments(), "RZP", recno)) << holder.error;
  const std::size_t told = messages.size();
  keyOnRegister(Qt::Key_F8, Qt::ControlModifier);
  ASSERT_EQ(messages.size(), told + 1) << "the refusal was not told";
  EXPECT_EQ(query("SELECT count(*) FROM RZP"), "1");
  holder.release();
  // Checked after the lock is released: the refused erase must not have emptied the table of the
  // entries' contents either.
  EXPECT_NE(query("SELECT count(*) FROM rodo_historia_tresc"), "0");
}

}  // namespace
}  // namespace rodo::test
