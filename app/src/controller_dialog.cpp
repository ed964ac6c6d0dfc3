/*
 * Shows the controller's data in a modal form and writes them back to the database. stored_ holds
 * the data as last read or saved: the constructor reads it and fill() puts it into the fields,
 * shown() lays the edited texts over a copy of it, and reject() compares the two to see whether
 * anything would be lost. save() checks the numbers first, then writes; when the write is refused
 * because of another user's change, it reloads stored_ and the fields and the dialog stays open.
 */
#include "rodo/app/controller_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "rodo/data/controller.h"
#include "rodo/history/history.h"
#include "rodo/runtime/help_topic.h"
#include "rodo/ui/area.h"
#include "rodo/ui/ui.h"

namespace rodo::app {
namespace {

// Spaces and line breaks at both ends are dropped, so a field holding only blanks counts as empty.
std::string utf8(const QString& text) { return text.trimmed().toStdString(); }

QPlainTextEdit* textBox(QWidget* parent, const char* name, int lines) {
  auto* box = new QPlainTextEdit(parent);
  box->setObjectName(QString::fromLatin1(name));
  // Tab moves on to the next field, as in the one-line boxes, instead of being typed into the
  // text.
  box->setTabChangesFocus(true);
  // With a line spacing of 17 pixels, two lines give 17 * 2 + 12 = 46 pixels.
  box->setFixedHeight(box->fontMetrics().lineSpacing() * lines + 12);
  return box;
}

QLineEdit* lineBox(QWidget* parent, const char* name) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

}  // namespace

ControllerDialog::ControllerDialog(rodo::data::Database& db, QWidget* parent) : QDialog(parent), db_(db) {
  setWindowTitle(QStringLiteral("Administrator danych"));
  setProperty(kHelpTopicProperty, QStringLiteral("AdministratorDanych"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* note = new QLabel(QStringLiteral("Dane administratora są drukowane pod tytułem każdego wydruku rejestru i "
                                         "karty (art. 30 ust. 1 lit. a RODO)."),
                          this);
  note->setWordWrap(true);
  layout->addWidget(note);
  auto* form = new QFormLayout;
  name_ = lineBox(this, "nazwa");
  address_ = textBox(this, "adres", 2);
  nip_ = lineBox(this, "nip");
  nip_->setMaxLength(20);
  regon_ = lineBox(this, "regon");
  regon_->setMaxLength(20);
  contact_ = textBox(this, "kontakt", 2);
  form->addRow(QStringLiteral("&Nazwa administratora:"), name_);
  form->addRow(QStringLiteral("&Adres:"), address_);
  form->addRow(QStringLiteral("N&IP:"), nip_);
  form->addRow(QStringLiteral("&REGON:"), regon_);
  form->addRow(QStringLiteral("Inspektor ochrony danych\nlub osoba &kontaktowa:"), contact_);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* saveButton = buttons->addButton(QStringLiteral("Zapisz"), QDialogButtonBox::AcceptRole);
  saveButton->setObjectName(QStringLiteral("zapisz"));
  saveButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
  QPushButton* cancel = buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("anuluj"));
  // The history of the saves of these data (F9), as a record's history.
  QPushButton* historyButton = buttons->addButton(QStringLiteral("Historia (F9)"), QDialogButtonBox::ActionRole);
  historyButton->setObjectName(QStringLiteral("historia"));
  // Otherwise Enter would open the history while this button has the focus.
  historyButton->setAutoDefault(false);
  auto* historyKey = new QShortcut(QKeySequence(Qt::Key_F9), this);
  connect(historyKey, &QShortcut::activated, historyButton, &QPushButton::click);
  connect(historyButton, &QPushButton::clicked, this, [this] {
    ui::guarded([this] {
      rodo::history::openHistory(db_,
                                 {std::string(rodo::data::controllerTable().name), 1, windowTitle().toStdString(),
                                  rodo::history::FieldLabels(rodo::data::controllerLabels())},
                                 this);
    });
  });
  layout->addWidget(buttons);
  // The dialog closes only after a successful save; the button box's own accepted signal is left
  // unconnected, since it would bypass that condition.
  connect(saveButton, &QPushButton::clicked, this, [this] {
    if (save()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &ControllerDialog::reject);
  // stored_ must be set before the user can act, because shown() and reject() both start from it.
  stored_ = rodo::data::readController(db_);
  fill(stored_);
  resize(520, sizeHint().height());
}

void ControllerDialog::fill(const rodo::data::Controller& c) {
  name_->setText(QString::fromStdString(c.name));
  address_->setPlainText(QString::fromStdString(c.address));
  nip_->setText(QString::fromStdString(c.nip));
  regon_->setText(QString::fromStdString(c.regon));
  contact_->setPlainText(QString::fromStdString(c.contact));
}

rodo::data::Controller ControllerDialog::shown() const {
  // Starting from the copy keeps the stored value of whatever has no field in this form.
  rodo::data::Controller c = stored_;
  c.name = utf8(name_->text());
  c.address = utf8(address_->toPlainText());
  c.nip = utf8(nip_->text());
  c.regon = utf8(regon_->text());
  c.contact = utf8(contact_->toPlainText());
  return c;
}

// Answers true only when the data were written. The first number with a problem stops the save and
// gets the focus, so the database is not touched until both pass.
bool ControllerDialog::save() {
  rodo::data::Controller c = shown();
  if (const std::string problem = rodo::data::nipProblem(c.nip); !problem.empty()) {
    ui::tell(problem);
    nip_->setFocus();
    return false;
  }
  if (const std::string problem = rodo::data::regonProblem(c.regon); !problem.empty()) {
    ui::tell(problem);
    regon_->setFocus();
    return false;
  }
  // Stays false unless saveController() answers true, so any other way out of the block leaves the
  // dialog open.
  bool stored = false;
  ui::guarded([&] {
    if (rodo::data::saveController(db_, c)) {
      stored = true;
      return;
    }
    ui::tell(
        "Dane administratora zmienił w międzyczasie inny użytkownik. Okno pokazuje teraz jego zmiany; Twoich "
        "zmian nie zapisano.");
    // The next save then starts from the other user's data; what was typed here is overwritten.
    stored_ = rodo::data::readController(db_);
    fill(stored_);
  });
  if (stored) stored_ = c;
  return stored;
}

// Escape and the window's close button come through here too, so they ask the same question as
// "Anuluj". Unchanged data close without asking.
void ControllerDialog::reject() {
  if (shown() != stored_ && !ui::ask("Czy porzucić zmiany danych administratora?")) return;
  QDialog::reject();
}

}  // namespace rodo::app
