/*
 * Edits the handling of one breach and shows how its notification deadline stands. The constructor
 * reads the breach and its handling, builds the boxes, fills them and only then connects the
 * signals. From there shown() is the one way from the boxes back to a record: the clock, the
 * checks, the save and the question about unsaved changes all use it. stored_ holds the state last
 * read or saved, and comparing it with shown() tells whether anything changed. save() runs
 * problem() first and moves stored_ forward only after the data layer reports success.
 */
#include "handling_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include "date_time_edit.h"
#include "rodo/breach/breach.h"
#include "rodo/data/database.h"
#include "rodo/runtime/help_topic.h"
#include "rodo/ui/ui.h"

namespace rodo::breach {
namespace {

using rodo::data::BreachHandling;

QString qs(const std::string& text) { return QString::fromStdString(text); }
// Trimming makes a text of blanks alone count as empty, which the check for a delay reason in
// problem() relies on.
std::string utf8(const QString& text) { return text.trimmed().toStdString(); }

QPlainTextEdit* textBox(QWidget* parent, const char* name) {
  auto* box = new QPlainTextEdit(parent);
  box->setObjectName(QString::fromLatin1(name));
  // Tab moves on to the next box instead of putting a tab character into the text.
  box->setTabChangesFocus(true);
  box->setFixedHeight(box->fontMetrics().lineSpacing() * 3 + 12);
  return box;
}

QLineEdit* lineBox(QWidget* parent, const char* name, int limit) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(QString::fromLatin1(name));
  // A limit of zero or less leaves Qt's own maximum length in place.
  if (limit > 0) box->setMaxLength(limit);
  return box;
}

QLineEdit* countBox(QWidget* parent, const char* name) {
  QLineEdit* box = lineBox(parent, name, 15);
  // Fifteen digits give at most 999999999999999, well within long long, so countOf() cannot
  // overflow on what is typed here.
  box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,15}")), box));
  box->setPlaceholderText(QStringLiteral("nieznana"));
  return box;
}

DateTimeEdit* timeBox(QWidget* parent, const char* name, const QString& what) {
  auto* box = new DateTimeEdit(what, parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

// An empty box means an unknown count and gives no value, while "0" gives a real zero; countText()
// keeps the same distinction on the way back.
std::optional<long long> countOf(const QLineEdit* box) {
  const QString text = box->text().trimmed();
  if (text.isEmpty()) return std::nullopt;
  bool ok = false;
  const long long n = text.toLongLong(&ok);
  return ok ? std::optional(n) : std::nullopt;
}

QString countText(const std::optional<long long>& n) { return n ? QString::number(*n) : QString(); }

}  // namespace

HandlingDialog::HandlingDialog(rodo::data::Database& db, long long recno, QWidget* parent) : QDialog(parent), db_(db) {
  setProperty(kHelpTopicProperty, QStringLiteral("ObslugaNaruszenia"));
  const auto breach = rodo::data::readBreach(db, recno);
  // Thrown before any box is built, so the rest of the dialog can rely on breach_ being a real
  // record.
  if (!breach) throw Error("Naruszenie zostało usunięte; nie ma czego obsługiwać.");
  breach_ = *breach;
  stored_ = rodo::data::readHandling(db, recno);
  setModal(true);
  setWindowTitle(QStringLiteral("Obsługa naruszenia"));

  auto* layout = new QVBoxLayout(this);
  auto* what = new QLabel(this);
  what->setObjectName(QStringLiteral("naruszenie"));
  what->setWordWrap(true);
  // The label shows rich text, so the kind is escaped; a "<" or "&" in it would otherwise be read
  // as markup. All four values go into one arg() call, so a "%2" inside the kind is not replaced
  // in turn.
  what->setText(QStringLiteral("<b>%1</b> z %2<br>Zgłoszenie organowi nadzorczemu: %3; zawiadomienie osób: %4")
                    .arg(qs(breach_.kind).toHtmlEscaped(), qs(breach_.date.display()),
                         breach_.mustNotify ? QStringLiteral("wymagane") : QStringLiteral("niewymagane"),
                         breach_.mustInform ? QStringLiteral("wymagane") : QStringLiteral("niewymagane")));
  layout->addWidget(what);
  clock_ = new QLabel(this);
  clock_->setObjectName(QStringLiteral("zegar"));
  QFont bold = clock_->font();
  bold.setBold(true);
  clock_->setFont(bold);
  layout->addWidget(clock_);

  auto* top = new QFormLayout;
  discovered_ = timeBox(this, "wykryto", QStringLiteral("wykrycia naruszenia"));
  top->addRow(QStringLiteral("&Wykrycie naruszenia (data i godzina):"), discovered_);
  layout->addLayout(top);

  auto* authority = new QGroupBox(QStringLiteral("Zgłoszenie organowi nadzorczemu (art. 33)"), this);
  auto* a = new QFormLayout(authority);
  notified_ = new QCheckBox(QStringLiteral("&Zgłoszono"), authority);
  notified_->setObjectName(QStringLiteral("zgloszono"));
  notifiedAt_ = timeBox(authority, "zgloszonoKiedy", QStringLiteral("zgłoszenia"));
  reference_ = lineBox(authority, "nrZgloszenia", rodo::data::kReferenceLimit);
  delayWhy_ = textBox(authority, "opoznienie");
  notNotifiedWhy_ = textBox(authority, "bezZgloszenia");
  a->addRow(notified_);
  a->addRow(QStringLiteral("Data i godzina zgłoszenia:"), notifiedAt_);
  a->addRow(QStringLiteral("Numer zgłoszenia:"), reference_);
  a->addRow(QStringLiteral("Przyczyny opóźnienia\n(zgłoszenie po 72 godz.):"), delayWhy_);
  a->addRow(QStringLiteral("Dlaczego nie zgłoszono:"), notNotifiedWhy_);
  layout->addWidget(authority);

  auto* scope = new QGroupBox(QStringLiteral("Czego dotyczy"), this);
  auto* s = new QFormLayout(scope);
  persons_ = countBox(scope, "liczbaOsob");
  records_ = countBox(scope, "liczbaRekordow");
  categories_ = textBox(scope, "kategorie");
  s->addRow(QStringLiteral("Przybliżona liczba &osób:"), persons_);
  s->addRow(QStringLiteral("Przybliżona liczba &rekordów:"), records_);
  s->addRow(QStringLiteral("Kategorie danych:"), categories_);
  layout->addWidget(scope);

  auto* persons = new QGroupBox(QStringLiteral("Zawiadomienie osób, których dane dotyczą (art. 34)"), this);
  auto* p = new QFormLayout(persons);
  informed_ = new QCheckBox(QStringLiteral("Osoby &zawiadomiono"), persons);
  informed_->setObjectName(QStringLiteral("poinformowano"));
  informedAt_ = timeBox(persons, "poinformowanoKiedy", QStringLiteral("zawiadomienia osób"));
  notInformedWhy_ = textBox(persons, "bezInformacji");
  p->addRow(informed_);
  p->addRow(QStringLiteral("Data i godzina zawiadomienia:"), informedAt_);
  p->addRow(QStringLiteral("Dlaczego nie zawiadomiono\n(art. 34 ust. 3):"), notInformedWhy_);
  layout->addWidget(persons);

  auto* bottom = new QFormLayout;
  handler_ = lineBox(this, "prowadzacy", rodo::data::kHandlerLimit);
  closed_ = new QCheckBox(QStringLiteral("O&bsługa zakończona"), this);
  closed_->setObjectName(QStringLiteral("zamknieta"));
  bottom->addRow(QStringLiteral("&Prowadzący:"), handler_);
  bottom->addRow(closed_);
  layout->addLayout(bottom);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* saveButton = buttons->addButton(QStringLiteral("Zapisz"), QDialogButtonBox::AcceptRole);
  saveButton->setObjectName(QStringLiteral("zapisz"));
  saveButton->setToolTip(QStringLiteral("Zapisz (Ctrl+Enter)"));
  QPushButton* card = buttons->addButton(QStringLiteral("Drukuj kartę…"), QDialogButtonBox::ActionRole);
  card->setObjectName(QStringLiteral("drukujKarte"));
  card->setAutoDefault(false);
  // Answering no to the question prints the stored state without the changes; answering yes prints
  // only if save() succeeds.
  connect(card, &QPushButton::clicked, this, [this] {
    // The card shows what is stored.
    if (shown() != stored_ && ui::ask("Zapisać zmiany obsługi naruszenia przed wydrukiem karty?") && !save()) return;
    // breachCard() reads the database again by the breach's number, so edits still only in the
    // boxes do not reach the card.
    ui::guarded([this] { rodo::print::previewRecord(breachCard(db_, stored_.breach), this); });
  });
  QPushButton* cancel = buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("anuluj"));
  layout->addWidget(buttons);
  // The window closes only after a successful save; after a refusal it stays open with everything
  // typed.
  connect(saveButton, &QPushButton::clicked, this, [this] {
    if (save()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &HandlingDialog::reject);
  saveButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));

  // Filled before the signals are connected, so that refreshClock() does not run on half-filled
  // boxes. A box left unticked emits no toggled signal anyway, hence the direct calls to
  // updateEnabled() and refreshClock() further down.
  fill(stored_);
  for (QCheckBox* box : {notified_, informed_, closed_})
    connect(box, &QCheckBox::toggled, this, [this] {
      updateEnabled();
      refreshClock();
    });
  // These two times feed the clock, which follows each keystroke; while the discovery time is half
  // typed it has no value, and the label asks for it.
  for (DateTimeEdit* box : {discovered_, notifiedAt_})
    connect(box->line(), &QLineEdit::textChanged, this, &HandlingDialog::refreshClock);
  updateEnabled();
  tick_ = new QTimer(this);
  // Every half a minute, so that the remaining time and the colour move on even when nobody types.
  tick_->setInterval(30000);
  connect(tick_, &QTimer::timeout, this, &HandlingDialog::refreshClock);
  tick_->start();
  refreshClock();
  discovered_->setFocus();
}

void HandlingDialog::fill(const BreachHandling& h) {
  discovered_->setValue(h.discovered);
  notified_->setChecked(h.notified);
  notifiedAt_->setValue(h.notifiedAt);
  reference_->setText(qs(h.reference));
  notNotifiedWhy_->setPlainText(qs(h.notNotifiedWhy));
  delayWhy_->setPlainText(qs(h.delayWhy));
  persons_->setText(countText(h.persons));
  records_->setText(countText(h.records));
  categories_->setPlainText(qs(h.categories));
  informed_->setChecked(h.informed);
  informedAt_->setValue(h.informedAt);
  notInformedWhy_->setPlainText(qs(h.notInformedWhy));
  handler_->setText(qs(h.handler));
  closed_->setChecked(h.closed);
}

// Starts from a copy of stored_ so that what has no box, such as the breach number and the
// version, is carried along. Fields on the side ruled out by a tick box are returned empty
// although their boxes keep the text: type a reference number, untick "Zgłoszono", and the
// reference is empty here but comes back when the box is ticked again. Saving while it is unticked
// stores it empty.
BreachHandling HandlingDialog::shown() const {
  BreachHandling h = stored_;
  h.discovered = discovered_->value();
  h.notified = notified_->isChecked();
  h.notifiedAt = h.notified ? notifiedAt_->value() : std::nullopt;
  h.reference = h.notified ? utf8(reference_->text()) : std::string();
  h.delayWhy = h.notified ? utf8(delayWhy_->toPlainText()) : std::string();
  h.notNotifiedWhy = h.notified ? std::string() : utf8(notNotifiedWhy_->toPlainText());
  h.persons = countOf(persons_);
  h.records = countOf(records_);
  h.categories = utf8(categories_->toPlainText());
  h.informed = informed_->isChecked();
  h.informedAt = h.informed ? informedAt_->value() : std::nullopt;
  h.notInformedWhy = h.informed ? std::string() : utf8(notInformedWhy_->toPlainText());
  h.handler = utf8(handler_->text());
  h.closed = closed_->isChecked();
  return h;
}

// Disables exactly the boxes whose content shown() drops, so the user sees what will not be saved.
// A change to one of the two methods needs the same change in the other.
void HandlingDialog::updateEnabled() {
  const bool notified = notified_->isChecked(), informed = informed_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{notifiedAt_, reference_, delayWhy_}) w->setEnabled(notified);
  notNotifiedWhy_->setEnabled(!notified);
  informedAt_->setEnabled(informed);
  notInformedWhy_->setEnabled(!informed);
}

void HandlingDialog::refreshClock() {
  const BreachHandling h = shown();
  // Read once, so that the wording and the colour are judged at the same moment.
  const Instant at = now();
  QString text;
  // Red marks a deadline that still needs action: not notified, no reason given for not notifying,
  // handling not closed, and the deadline near or past. With discovery on 14.06.2024 at 09:30 the
  // deadline is 17.06.2024 at 09:30; at 09:31 that day an open breach shows red, and ticking
  // "Zgłoszono" clears it at once.
  bool late = false;
  if (!breach_.mustNotify) {
    text = QStringLiteral("Naruszenie nie podlega zgłoszeniu organowi nadzorczemu.");
  } else if (const auto deadline = rodo::data::notificationDeadline(h)) {
    const std::string clock = rodo::data::clockText(h, true, at);
    text = QStringLiteral("Termin zgłoszenia: %1").arg(qs(displayLocal(*deadline)));
    if (!clock.empty()) text += QStringLiteral(" – ") + qs(clock);
    // Past the deadline or near it: marked alike.
    late = !h.notified && h.notNotifiedWhy.empty() && !h.closed &&
           (at > *deadline || rodo::data::deadlineNear(*deadline, at));
  } else {
    text = QStringLiteral("Termin zgłoszenia: 72 godziny od wykrycia – podaj datę i godzinę wykrycia.");
  }
  clock_->setText(text);
  // The empty style sheet takes the red off again once the state has changed.
  clock_->setStyleSheet(late ? QStringLiteral("color: #b00000;") : QString());
}

// Returns the first thing that stops a save and points where at the box to correct; an empty text
// means nothing does, and where is then left as it was.
QString HandlingDialog::problem(QWidget*& where) const {
  const auto bad = [&](QWidget* w, const QString& text) {
    where = w;
    return text;
  };
  // Unreadable times are caught before shown() is used, since it turns them into missing ones: a
  // mistyped discovery time would pass as unknown. Times beside an unticked box are not checked,
  // because shown() drops them.
  if (!discovered_->isValid()) return bad(discovered_, discovered_->refusal());
  if (notified_->isChecked() && !notifiedAt_->isValid()) return bad(notifiedAt_, notifiedAt_->refusal());
  if (informed_->isChecked() && !informedAt_->isValid()) return bad(informedAt_, informedAt_->refusal());
  const BreachHandling h = shown();
  if (h.notified && !h.notifiedAt) return bad(notifiedAt_, QStringLiteral("Podaj datę i godzinę zgłoszenia."));
  if (h.informed && !h.informedAt) return bad(informedAt_, QStringLiteral("Podaj datę i godzinę zawiadomienia osób."));
  // Compared only when both moments are known; equal ones are accepted, so a notification in the
  // very minute of discovery passes.
  if (h.discovered && h.notifiedAt && *h.notifiedAt < *h.discovered)
    return bad(notifiedAt_, QStringLiteral("Zgłoszenie nie może być wcześniejsze niż wykrycie naruszenia."));
  if (h.discovered && h.informedAt && *h.informedAt < *h.discovered)
    return bad(informedAt_, QStringLiteral("Zawiadomienie osób nie może być wcześniejsze niż wykrycie naruszenia."));
  // Discovery on 14.06.2024 at 09:30 and notification on 18.06.2024 at 09:30 are 96 hours apart,
  // so an empty reason is refused here.
  if (h.notifiedAt && rodo::data::notifiedLate(h, *h.notifiedAt) && h.delayWhy.empty())
    return bad(delayWhy_, QStringLiteral("Naruszenie zgłoszono po upływie 72 godzin od jego wykrycia: podaj przyczyny "
                                         "opóźnienia (art. 33 ust. 1 RODO)."));
  return {};
}

bool HandlingDialog::save() {
  QWidget* where = nullptr;
  if (const QString text = problem(where); !text.isEmpty()) {
    ui::tell(text.toStdString());
    if (where) where->setFocus();
    return false;
  }
  BreachHandling h = shown();
  // Set only after a Saved result, so that any other outcome ends in false and leaves stored_ and
  // the boxes as they were.
  bool stored = false;
  ui::guarded([&] {
    const rodo::data::HandlingSave result = rodo::data::saveHandling(db_, h);
    if (result != rodo::data::HandlingSave::Saved) {
      ui::tell(rodo::data::handlingSaveMessage(result));
      return;
    }
    stored = true;
  });
  if (!stored) return false;
  // From here shown() equals what was saved, so closing or printing asks nothing until the next
  // change.
  stored_ = h;
  // Stays true even if the window is later cancelled: saving before printing the card already
  // counts, and openHandling() reports it.
  saved_ = true;
  return true;
}

// Qt also comes here for Escape and for the window's close button, so the question covers every
// way of leaving without saving; accept() after a save does not pass through it.
void HandlingDialog::reject() {
  if (shown() != stored_ && !ui::ask("Czy porzucić zmiany wprowadzone w obsłudze naruszenia?")) return;
  QDialog::reject();
}

}  // namespace rodo::breach
