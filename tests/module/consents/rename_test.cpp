// Renaming a data source or a consent kind carries the new name into the
// consents that named it, one consent per query; what else is saved
// rewrites nothing; a consent another process keeps locked stops the
// rewrite with the count of consents left behind.
#include <QDialog>
#include <QTest>

#include "consent_fixture.h"
#include "lock_holder.h"
#include "param_name.h"
#include "rodo/data/history.h"

namespace rodo::test {
namespace {

class Rename : public Consents {
 protected:
  // Opens the entry named `from` from the picker's list (F4); `change` runs
  // in its form with the form's controls.
  void edit(const char* picker, const QString& from,
            std::function<void(QDialog* form, const std::vector<QWidget*>& pole)> change) {
    makePicker(picker);
    openList(pickerBox, [&](QDialog* list, QTableView* listView) {
      ASSERT_TRUE(highlightName(listView, from)) << from.toStdString();
      listForm(list, Qt::Key_F4, [&](QDialog* form) { change(form, controlsOf(form)); });
    });
  }
  // Renames and saves; the form must close.
  void rename(const char* picker, const QString& from, const QString& to) {
    edit(picker, from, [&](QDialog* form, const std::vector<QWidget*>& pole) {
      retype(pole[0], to);
      save(form);
      EXPECT_FALSE(form->isVisible()) << (messages.empty() ? std::string() : messages.back());
    });
  }
  // A consent as stored, field by field, for readable comparisons.
  std::string storedConsent(long long record) const {
    std::string out;
    for (const char* f : {"DATA", "NAZWISKO", "IMIE", "ZRODLO", "ZGODA", "DATA_W", "ZRODLO_W", "POWOD_W"})
      out += stored("RZP", record, f).toText() + "|";
    return out;
  }
  static std::string expected(const Consent& c) {
    return Value(c.given).toText() + "|" + c.surname + "|" + c.firstName + "|" + c.source + "|" + c.kind + "|" +
           Value(c.withdrawn).toText() + "|" + c.withdrawalSource + "|" + c.reason + "|";
  }
  // Adds the consents and answers them, to be compared after the rename.
  std::vector<Consent> addConsents(std::vector<Consent> consents) {
    for (const Consent& c : consents) addConsent(c);
    return consents;
  }
  void expectConsents(const std::vector<Consent>& consents) const {
    for (std::size_t i = 0; i < consents.size(); ++i)
      EXPECT_EQ(storedConsent(static_cast<long long>(i + 1)), expected(consents[i])) << "consent " << i + 1;
  }
};

const Date kWithdrawn = Date::fromYmd(2024, 1, 10);

TEST_F(Rename, RenamedSourceFollowsInTheSourceAndNotInTheWithdrawalSource) {
  addSource("Telefon");
  addSource("Poczta");
  std::vector<Consent> consents = addConsents({
      {"Nowak", "Anna", "Telefon", "Marketing"},
      {"Kowalski", "Jan", "Poczta", "Marketing", kWithdrawn, "Telefon", "Rezygnacja"},
      {"Wiśniewska", "Ewa", "Telefon  ", "Newsletter"},  // trailing blanks match too
      {"Zieliński", "Piotr", "Poczta", "Newsletter", kWithdrawn, "Telefon", ""},
      {"Lewandowska", "Maria", "Telefon", "Marketing", kWithdrawn, "Poczta", "Przeprowadzka"},
  });
  FunctionSpy xql({"XQL"});
  rename("POLEZRODLA", QStringLiteral("Telefon"), QStringLiteral("Infolinia"));
  EXPECT_TRUE(messages.empty());
  for (std::size_t i : {0u, 2u, 4u}) consents[i].source = "Infolinia";
  expectConsents(consents);  // the withdrawal sources of 2 and 4 keep "Telefon"
  EXPECT_EQ(storedColumn("ZRODLO", "ZRODLO"), (std::vector<std::string>{"Infolinia", "Poczta"}));
  EXPECT_EQ(xql.count("XQL"), 4);  // one query per consent and one that finds none
}

// Each consent the rename rewrote is in its history as rewritten by the
// rename, from the old name to the new, with its kind's wording; a consent
// it did not touch has no such entry.
TEST_F(Rename, EachRewrittenConsentIsInItsHistoryAsRenamed) {
  addSource("Telefon");
  addKind("Marketing", "Zgoda na marketing telefoniczny");
  const long long named = addConsent({"Nowak", "Anna", "Telefon", "Marketing"});
  const long long other = addConsent({"Kowalski", "Jan", "Poczta", "Marketing", kWithdrawn, "Telefon", "Rezygnacja"});
  const std::size_t namedBefore = data::history::ofRecord(db(), "RZP", named).size();
  const std::size_t otherBefore = data::history::ofRecord(db(), "RZP", other).size();
  rename("POLEZRODLA", QStringLiteral("Telefon"), QStringLiteral("Infolinia"));
  const auto h = data::history::ofRecord(db(), "RZP", named);
  ASSERT_EQ(h.size(), namedBefore + 1);
  EXPECT_EQ(h[0].kind, data::history::Kind::Rename);
  ASSERT_EQ(h[0].changes.size(), 1u);
  EXPECT_EQ(h[0].changes[0].field, "ZRODLO");
  EXPECT_EQ(h[0].changes[0].before, std::optional<Value>(Value("Telefon")));
  EXPECT_EQ(h[0].changes[0].after, std::optional<Value>(Value("Infolinia")));
  EXPECT_EQ(h[0].wording, "Zgoda na marketing telefoniczny");
  EXPECT_EQ(data::history::ofRecord(db(), "RZP", other).size(), otherBefore);
  const auto source = data::history::ofRecord(db(), "ZRODLO", 1);
  ASSERT_FALSE(source.empty());
  EXPECT_EQ(source[0].kind, data::history::Kind::Save);
  EXPECT_TRUE(data::history::verify(db()).whole);
}

TEST_F(Rename, RenamedKindFollowsInItsConsentsAndOtherKindsAreUntouched) {
  addKind("Marketing", "Zgoda na marketing");
  addKind("Newsletter", "Zgoda na newsletter");
  std::vector<Consent> consents = addConsents({
      {"Nowak", "Anna", "Telefon", "Marketing"},
      {"Kowalski", "Jan", "Marketing", "Newsletter"},  // the same text in another field
      {"Wiśniewska", "Ewa", "Poczta", "Marketing   "},
      {"Zieliński", "Piotr", "Poczta", "Marketing", kWithdrawn, "Telefon", "Rezygnacja"},
      {"Lewandowska", "Maria", "Telefon", "Newsletter", kWithdrawn, "Poczta", ""},
      {"Wójcik", "Tomasz", "Telefon", "Marketing"},
  });
  FunctionSpy xql({"XQL"});
  rename("POLEZGODY", QStringLiteral("Marketing"), QStringLiteral("Marketing bezpośredni"));
  EXPECT_TRUE(messages.empty());
  for (std::size_t i : {0u, 2u, 3u, 5u}) consents[i].kind = "Marketing bezpośredni";
  expectConsents(consents);
  EXPECT_EQ(storedColumn("ZGODA", "ZGODA"), (std::vector<std::string>{"Marketing bezpośredni", "Newsletter"}));
  EXPECT_EQ(stored("ZGODA", 1, "TRESC"), Value("Zgoda na marketing"));
  EXPECT_EQ(xql.count("XQL"), 5);
}

// Blanks around a name are no part of it: an entry stored with a leading
// blank opens unchanged, and renamed (blanks typed around the new name) takes
// its consents along under the name without them.
TEST_F(Rename, AnEntryStoredWithALeadingBlankOpensUnchangedAndIsRenamedWithItsConsents) {
  addKind(" Newsletter", "Zgoda na newsletter");
  addKind("Marketing", "Zgoda na marketing");
  std::vector<Consent> consents = addConsents({
      {"Nowak", "Anna", "Telefon", " Newsletter"},
      {"Kowalski", "Jan", "Telefon", "Marketing"},
  });
  edit("POLEZGODY", QStringLiteral(" Newsletter"), [&](QDialog* form, const std::vector<QWidget*>& pole) {
    EXPECT_EQ(shown(pole[0]), QStringLiteral(" Newsletter"));
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
  });
  EXPECT_TRUE(questions.empty()) << questions.front();
  rename("POLEZGODY", QStringLiteral(" Newsletter"), QStringLiteral("  Oferty e-mail  "));
  EXPECT_TRUE(messages.empty()) << messages.front();
  consents[0].kind = "Oferty e-mail";
  expectConsents(consents);
  EXPECT_EQ(storedColumn("ZGODA", "ZGODA"), (std::vector<std::string>{"Oferty e-mail", "Marketing"}));
}

TEST_F(Rename, ChangingOnlyTheWordingIsAChangeAndRewritesNoConsent) {
  addKind("Marketing", "Zgoda na marketing");
  const std::vector<Consent> consents = addConsents({{"Nowak", "Anna", "Telefon", "Marketing"}});
  FunctionSpy xql({"XQL"});
  answer(false);  // keep the changes when asked
  edit("POLEZGODY", QStringLiteral("Marketing"), [&](QDialog* form, const std::vector<QWidget*>& pole) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Edycja zgody"));
    EXPECT_EQ(shown(pole[0]), QStringLiteral("Marketing"));
    EXPECT_EQ(shown(pole[1]), QStringLiteral("Zgoda na marketing"));
    retype(pole[1], QStringLiteral("Zgoda na marketing bezpośredni\ni profilowanie"));
    QTest::keyClick(form, Qt::Key_Escape);  // SaZmiany: there is a change
    EXPECT_EQ(questions, std::vector<std::string>{kDiscard});
    ASSERT_TRUE(form->isVisible());
    save(form);
    EXPECT_FALSE(form->isVisible());
  });
  EXPECT_EQ(stored("ZGODA", 1, "TRESC"), Value("Zgoda na marketing bezpośredni\ni profilowanie"));
  EXPECT_EQ(stored("ZGODA", 1, "ZGODA"), Value("Marketing"));
  expectConsents(consents);
  EXPECT_EQ(xql.count("XQL"), 0);
}

struct RenamedDictionary {
  const char* name;
  const char* picker;
  const char* table;
  const char* consentField;  // the field of RZP that follows a rename
};

const RenamedDictionary kRenamedKinds = {"kinds", "POLEZGODY", "ZGODA", "ZGODA"};
const RenamedDictionary kRenamedSources = {"sources", "POLEZRODLA", "ZRODLO", "ZRODLO"};

void PrintTo(const RenamedDictionary& d, std::ostream* os) { *os << d.name; }

class RenameEither : public Rename, public ::testing::WithParamInterface<RenamedDictionary> {
 protected:
  const RenamedDictionary& d() const { return GetParam(); }
  bool kinds() const { return std::string(d().table) == "ZGODA"; }
  long long addEntry(const std::string& name) { return kinds() ? addKind(name, "Treść " + name) : addSource(name); }
  // A consent naming `name` in the field that follows a rename.
  Consent naming(const std::string& surname, const std::string& name) const {
    Consent c{surname, "Anna", "Poczta", "Newsletter"};
    (kinds() ? c.kind : c.source) = name;
    return c;
  }
};

TEST_P(RenameEither, RenamingAnEntryNoConsentNamesQueriesOnceAndWritesOnlyTheEntry) {
  addEntry("Telefon");
  const std::vector<Consent> consents = addConsents({naming("Nowak", "Poczta"), naming("Kowalski", "Telefonia")});
  FunctionSpy xql({"XQL"});
  rename(d().picker, QStringLiteral("Telefon"), QStringLiteral("Infolinia"));
  EXPECT_EQ(xql.count("XQL"), 1);
  EXPECT_EQ(storedColumn(d().table, d().table), std::vector<std::string>{"Infolinia"});
  expectConsents(consents);
}

TEST_P(RenameEither, ANewEntryOrAnUnchangedNameRewritesNoConsent) {
  struct Case {
    const char* name;
    bool newEntry;
    const char* typed;
  };
  const Case cases[] = {
      {"new entry", true, "Sklep"},
      {"name left as it is", false, "Telefon"},
      {"name with trailing blanks added", false, "Telefon   "},
  };
  addEntry("Telefon");
  // A new entry's old name is blank: consents with a blank name stay blank.
  const std::vector<Consent> consents = addConsents({naming("Nowak", ""), naming("Kowalski", "Telefon")});
  makePicker(d().picker);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FunctionSpy xql({"XQL"});
    openList(pickerBox, [&](QDialog* list, QTableView* listView) {
      if (!c.newEntry) {
        ASSERT_TRUE(highlightName(listView, QStringLiteral("Telefon")));
      }
      listForm(list, c.newEntry ? Qt::Key_F2 : Qt::Key_F4, [&](QDialog* form) {
        const std::vector<QWidget*> pole = controlsOf(form);
        retype(pole[0], QString::fromUtf8(c.typed));
        if (kinds() && c.newEntry) retype(pole[1], QStringLiteral("Zgoda na zakupy"));
        save(form);
        EXPECT_FALSE(form->isVisible());
      });
    });
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(xql.count("XQL"), 0);
    expectConsents(consents);
  }
  EXPECT_EQ(storedCount(d().table), 2);
}

TEST_P(RenameEither, ARefusedEntryLockChangesNeitherTheEntryNorAnyConsent) {
  addEntry("Telefon");
  const std::vector<Consent> consents = addConsents({naming("Nowak", "Telefon"), naming("Kowalski", "Telefon")});
  auto other = otherUser();
  ASSERT_TRUE(other->tryLock(d().table, 1));
  FunctionSpy xql({"XQL"});
  edit(d().picker, QStringLiteral("Telefon"), [&](QDialog* form, const std::vector<QWidget*>& pole) {
    retype(pole[0], QStringLiteral("Infolinia"));
    save(form);
    EXPECT_TRUE(form->isVisible());  // what was typed is kept
    EXPECT_EQ(messages, std::vector<std::string>{kLockedByOther});
  });
  EXPECT_EQ(xql.count("XQL"), 0);
  EXPECT_EQ(storedColumn(d().table, d().table), std::vector<std::string>{"Telefon"});
  expectConsents(consents);
}

TEST_P(RenameEither, AConsentLockedByAnotherProcessStopsTheRewriteWithTheCountLeft) {
  addEntry("Telefon");
  Consent withdrawnThere = naming("Kamiński", "Poczta");
  withdrawnThere.withdrawn = kWithdrawn;
  withdrawnThere.withdrawalSource = "Telefon";  // never counted: only the followed field is
  std::vector<Consent> consents = addConsents({
      naming("Nowak", "Telefon"),
      naming("Kowalski", "Telefon"),
      naming("Wiśniewska", "Telefon"),  // locked by the other process
      naming("Zieliński", "Telefon"),
      naming("Lewandowska", "Telefon  "),
      naming("Wójcik", "Poczta"),
      withdrawnThere,
  });
  LockHolder lock;
  ASSERT_TRUE(lock.hold(databaseArguments(), "RZP", 3)) << lock.error;
  FunctionSpy xql({"XQL", "XQLCOUNT"});

  rename(d().picker, QStringLiteral("Telefon"), QStringLiteral("Infolinia"));

  EXPECT_EQ(messages,
            (std::vector<std::string>{
                kLockWaitGivenUp,
                "Zmiana nazwy „Telefon” na „Infolinia” została przerwana, ponieważ jedna ze zgód jest "
                "zablokowana przez innego użytkownika. Nowa nazwa jest zapisana w słowniku. Liczba zgód, "
                "które nadal mają dawną nazwę: 3. Popraw je w rejestrze zgód, gdy blokada zostanie zwolniona.",
            }));
  EXPECT_EQ(xql.count("XQL"), 3);
  EXPECT_EQ(xql.count("XQLCOUNT"), 1);
  // Committed: the entry and the two consents before the locked one; the
  // locked one and those after it whole as they were.
  EXPECT_EQ(storedColumn(d().table, d().table), std::vector<std::string>{"Infolinia"});
  for (std::size_t i : {0u, 1u}) (kinds() ? consents[i].kind : consents[i].source) = "Infolinia";
  expectConsents(consents);
  for (long long r = 1; r <= 7; ++r) EXPECT_FALSE(db().holdsLock("RZP", r)) << r;

  lock.release();
  ASSERT_TRUE(db().tryLock("RZP", 3));
  db().unlock("RZP", 3);
}

INSTANTIATE_TEST_SUITE_P(Both, RenameEither, ::testing::Values(kRenamedKinds, kRenamedSources), ByName());

}  // namespace
}  // namespace rodo::test
