// The history of activities as a person makes it with the real plugin's
// register and form: an edit (F4), a clone (F3) and a deletion (F8) each
// recorded with its values and who and when; the deleted activity brought
// back from its last entry, and shown by the register again.
#include <QDialog>

#include "activity_fixture.h"
#include "rodo/data/history.h"
#include "rodo/runtime/clock.h"

namespace rodo::test {
namespace {

using data::history::Kind;

TEST_F(Activities, AnEditACloneAndADeletionAreInTheHistoryAndTheDeletedActivityComesBack) {
  setNow(Instant(std::chrono::seconds(1'760'000'000)));
  const long long original = addActivity(sampleActivity("Rekrutacja"));
  // The fixture writes field by field outside a transaction: a change each.
  const std::size_t added = data::history::ofRecord(db(), "RCP", original).size();
  openRegister();
  press(Qt::Key_F4, [&](QDialog* form) {
    retype(controlsOf(form)[1], QStringLiteral("Wybór kandydatów"));
    save(form);
    EXPECT_FALSE(form->isVisible());
  });
  press(Qt::Key_F3, [&](QDialog* form) {
    retype(controlsOf(form)[0], QStringLiteral("Rekrutacja 2026"));
    save(form);
    EXPECT_FALSE(form->isVisible());
  });
  ASSERT_EQ(storedCount(), 2);
  const long long copy = original + 1;
  highlight(0);
  ASSERT_EQ(highlighted(), original);
  answer(true);
  press(Qt::Key_F8, nullptr);
  ASSERT_TRUE(stored(original).empty());

  const auto h = data::history::ofRecord(db(), "RCP", original);
  ASSERT_EQ(h.size(), added + 2);  // edited, deleted
  EXPECT_EQ(h[1].kind, Kind::Save);
  ASSERT_EQ(h[1].changes.size(), 1u);
  EXPECT_EQ(h[1].changes[0].field, "CEL");
  EXPECT_EQ(h[1].changes[0].after, std::optional<Value>(Value("Wybór kandydatów")));
  EXPECT_EQ(h[0].kind, Kind::Delete);
  EXPECT_EQ(h[0].when, now());
  EXPECT_FALSE(h[0].who.empty());
  const auto c = data::history::ofRecord(db(), "RCP", copy);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].kind, Kind::Clone);
  EXPECT_EQ(c[0].source, original);

  long long back = 0;
  ASSERT_EQ(data::history::restore(db(), "RCP", original, "NAZWA", &back), "");
  Activity expected = sampleActivity("Rekrutacja");
  expected["CEL"] = Value("Wybór kandydatów");
  EXPECT_EQ(stored(back), expected);
  reg.get("Przegladarka").send("RefreshAll");
  EXPECT_EQ(rows(), 2);
  EXPECT_TRUE(data::history::verify(db()).whole);
  setNow(std::nullopt);
}

}  // namespace
}  // namespace rodo::test
