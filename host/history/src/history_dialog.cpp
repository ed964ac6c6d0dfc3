/*
 * Shows the history of one record or, when recno is 0, of a whole register with filter, paging,
 * restoring and erasing. reload is the centre: it reads the filter, fetches entries into entries_
 * and has fillList show them, and it runs again after each filter change, restoration or erasure.
 * Row i of the table is entries_[i], which is how highlighted finds the entry behind the current
 * row. loadOlder appends to both, so rows already shown keep their places.
 */
#include "history_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "entry_text.h"
#include "erasure.h"
#include "rodo/runtime/help_topic.h"
#include "rodo/ui/ui.h"

namespace rodo::history {
namespace {

namespace h = rodo::data::history;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The position of "Rekord" after "Kiedy" and "Kto"; a record's window has no such column. It must
// agree with the header order and with the order of put calls in fillList.
constexpr int kRecordColumn = 2;

QLineEdit* dateBox(QWidget* parent, const char* name) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setPlaceholderText(QStringLiteral("DD.MM.RRRR"));
  box->setMaxLength(10);
  // Measured on eleven characters, one more than the box accepts, so a full date fits with room to
  // spare.
  box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 12);
  return box;
}

QPushButton* button(QDialogButtonBox* box, const char* text, const char* name) {
  QPushButton* b = box->addButton(QString::fromUtf8(text), QDialogButtonBox::ActionRole);
  b->setObjectName(QString::fromLatin1(name));
  // Enter belongs to the list of entries, not to a default button.
  b->setAutoDefault(false);
  return b;
}

// An empty box: no bound; otherwise the date typed, or nothing when it
// cannot be read.
std::optional<std::optional<Date>> dateOf(const QLineEdit* box) {
  const std::string text = box->text().trimmed().toStdString();
  // The empty inner optional is wrapped in a filled outer one, so the caller's !date test is true
  // only for unreadable text.
  if (text.empty()) return std::optional<Date>();
  if (const std::optional<Date> d = Date::fromDisplay(text)) return std::optional<Date>(*d);
  return std::nullopt;
}

}  // namespace

HistoryDialog::HistoryDialog(rodo::data::Database& db, Subject subject, QWidget* parent)
    : QDialog(parent), db_(db), subject_(std::move(subject)) {
  setModal(true);
  const bool whole = subject_.recno == 0;
  setProperty(kHelpTopicProperty, whole ? QStringLiteral("HistoriaRejestru") : QStringLiteral("HistoriaRekordu"));
  setWindowTitle(whole ? QStringLiteral("Historia rejestru – %1").arg(qs(subject_.title))
                       : QStringLiteral("Historia rekordu nr %1 – %2").arg(subject_.recno).arg(qs(subject_.title)));
  auto* layout = new QVBoxLayout(this);
  if (whole) {
    auto* filter = new QHBoxLayout;
    from_ = dateBox(this, "od");
    to_ = dateBox(this, "do");
    who_ = new QComboBox(this);
    who_->setObjectName(QStringLiteral("kto"));
    who_->addItem(QStringLiteral("wszyscy"));
    for (const std::string& u : h::users(db_, subject_.table)) who_->addItem(qs(u));
    auto* fromLabel = new QLabel(QStringLiteral("&Od dnia"), this);
    fromLabel->setBuddy(from_);
    auto* toLabel = new QLabel(QStringLiteral("do d&nia"), this);
    toLabel->setBuddy(to_);
    auto* whoLabel = new QLabel(QStringLiteral("&Użytkownik"), this);
    whoLabel->setBuddy(who_);
    filter->addWidget(fromLabel);
    filter->addWidget(from_);
    filter->addWidget(toLabel);
    filter->addWidget(to_);
    filter->addSpacing(12);
    filter->addWidget(whoLabel);
    filter->addWidget(who_, 1);
    layout->addLayout(filter);
    // Connected after the combo box is filled: its first item changes the current index, and
    // reload would then run before the table and the status label exist.
    for (QLineEdit* box : {from_, to_}) connect(box, &QLineEdit::editingFinished, this, [this] { reload(); });
    connect(who_, &QComboBox::currentIndexChanged, this, [this] { reload(); });
  }
  list_ = new QTableWidget(this);
  list_->setObjectName(QStringLiteral("wpisy"));
  QStringList headers = {QStringLiteral("Kiedy"), QStringLiteral("Kto")};
  if (whole) headers << QStringLiteral("Rekord");
  headers << QStringLiteral("Zmiana") << QStringLiteral("Co zmieniono");
  list_->setColumnCount(static_cast<int>(headers.size()));
  list_->setHorizontalHeaderLabels(headers);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setWordWrap(true);
  list_->verticalHeader()->hide();
  list_->horizontalHeader()->setStretchLastSection(true);
  list_->setMinimumSize(760, 360);
  layout->addWidget(list_, 1);
  // Activation is Enter or a double click on a row, depending on the platform's style.
  connect(list_, &QTableWidget::activated, this, [this] { showHighlighted(); });
  connect(list_, &QTableWidget::currentCellChanged, this, [this] { updateButtons(); });

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("stan"));
  layout->addWidget(status_);
  auto* buttons = new QDialogButtonBox(this);
  // These three buttons belong to the register's window only; fillList and updateButtons test the
  // pointers before using them.
  if (whole) {
    restore_ = button(buttons, "&Przywróć", "przywroc");
    connect(restore_, &QPushButton::clicked, this, [this] { restoreHighlighted(); });
    erase_ = button(buttons, "Usuń &trwale", "usunTrwale");
    connect(erase_, &QPushButton::clicked, this, [this] { eraseHighlighted(); });
    older_ = button(buttons, "&Starsze wpisy", "starsze");
    connect(older_, &QPushButton::clicked, this, [this] { ui::guarded([this] { loadOlder(); }); });
  }
  connect(button(buttons, "&Drukuj", "drukuj"), &QPushButton::clicked, this, [this] { print(); });
  QPushButton* close = buttons->addButton(QStringLiteral("Zamknij"), QDialogButtonBox::RejectRole);
  close->setAutoDefault(false);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Comes last because fillList needs the table, the status label and the buttons in place.
  reload();
  list_->setFocus();
}

// Answers false when a date cannot be read; the list, entries_ and filter_ then stay as they were.
bool HistoryDialog::reload() {
  h::Filter filter;
  if (subject_.recno == 0) {
    for (auto [box, bound] : {std::pair{from_, &filter.from}, std::pair{to_, &filter.to}}) {
      const auto date = dateOf(box);
      if (!date) {
        ui::tell("Nie można odczytać daty „" + box->text().trimmed().toStdString() +
                 "”. Wpisz datę w postaci DD.MM.RRRR albo zostaw pole puste.");
        box->setFocus();
        box->selectAll();
        return false;
      }
      *bound = *date;
    }
    // Index 0 is "wszyscy", which sets no user in the filter.
    if (who_->currentIndex() > 0) filter.who = who_->currentText().toStdString();
    // Kept for loadOlder, so that older pages follow the filter of the list shown and not what has
    // since been typed in the boxes.
    filter_ = filter;
    // The restorable records are gathered once per reload, so that updateButtons can decide on
    // each move of the highlight without asking the database.
    restorable_.clear();
    for (const h::Deleted& d : h::deleted(db_, subject_.table))
      if (d.restorable) restorable_.insert(d.recno);
    entries_.clear();
    readPage(filter_);
  } else {
    // One record's history is read whole, without pages, so there is never more to load.
    entries_ = h::ofRecord(db_, subject_.table, subject_.recno);
    more_ = false;
    fillList(0);
  }
  return true;
}

// Fills the rows from `from` on: 0 after a reload, the old count after another page. Earlier rows
// are left alone.
void HistoryDialog::fillList(std::size_t from) {
  const bool whole = subject_.recno == 0;
  list_->setRowCount(static_cast<int>(entries_.size()));
  for (std::size_t i = from; i < entries_.size(); ++i) {
    const h::Entry& e = entries_[i];
    const int row = static_cast<int>(i);
    int column = 0;
    auto put = [&](const std::string& text) {
      auto* item = new QTableWidgetItem(qs(text));
      item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
      list_->setItem(row, column++, item);
    };
    put(whenText(e));
    put(e.who);
    if (whole) {
      put(std::to_string(e.recno));
      list_->item(row, kRecordColumn)->setTextAlignment(Qt::AlignRight | Qt::AlignTop);
    }
    put(whatText(e));
    put(detailText(e, subject_.labels));
    // The details may run over several lines, so the row is fitted once its cells are set.
    list_->resizeRowToContents(row);
  }
  // Column widths are set by the first page only, so loading older entries does not shift them.
  if (from == 0) list_->resizeColumnsToContents();
  // Moves the highlight to the first of the rows just added, which also scrolls to where the older
  // entries begin.
  if (from < entries_.size()) list_->setCurrentCell(static_cast<int>(from), 0);
  if (entries_.empty())
    status_->setText(QStringLiteral("Brak wpisów w historii."));
  else if (more_)
    status_->setText(
        QStringLiteral("Pokazano %1 najnowszych wpisów; „Starsze wpisy” dołącza kolejne.").arg(entries_.size()));
  else
    status_->setText(QStringLiteral("Wpisów: %1").arg(entries_.size()));
  if (older_) older_->setEnabled(more_);
  // Called directly too, because the current cell may stay the same while the entry behind it has
  // changed, and then no signal comes.
  updateButtons();
}

void HistoryDialog::readPage(h::Filter filter) {
  // Asks for one entry more than a page to learn whether others follow: 2001 entries back means
  // yes and the last is dropped, 2000 or fewer means this is the end.
  filter.limit = kEntriesPerPage + 1;
  std::vector<h::Entry> page = h::ofTable(db_, subject_.table, filter);
  more_ = page.size() > kEntriesPerPage;
  if (more_) page.pop_back();
  const std::size_t from = entries_.size();
  entries_.insert(entries_.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
  fillList(from);
}

void HistoryDialog::loadOlder() {
  if (!more_ || entries_.empty()) return;
  h::Filter filter = filter_;
  // Entries come newest first, so the last one held is the oldest, and the next page holds those
  // before its number.
  filter.before = entries_.back().number;
  readPage(filter);
}

const h::Entry* HistoryDialog::highlighted() const {
  const int row = list_->currentRow();
  return row >= 0 && static_cast<std::size_t>(row) < entries_.size() ? &entries_[static_cast<std::size_t>(row)]
                                                                     : nullptr;
}

void HistoryDialog::updateButtons() {
  if (!restore_) return;
  const h::Entry* e = highlighted();
  // A deletion that ends its record's line: not erased, not brought back.
  const bool deletion = e && e->kind == h::Kind::Delete && restorable_.count(e->recno);
  restore_->setEnabled(deletion);
  erase_->setEnabled(deletion);
}

void HistoryDialog::restoreHighlighted() {
  const h::Entry* e = highlighted();
  if (!e || e->kind != h::Kind::Delete) return;
  // Copied because reload clears entries_, which leaves `e` dangling, while the number is still
  // needed for the message.
  const long long recno = e->recno;
  if (!ui::ask("Przywrócić usunięty rekord nr " + std::to_string(recno) +
               " z wartościami, które miał w chwili usunięcia? Przywrócenie zostanie zapisane w historii."))
    return;
  long long restored = 0;
  // An empty answer means success. The record comes back under a new number, given in `restored`;
  // the key field is passed along from the form's labels.
  const std::string refused = h::restore(db_, subject_.table, recno, subject_.labels.keyField(), &restored);
  if (!refused.empty()) {
    ui::tell(refused);
    return;
  }
  reload();
  // Set after reload, since fillList writes its own text to the same label.
  status_->setText(QStringLiteral("Przywrócono rekord nr %1 jako rekord nr %2.").arg(recno).arg(restored));
}

void HistoryDialog::eraseHighlighted() {
  const h::Entry* e = highlighted();
  if (!e || e->kind != h::Kind::Delete) return;
  const long long recno = e->recno;
  // False covers both a "no" to the question and a refusal already told, so nothing remains to be
  // done here.
  if (!askAndErase(db_, subject_.table, recno, false)) return;
  reload();
  status_->setText(QStringLiteral("Dane rekordu nr %1 usunięto trwale.").arg(recno));
}

void HistoryDialog::showHighlighted() {
  const h::Entry* e = highlighted();
  if (!e) return;
  QDialog window(this);
  window.setWindowTitle(QStringLiteral("Wpis historii"));
  window.setProperty(kHelpTopicProperty, QStringLiteral("HistoriaRekordu"));
  auto* layout = new QVBoxLayout(&window);
  auto* head = new QLabel(&window);
  // The label shows rich text, so the user name is escaped to appear as stored.
  head->setText(QStringLiteral("<b>%1</b> – %2, %3<br>rekord nr %4")
                    .arg(qs(whatText(*e)).toHtmlEscaped(), qs(whenText(*e)), qs(e->who).toHtmlEscaped())
                    .arg(e->recno));
  layout->addWidget(head);
  auto* text = new QPlainTextEdit(&window);
  text->setObjectName(QStringLiteral("tresc"));
  text->setReadOnly(true);
  text->setPlainText(qs(detailText(*e, subject_.labels)));
  text->setMinimumSize(520, 240);
  layout->addWidget(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &window);
  connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
  layout->addWidget(buttons);
  window.exec();
}

void HistoryDialog::print() {
  // Prints entries_ as loaded so far; in a register, older pages not yet read are left out.
  ui::guarded([this] { rodo::print::previewRecord(historyPrintout(db_, subject_, entries_), this); });
}

void openHistory(rodo::data::Database& db, const Subject& subject, QWidget* parent) {
  // exec returns only when the window is closed, so callers can refresh their own view straight
  // afterwards.
  HistoryDialog dialog(db, subject, parent);
  dialog.exec();
}

}  // namespace rodo::history
