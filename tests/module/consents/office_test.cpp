// Several workstations on one set of registers, each a process of its own
// with the real host and plugin (rodo_office_worker): what one saves is never
// silently undone by another, and no consent is left naming a source or kind
// that its dictionary no longer has.
#include <QDialog>
#include <QProcess>
#include <QTest>
#include <iostream>
#include <sstream>

#include "consent_fixture.h"

namespace rodo::test {
namespace {

constexpr const char* kChangedMeanwhile = "Rekord został w międzyczasie zmieniony przez innego użytkownika.";

class Office : public Consents {
 protected:
  std::unique_ptr<QProcess> start(const QStringList& arguments) const {
    auto p = std::make_unique<QProcess>();
    p->start(QStringLiteral(RODO_OFFICE_WORKER), databaseArguments() << arguments);
    EXPECT_TRUE(p->waitForStarted(10000));
    return p;
  }
  // Runs a worker to its end; answers what it printed.
  static std::string finish(QProcess& p, const char* what) {
    EXPECT_TRUE(p.waitForFinished(60000)) << what;
    EXPECT_EQ(p.exitCode(), 0) << what << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput().trimmed().toStdString();
  }
  // The consent the cases of one record start from.
  void addAnnaNowak() {
    addSource("Telefon");
    addKind("Marketing", "Zgoda na marketing");
    addConsent({"Nowak", "Anna", "Telefon", "Marketing"});
  }
  // Another process writes one field of a stored record, to its end.
  void put(const QString& table, const QString& recno, const QString& field, const QString& value) const {
    auto other = start({"put", table, recno, field, value});
    finish(*other, "put");
  }
  // Consents whose source or kind no entry of its dictionary bears.
  long long orphans() const {
    return std::stoll(query(
        "SELECT count(*) FROM RZP r WHERE NOT EXISTS (SELECT 1 FROM ZRODLO z WHERE rtrim(z.ZRODLO) = rtrim(r.ZRODLO)) "
        "OR NOT EXISTS (SELECT 1 FROM ZGODA g WHERE rtrim(g.ZGODA) = rtrim(r.ZGODA))"));
  }
};

// "zapisane N odmowy M" -> N
long long savedOf(const std::string& said) {
  std::istringstream in(said);
  std::string word;
  long long n = -1;
  in >> word >> n;
  return word == "zapisane" ? n : -1;
}

// Half the processes add consents (the source and kind picked when the form
// opens, saved a moment later), half rename the sources and kinds those
// consents name, for a few seconds: afterwards every consent names an entry
// that exists, and both sides got work done.
TEST_F(Office, ConsentsSavedWhileTheirSourcesAndKindsAreRenamedNameExistingEntries) {
  // Enough entries that a save is not always caught by a rename of its own
  // source or kind, however many renamers run (a slow machine included).
  for (const char* s : {"Telefon", "Poczta", "Strona", "Ulotka", "Targi", "Polecenie"}) addSource(s);
  for (const char* k : {"Marketing", "Newsletter", "Ankiety", "Profilowanie", "Konkursy", "Wizerunek"})
    addKind(k, std::string("Zgoda: ") + k);
  for (int i = 0; i < 6; ++i)
    addConsent({"Stały " + std::to_string(i), "Jan", i % 2 ? "Telefon" : "Poczta", i % 3 ? "Marketing" : "Newsletter"});
  for (const int processes : {2, 4, 8}) {
    SCOPED_TRACE(std::to_string(processes) + " processes");
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < processes; ++i)
      workers.push_back(start({i % 2 ? "rename" : "save", "3", QString::number(processes * 100 + i)}));
    long long saves = 0, renames = 0;
    for (int i = 0; i < processes; ++i) {
      const std::string said = finish(*workers[static_cast<std::size_t>(i)], i % 2 ? "rename" : "save");
      (i % 2 ? renames : saves) += std::max(0LL, savedOf(said));
    }
    std::cout << processes << " processes: " << saves << " consents saved, " << renames << " renames, " << orphans()
              << " consents naming no entry\n";
    EXPECT_GT(saves, 0);
    EXPECT_GT(renames, 0);
    EXPECT_EQ(orphans(), 0) << "of " << query("SELECT count(*) FROM RZP") << " consents; " << saves
                            << " consents saved and " << renames << " renames meanwhile";
  }
}

// The consent form is open on a consent; another process saves the same
// consent meanwhile; "Zapisz" is refused with the message, naming what the
// other user saved, and the form keeps what was typed; after closing it and
// opening it again the other user's values show. A second "Zapisz" after
// the message saves what was typed, knowingly.
TEST_F(Office, ASaveOverAnotherUsersChangeIsRefusedAndTheFormKeepsWhatWasTyped) {
  addAnnaNowak();
  openRegister();
  press(Qt::Key_F4, [&](QDialog* form) {
    const auto pole = controlsOf(form);
    retype(pole[1], QStringLiteral("Nowakowska"));
    put("RZP", "1", "IMIE", "Joanna");
    save(form);
    ASSERT_TRUE(form->isVisible());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().rfind(kChangedMeanwhile, 0), 0u) << messages.back();
    // Named by the label the form shows, not by its column.
    EXPECT_NE(messages.back().find("Imię: „Joanna”"), std::string::npos) << messages.back();
    EXPECT_EQ(shown(pole[1]), QStringLiteral("Nowakowska"));
    EXPECT_EQ(stored("RZP", 1, "NAZWISKO").asText(), "Nowak");
    EXPECT_EQ(stored("RZP", 1, "IMIE").asText(), "Joanna");
  });
  press(Qt::Key_F4, [&](QDialog* form) {
    const auto pole = controlsOf(form);
    EXPECT_EQ(shown(pole[1]), QStringLiteral("Nowak"));
    EXPECT_EQ(shown(pole[2]), QStringLiteral("Joanna"));
    retype(pole[1], QStringLiteral("Nowakowska"));
    put("RZP", "1", "IMIE", "Janina");
    save(form);
    ASSERT_TRUE(form->isVisible());
    save(form);  // told, and saved again: the typed surname over the other's
    EXPECT_FALSE(form->isVisible());
  });
  EXPECT_EQ(stored("RZP", 1, "NAZWISKO").asText(), "Nowakowska");
  EXPECT_EQ(stored("RZP", 1, "IMIE").asText(), "Joanna");  // the form's whole record, as the user confirmed it
}

// A save of a record nobody else touched goes through at once.
TEST_F(Office, ASaveOfARecordNobodyElseChangedIsNotRefused) {
  addAnnaNowak();
  openRegister();
  press(Qt::Key_F4, [&](QDialog* form) {
    retype(controlsOf(form)[1], QStringLiteral("Nowakowska"));
    save(form);
    EXPECT_FALSE(form->isVisible()) << (messages.empty() ? "" : messages.back());
  });
  EXPECT_EQ(stored("RZP", 1, "NAZWISKO").asText(), "Nowakowska");
}

// The consent form is open; another user renames its source (the entry and,
// carried by the rename, the stored consent). The refusal says that the old
// name must be picked again instead of promising that a second "Zapisz"
// saves; a second one with the old name is refused as said, and after the
// renamed source is picked the typed surname is saved.
TEST_F(Office, ARefusalAfterARenameOfTheSourceSaysToPickItAgain) {
  addAnnaNowak();
  openRegister();
  press(Qt::Key_F4, [&](QDialog* form) {
    const auto pole = controlsOf(form);
    retype(pole[1], QStringLiteral("Nowakowska"));
    for (const char* table : {"ZRODLO", "RZP"}) {
      put(table, "1", "ZRODLO", "Telefon kom.");
    }
    save(form);
    ASSERT_TRUE(form->isVisible());
    ASSERT_FALSE(messages.empty());
    const std::string told = messages.back();
    EXPECT_EQ(told.rfind(kChangedMeanwhile, 0), 0u) << told;
    EXPECT_NE(told.find("Źródło danych „Telefon”"), std::string::npos) << told;
    EXPECT_NE(told.find("wybierz je ponownie z listy"), std::string::npos) << told;
    save(form);  // the old name kept: refused, as told
    ASSERT_TRUE(form->isVisible());
    EXPECT_NE(messages.back().find("tej nazwy nie ma już w słowniku"), std::string::npos) << messages.back();
    choose(pole[3], QStringLiteral("Telefon kom."));
    save(form);
    EXPECT_FALSE(form->isVisible()) << messages.back();
  });
  EXPECT_EQ(stored("RZP", 1, "NAZWISKO").asText(), "Nowakowska");
  EXPECT_EQ(stored("RZP", 1, "ZRODLO").asText(), "Telefon kom.");
}

// A consent whose source was renamed by another process after it was picked
// in the form: "Zapisz" is refused, naming the source, and the form stays.
TEST_F(Office, AConsentNamingASourceRenamedMeanwhileIsRefused) {
  addAnnaNowak();
  addSource("Poczta");
  openRegister();
  press(Qt::Key_F4, [&](QDialog* form) {
    const auto pole = controlsOf(form);
    choose(pole[3], QStringLiteral("Poczta"));
    put("ZRODLO", "2", "ZRODLO", "List polecony");
    save(form);
    ASSERT_TRUE(form->isVisible());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().rfind("Źródło danych „Poczta”: tej nazwy nie ma już w słowniku", 0), 0u)
        << messages.back();
  });
  EXPECT_EQ(stored("RZP", 1, "ZRODLO").asText(), "Telefon");
}

}  // namespace
}  // namespace rodo::test
