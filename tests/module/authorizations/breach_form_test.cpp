// The breach form (table RNP) opened from its register with the keys, filled
// by typing and ticking, and saved.
#include <QTest>

#include "register_driver.h"
#include "rodo/data/database.h"

namespace rodo::test {
namespace {

constexpr const char* kDiscard = "Czy porzucić wprowadzone zmiany?";

class BreachForm : public RegisterTest {
 protected:
  void SetUp() override {
    RegisterTest::SetUp();
    open(kBreaches);
  }
  // The stored breach as "DATA|RODZAJ|OB_NAD|OB_OS|OPIS|ZAKRES|SKUTKI|AKCJA",
  // a logical as "tak" or "nie" only when it is stored as one (an integer 1
  // or 0 in the SQLite file, a boolean column on PostgreSQL); anything else
  // shows its storage kind and value.
  std::string row(long long record) const {
    return query("SELECT CAST(DATA AS TEXT)||'|'||RODZAJ||'|'||" + logical("OB_NAD") + "||'|'||" + logical("OB_OS") +
                 "||'|'||OPIS||'|'||ZAKRES||'|'||SKUTKI||'|'||AKCJA FROM RNP WHERE RECNO=" + std::to_string(record));
  }
  std::string logical(const std::string& f) const {
    if (pg()) return "CASE WHEN " + f + " THEN 'tak' ELSE 'nie' END";
    return "CASE WHEN typeof(" + f + ")='integer' AND " + f + " IN (0,1) THEN CASE " + f +
           " WHEN 1 THEN 'tak' ELSE 'nie' END ELSE typeof(" + f + ")||':'||" + f + " END";
  }
  long long count() const { return std::stoll(query("SELECT count(*) FROM RNP")); }
  long long addBreach(bool nad, bool os) {
    return add("RNP", {{"DATA", Value(Date::fromYmd(2024, 2, 10))},
                       {"RODZAJ", Value("Utrata nośnika")},
                       {"OB_NAD", Value(nad)},
                       {"OB_OS", Value(os)},
                       {"OPIS", Value("Zgubiony pendrive")},
                       {"ZAKRES", Value("Lista płac")},
                       {"SKUTKI", Value("Możliwe ujawnienie")},
                       {"AKCJA", Value("Zmiana haseł")}});
  }
  // Types the kind and the four descriptions.
  static void fillTexts(const std::vector<QWidget*>& c) {
    enter(c[1], "Utrata nośnika");
    enter(c[4], "Zgubiony pendrive");
    enter(c[5], "Lista płac");
    enter(c[6], "Możliwe ujawnienie");
    enter(c[7], "Zmiana haseł");
  }
};

TEST_F(BreachForm, NewFormShowsTodayAndBothBoxesUnticked) {
  press(Qt::Key_F2, [](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Nowe naruszenie przetwarzania danych osobowych"));
    const auto c = controlsOf(d);
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(shown(c[0]), QStringLiteral("17.05.2024"));
    EXPECT_FALSE(ticked(c[2]));
    EXPECT_FALSE(ticked(c[3]));
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_EQ(count(), 0);
}

// The logical fields are stored as logicals (0 or 1 in the file), whatever
// the texts say; two breaches identical in every field are both kept.
TEST_F(BreachForm, TwoIdenticalBreachesAreBothSavedWithTheirDutiesAsLogicals) {
  for (int i = 0; i < 2; ++i)
    press(Qt::Key_F2, [](QDialog* d) {
      const auto c = controlsOf(d);
      ASSERT_EQ(c.size(), 8u);
      enter(c[0], "10022024");
      fillTexts(c);
      toggle(c[2]);
      save(d);
      EXPECT_FALSE(d->isVisible()) << "the form stayed open";
    });
  press(Qt::Key_F3, [](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Klonowanie naruszenia przetwarzania danych osobowych"));
    save(d);
  });
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(count(), 3);
  const std::string expected =
      "2024-02-10|Utrata nośnika|tak|nie|Zgubiony pendrive|Lista płac|Możliwe ujawnienie|Zmiana haseł";
  for (long long record : {1, 2, 3}) EXPECT_EQ(row(record), expected) << record;
  // Read back through the host, they are logicals too.
  EXPECT_EQ(call("FIELDGET", "OB_NAD"), Value(true));
  EXPECT_EQ(call("FIELDGET", "OB_OS"), Value(false));
}

TEST_F(BreachForm, EditShowsTheTicksAndSavesThemBothWays) {
  addBreach(false, true);
  press(Qt::Key_F4, [](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Edycja naruszenia przetwarzania danych osobowych"));
    const auto c = controlsOf(d);
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(shown(c[0]), QStringLiteral("10.02.2024"));
    EXPECT_FALSE(ticked(c[2]));
    EXPECT_TRUE(ticked(c[3]));
    toggle(c[2]);
    toggle(c[3]);
    save(d);
  });
  EXPECT_EQ(row(1), "2024-02-10|Utrata nośnika|tak|nie|Zgubiony pendrive|Lista płac|Możliwe ujawnienie|Zmiana haseł");
}

// The frame asks before throwing changes away exactly when SaZmiany says the
// form differs from the stored breach.
TEST_F(BreachForm, TickingAndUntickingABoxIsNoChange) {
  struct Case {
    const char* what;
    std::vector<std::size_t> toggles;  // Pole numbers, in order
    bool changed;
  };
  const Case cases[] = {
      {"nothing", {}, false},
      {"tick and untick the unticked box", {3, 3}, false},
      {"untick and tick the ticked box", {4, 4}, false},
      {"tick the box stored unticked", {3}, true},
      {"untick the box stored ticked", {4}, true},
      {"swap both", {3, 4}, true},
  };
  addBreach(false, true);
  const std::string stored = row(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    questions.clear();
    answer(true);
    press(Qt::Key_F4, [&](QDialog* d) {
      const auto controls = controlsOf(d);
      ASSERT_EQ(controls.size(), 8u);
      for (std::size_t n : c.toggles) toggle(controls[n - 1]);
      QTest::keyClick(d, Qt::Key_Escape);
      EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(questions, c.changed ? std::vector<std::string>{kDiscard} : std::vector<std::string>{});
    EXPECT_EQ(row(1), stored);
  }
}

// The kind first, then the four descriptions in their order; only the first
// empty one is reported, with its control number, and nothing is saved.
TEST_F(BreachForm, ValidationReportsTheFirstEmptyControlOnly) {
  struct Case {
    std::vector<const char*> texts;  // Pole 2, 5, 6, 7, 8
    const char* message;
    std::size_t control;
  };
  const Case cases[] = {
      {{"", "", "", "", ""}, "Pole rodzaju naruszenia nie zostało wypełnione", 2},
      {{"  ", "a", "b", "c", "d"}, "Pole rodzaju naruszenia nie zostało wypełnione", 2},
      {{"Utrata", "", "", "", ""}, "Pole okoliczności naruszenia nie zostało wypełnione", 5},
      {{"Utrata", "\t", "b", "c", "d"}, "Pole okoliczności naruszenia nie zostało wypełnione", 5},
      {{"Utrata", "a", "", "", ""}, "Pole zakresu naruszenia nie zostało wypełnione", 6},
      {{"Utrata", "a", "b", "", ""}, "Pole skutków naruszenia nie zostało wypełnione", 7},
      {{"Utrata", "a", "b", "c", ""}, "Pole podjętych działań naprawczych nie zostało wypełnione", 8},
  };
  const std::size_t numbers[] = {2, 5, 6, 7, 8};
  press(Qt::Key_F2, [&](QDialog* d) {
    const auto c = controlsOf(d);
    ASSERT_EQ(c.size(), 8u);
    for (const Case& k : cases) {
      SCOPED_TRACE(k.message + (" for the texts \"" + std::string(k.texts[0]) + "\"…"));
      messages.clear();
      for (std::size_t i = 0; i < 5; ++i) enter(c[numbers[i] - 1], QString::fromUtf8(k.texts[i]));
      save(d);
      EXPECT_EQ(messages, std::vector<std::string>{k.message});
      EXPECT_EQ(QApplication::focusWidget(), c[k.control - 1]);
      EXPECT_TRUE(d->isVisible());
    }
    // Neither box nor the date is checked: all filled, both unticked, saves.
    messages.clear();
    fillTexts(c);
    save(d);
    EXPECT_FALSE(d->isVisible());
  });
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(row(1), "2024-05-17|Utrata nośnika|nie|nie|Zgubiony pendrive|Lista płac|Możliwe ujawnienie|Zmiana haseł");
}

// An emptied breach date is refused on "Zapisz", naming the field; nothing
// is saved, neither a new breach nor a change to the stored one.
TEST_F(BreachForm, TheDateTakesNoEmptyEntry) {
  addBreach(false, false);
  struct Case {
    Qt::Key key;  // F2 for a new breach, F4 for the stored one
    long long record;
    const char* stored;  // "" for no record
  };
  const Case cases[] = {{Qt::Key_F2, 2, ""}, {Qt::Key_F4, 1, "2024-02-10"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    messages.clear();
    highlight(0);
    press(c.key, [&](QDialog* d) {
      const auto controls = controlsOf(d);
      ASSERT_EQ(controls.size(), 8u);
      if (c.key == Qt::Key_F2) fillTexts(controls);
      enter(controls[0], "");
      save(d);
      EXPECT_TRUE(d->isVisible());
      EXPECT_EQ(messages, std::vector<std::string>{"Pole „Data naruszenia” musi zawierać datę (DD.MM.RRRR)."});
      EXPECT_EQ(d->focusWidget(), controls[0]);
      QTest::keyClick(d, Qt::Key_Escape);
      EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(query("SELECT coalesce(CAST(DATA AS TEXT),'NULL') FROM RNP WHERE RECNO=" + std::to_string(c.record)),
              c.stored);
  }
}

TEST_F(BreachForm, RefusedLockLeavesTheRecordAsItWas) {
  addBreach(true, false);
  const std::string before = row(1);
  auto other = otherUser();
  ASSERT_TRUE(other->tryLock("RNP", 1));
  press(Qt::Key_F4, [&](QDialog* d) {
    const auto c = controlsOf(d);
    toggle(c[3]);
    enter(c[1], "Inny rodzaj");
    save(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(messages, std::vector<std::string>{kLocked});
    answer(true);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_EQ(row(1), before);
}

}  // namespace
}  // namespace rodo::test
