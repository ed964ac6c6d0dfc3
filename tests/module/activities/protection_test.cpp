// What keeps a person's work safe: a record lock held by another process
// refuses the save without losing what was typed; and the form's look, with
// no label over a control.
#include <QLabel>
#include <QTest>
#include <cstdlib>

#include "activity_fixture.h"
#include "lock_holder.h"

namespace rodo::test {
namespace {

constexpr const char* kLostConnection =
    "Utracono połączenie z serwerem PostgreSQL. Zmiany, które nie zostały jeszcze zapisane, nie trafiły do bazy; to, "
    "co wpisano w formularzu, zostało zachowane. Spróbuj zapisać ponownie, gdy połączenie wróci.";

struct LockCase {
  const char* name;
  Qt::Key key;
  bool killHolder;  // release by killing the other process instead of asking it
};

TEST_F(Activities, ALockHeldByAnotherProcessRefusesTheSaveAndKeepsWhatWasTyped) {
  const LockCase cases[] = {
      {"new", Qt::Key_F2, true},
      {"clone", Qt::Key_F3, false},
      {"edit", Qt::Key_F4, false},
  };
  const Activity original = sampleActivity("Monitoring wizyjny");
  const long long first = addActivity(original);
  openRegister();
  long long next = first + 1;  // the record the next append makes
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.name);
    highlight(0);
    const bool appends = c.key != Qt::Key_F4;
    const long long target = appends ? next : first;
    LockHolder holder;
    ASSERT_TRUE(holder.hold(databaseArguments(), "RCP", target)) << holder.error;
    const Activity typedIn = sampleActivity(std::string("Kamery – ") + c.name);
    const long long countBefore = storedCount();
    messages.clear();
    press(c.key, [&](QDialog* form) {
      fillByKeys(form, typedIn);
      save(form);
      EXPECT_TRUE(form->isVisible());
      EXPECT_EQ(messages, std::vector<std::string>{kLocked});
      // Nothing reached the file: no change, no blank record.
      EXPECT_EQ(storedCount(), countBefore);
      EXPECT_EQ(stored(first), original);
      if (appends) {
        EXPECT_TRUE(stored(target).empty());
      }
      // Everything typed is still in the form.
      EXPECT_EQ(shownFields(form), asTexts(typedIn));
      // Once the other process lets go (or dies), the same form saves.
      if (c.killHolder)
        holder.kill();
      else
        holder.release();
      save(form);
      EXPECT_FALSE(form->isVisible());
      if (form->isVisible()) cancel(form);
    });
    // The number of the refused append is taken again on SQLite; a
    // PostgreSQL sequence never gives it twice, so the save lands on the next.
    const long long last = std::stoll(query("SELECT max(RECNO) FROM RCP"));
    if (appends) {
      EXPECT_EQ(last, target + (pg() ? 1 : 0));
    }
    EXPECT_EQ(stored(appends ? last : target), typedIn);
    EXPECT_EQ(storedCount(), appends ? countBefore + 1 : countBefore);
    next = last + 1;
  }
}

// Another user deletes the record while this one edits it: the save is
// refused and told, what was typed stays in the form, and neither the record
// nor a blank one comes back.
TEST_F(Activities, ARecordDeletedByAnotherUserWhileItIsEditedIsNotSaved) {
  const long long record = addActivity(sampleActivity("Monitoring wizyjny"));
  openRegister();
  highlight(0);
  const Activity typedIn = sampleActivity("Monitoring – po zmianie");
  press(Qt::Key_F4, [&](QDialog* form) {
    fillByKeys(form, typedIn);
    {
      auto other = otherUser();
      data::WorkArea& theirs = other->open("RCP");
      theirs.goTo(record);
      theirs.deleteCurrent();
    }
    messages.clear();
    save(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(messages, std::vector<std::string>{"Rekord został w międzyczasie usunięty; zmian nie można zapisać."});
    EXPECT_EQ(shownFields(form), asTexts(typedIn));
    cancel(form);
  });
  EXPECT_EQ(storedCount(), 0);
}

// The server goes away while a form is open (restarted, or the office's
// network drops): the save tells the user, keeps every typed character and
// writes nothing; once the server is back the same form saves, once.
class PgActivities : public Activities {};

TEST_F(PgActivities, AServerThatGoesAwayWhileTheFormIsOpenKeepsWhatWasTyped) {
  ASSERT_TRUE(pg()) << "runs on a server only";
  const std::string database = query("SELECT current_database()");
  const RawPg server(*testServer());
  const long long first = addActivity(sampleActivity("Monitoring wizyjny"));
  openRegister();
  const Activity typedIn = sampleActivity("Rekrutacja");
  press(Qt::Key_F2, [&](QDialog* form) {
    fillByKeys(form, typedIn);
    server.exec("ALTER DATABASE " + database + " ALLOW_CONNECTIONS false");
    server.exec("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE datname = '" + database + "'");
    messages.clear();
    save(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(messages, std::vector<std::string>{kLostConnection});
    EXPECT_EQ(shownFields(form), asTexts(typedIn));

    server.exec("ALTER DATABASE " + database + " ALLOW_CONNECTIONS true");
    QTest::qWait(3500);  // no new connection is tried for a few seconds after a failed one
    messages.clear();
    save(form);
    EXPECT_FALSE(form->isVisible());
    if (form->isVisible()) cancel(form);
  });
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(storedCount(), 2);
  EXPECT_EQ(stored(std::stoll(query("SELECT max(RECNO) FROM RCP"))), typedIn);
  EXPECT_EQ(stored(first), sampleActivity("Monitoring wizyjny"));
}

// Where a label's text is drawn: from its left edge, centred on its height,
// over as many lines as it wraps to.
QRect textRect(const QLabel* l) {
  const int flags = Qt::AlignLeft | (l->wordWrap() ? Qt::TextWordWrap : 0);
  const QRect bound =
      l->fontMetrics().boundingRect(QRect(0, 0, l->wordWrap() ? l->width() : 100000, 10000), flags, l->text());
  return QRect(l->x(), l->y() + (l->height() - bound.height()) / 2, bound.width(), bound.height());
}

bool overlaps(const QRect& a, const QRect& b) { return a.intersects(b); }

TEST_F(Activities, TheFormShowsEveryLabelBesideItsControlAndNoneOverAnother) {
  openRegister();
  const QFont systemFont = QApplication::font();
  // The system's own type, and a larger one a person may have chosen; with
  // that one the two label lines of row 13, 15 pixels apart, may touch.
  for (const double points : {0.0, 11.0}) {
    SCOPED_TRACE(points);
    if (points > 0) {
      QFont larger = systemFont;
      larger.setPointSizeF(points);
      QApplication::setFont(larger);
    }
    press(Qt::Key_F2, [&](QDialog* form) {
      fillByKeys(form, sampleActivity("Ewidencja kadrowa"));
      QWidget* area = form->findChild<QWidget*>(QStringLiteral("drawingArea"));
      ASSERT_NE(area, nullptr);
      EXPECT_EQ(area->size(), QSize(1010, 605));
      std::vector<QLabel*> labels;
      for (QObject* child : area->children())
        if (auto* l = qobject_cast<QLabel*>(child)) labels.push_back(l);
      const std::vector<QWidget*> pole = controlsOf(form);
      // Row 13 has two label lines, the transfer two.
      ASSERT_EQ(labels.size(), 21u);
      ASSERT_EQ(pole.size(), kFormControls);
      QStringList texts;
      for (QLabel* l : labels) {
        texts << l->text();
        // The whole text is visible, clear of every control and other label.
        const QRect text = textRect(l);
        EXPECT_TRUE(l->geometry().contains(text)) << l->text().toStdString();
        EXPECT_TRUE(area->rect().contains(text)) << l->text().toStdString();
        for (QWidget* c : pole) EXPECT_FALSE(overlaps(text, c->geometry())) << l->text().toStdString();
        for (QLabel* other : labels) {
          if (other != l && points == 0) {
            EXPECT_FALSE(overlaps(text, textRect(other))) << l->text().toStdString();
          }
        }
      }
      for (std::size_t i = 0; i < pole.size(); ++i) {
        EXPECT_TRUE(area->rect().contains(pole[i]->geometry())) << "control " << i + 1;
        for (std::size_t j = i + 1; j < pole.size(); ++j)
          EXPECT_FALSE(overlaps(pole[i]->geometry(), pole[j]->geometry())) << "controls " << i + 1 << " " << j + 1;
      }
      EXPECT_EQ(texts, (QStringList{"Nazwa czynności",
                                    "Cel przetwarzania",
                                    "Data rozpoczęcia",
                                    "Data zakończenia",
                                    "Kategorie osób",
                                    "Kategorie danych",
                                    "Źródło danych",
                                    "Planowany termin usunięcia danych",
                                    "Współadministrator",
                                    "Podmiot przetwarzający",
                                    "Kategorie odbiorców danych",
                                    "Nazwa systemu",
                                    "Opis techniczny i organizacyjny",
                                    "środków bezpieczeństwa",
                                    "Ocena skutków dla ochrony",
                                    "Podstawa prawna (art. 6 ust. 1 RODO)",
                                    "Dane szczególnych kategorii (art. 9 ust. 2 RODO)",
                                    "Uwagi do podstawy prawnej",
                                    "Przekazanie do państwa trzeciego lub organizacji międzynarodowej",
                                    "Odbiorca i państwo",
                                    "Zabezpieczenia"}));
      // RODO_SHOTS=folder keeps a picture of the form for a person to look at.
      if (const char* shots = std::getenv("RODO_SHOTS")) {
        const QString name = points > 0 ? QStringLiteral("/formularz-czynnosci-%1pt.png").arg(points)
                                        : QStringLiteral("/formularz-czynnosci.png");
        EXPECT_TRUE(form->grab().save(QString::fromUtf8(shots) + name));
      }
      cancel(form);
    });
  }
  QApplication::setFont(systemFont);
}

}  // namespace
}  // namespace rodo::test
