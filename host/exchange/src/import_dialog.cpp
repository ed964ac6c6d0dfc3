// The import from a register's window: the file dialog, the preview and the
// progress while reading and writing.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>

#include "rodo/exchange/import.h"
#include "rodo/runtime/help_topic.h"
#include "rodo/runtime/text.h"
#include "rodo/runtime/value.h"

namespace rodo::exchange {

// While this is not null, importInto hands the whole import to it and opens no dialog.
extern CommandLineImport* activeCommandLineImport;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Refused rows shown at most: a file refused whole still opens at once.
constexpr int kShownRefused = 5000;

// A progress dialog that shows itself only when the work takes a while.
class ProgressWindow {
 public:
  // The scale runs from 0 to 1000, so a fraction of work done is shown in thousandths: 0.25
  // becomes 250.
  ProgressWindow(QWidget* parent, const QString& label) : dialog_(label, QStringLiteral("Anuluj"), 0, 1000, parent) {
    dialog_.setWindowTitle(QStringLiteral("Import"));
    dialog_.setWindowModality(Qt::WindowModal);
    dialog_.setMinimumDuration(300);
    // Without these two settings the dialog would reset and hide itself on reaching 1000; it is
    // meant to stay until the object goes out of scope.
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
    // Setting the first value starts the dialog's clock, from which the 300 ms before it appears
    // are measured.
    dialog_.setValue(0);
  }
  // The callback holds a pointer to this window, so the window must outlive the work that calls
  // it. It answers false once the user has pressed the cancel button.
  Progress progress() {
    return [this](double done) {
      dialog_.setValue(static_cast<int>(done * 1000));
      // The work runs on the interface's own thread: without this the click on the cancel button
      // would not be handled and the window would not repaint.
      QApplication::processEvents();
      return !dialog_.wasCanceled();
    };
  }

 private:
  QProgressDialog dialog_;
};

// Shows what an import plan would add and refuse, and asks up to two questions that change the
// answer. The constructor lays out the parts the plan calls for, question() ties each box to
// update(), and update() asks the plan again for its count and its refused rows. The plan is held
// by reference and must outlive the dialog; the caller reads addMissing() and addPresent() after
// exec() returns.
class PreviewDialog : public QDialog {
 public:
  PreviewDialog(const ImportPlan& plan, QWidget* parent) : QDialog(parent), plan_(plan) {
    setWindowTitle(QStringLiteral("Import – podgląd"));
    setObjectName(QStringLiteral("importPreview"));
    setProperty(kHelpTopicProperty, QStringLiteral("PodgladImportu"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Plik: %1\nWierszy danych w pliku: %2")
                                     .arg(QString::fromStdString(plan.file.string()))
                                     .arg(plan.rowsRead)));
    count_ = new QLabel;
    count_->setObjectName(QStringLiteral("importCount"));
    layout->addWidget(count_);
    // Missing required columns leave the plan without rows, so this label explains why the import
    // button stays disabled.
    if (!plan.missingColumns.empty()) {
      QStringList lines;
      for (const std::string& m : plan.missingColumns) lines << qs(m);
      auto* missing = new QLabel(QStringLiteral("Brak wymaganych kolumn (nie można zaimportować żadnego rekordu):\n") +
                                 lines.join(QLatin1Char('\n')));
      missing->setObjectName(QStringLiteral("importMissingColumns"));
      layout->addWidget(missing);
    }
    if (!plan.ignored.empty()) {
      QStringList lines;
      for (const std::string& i : plan.ignored) lines << qs(i);
      auto* ignored = new QLabel(QStringLiteral("Pominięte kolumny:\n") + lines.join(QLatin1Char('\n')));
      ignored->setObjectName(QStringLiteral("importIgnored"));
      layout->addWidget(ignored);
    }
    if (!plan.missingEntries.empty()) {
      QStringList lines;
      for (const MissingEntry& m : plan.missingEntries)
        lines << QStringLiteral("%1: %2 (wierszy: %3)").arg(qs(m.what), qs(quote(m.name))).arg(m.rows);
      // The box is created just when there is something to ask; otherwise add_ stays null and
      // addMissing() answers false.
      add_ = question(layout, QStringLiteral("Pozycje, których brak w słownikach:\n") + lines.join(QLatin1Char('\n')),
                      QStringLiteral("importMissingEntries"), QStringLiteral("Dodaj brakujące pozycje słowników"),
                      QStringLiteral("importAddMissing"));
    }
    if (const long long present = plan.present(); present > 0)
      addPresent_ =
          question(layout,
                   QStringLiteral("Wierszy, które już są w rejestrze albo powtarzają wcześniejszy wiersz pliku: %1")
                       .arg(present),
                   QStringLiteral("importPresent"), QStringLiteral("Dodaj także wiersze, które już są w rejestrze"),
                   QStringLiteral("importAddPresent"));
    layout->addWidget(new QLabel(QStringLiteral("Wiersze, których import nie doda:")));
    table_ = new QTableWidget(0, 2);
    table_->setObjectName(QStringLiteral("importRefused"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Wiersz"), QStringLiteral("Powody")});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(true);
    layout->addWidget(table_, 1);
    auto* buttons = new QDialogButtonBox;
    import_ = buttons->addButton(QStringLiteral("Importuj"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(760, 520);
    // The first fill has to come last: update() writes to count_, table_ and import_, which all
    // exist by now.
    update();
  }

  // A question that was not put counts as a "no".
  bool addMissing() const { return add_ && add_->isChecked(); }
  bool addPresent() const { return addPresent_ && addPresent_->isChecked(); }

 private:
  // What the preview asks: a text and a box that changes what is added.
  QCheckBox* question(QVBoxLayout* layout, const QString& text, const QString& textName, const QString& caption,
                      const QString& boxName) {
    auto* label = new QLabel(text);
    label->setObjectName(textName);
    layout->addWidget(label);
    auto* box = new QCheckBox(caption);
    box->setObjectName(boxName);
    layout->addWidget(box);
    // The box starts unticked and the signal fires on a change, so update() is not run while the
    // constructor is still building the dialog.
    connect(box, &QCheckBox::toggled, this, [this] { update(); });
    return box;
  }

  // Brings the count, the button and the table in line with the boxes. Within this class the name
  // hides QWidget::update(), so a plain call refreshes the contents and does not ask for a
  // repaint.
  void update() {
    const long long count = plan_.missingColumns.empty() ? plan_.toAdd(addMissing(), addPresent()) : 0;
    count_->setText(QStringLiteral("Rekordów do dodania: %1").arg(count));
    // With nothing to add the dialog can just be cancelled, so an accepted preview had at least
    // one row to write.
    import_->setEnabled(count > 0);
    import_->setDefault(count > 0);
    const std::vector<RefusedRow> refused = plan_.refused(addMissing(), addPresent());
    const int shown = static_cast<int>(std::min<std::size_t>(refused.size(), kShownRefused));
    // One more row than shown is kept for the closing note: 5003 refused rows give 5001 table
    // rows, the last saying that 3 more follow.
    table_->setRowCount(shown + (static_cast<int>(refused.size()) > shown ? 1 : 0));
    for (int i = 0; i < shown; ++i) {
      QStringList reasons;
      for (const std::string& r : refused[static_cast<std::size_t>(i)].reasons) reasons << qs(r);
      // The table owns its items and deletes the one it held in that cell, so refilling after a
      // toggle leaks nothing.
      table_->setItem(i, 0, new QTableWidgetItem(QString::number(refused[static_cast<std::size_t>(i)].row)));
      table_->setItem(i, 1, new QTableWidgetItem(reasons.join(QLatin1Char('\n'))));
    }
    if (static_cast<int>(refused.size()) > shown) {
      table_->setItem(shown, 0, new QTableWidgetItem(QStringLiteral("…")));
      table_->setItem(
          shown, 1,
          new QTableWidgetItem(
              QStringLiteral("i %1 dalszych odrzuconych wierszy").arg(static_cast<long long>(refused.size()) - shown)));
    }
    // Reasons stand one to a line within a cell, so the heights must be fitted again after each
    // fill.
    table_->resizeRowsToContents();
  }

  // Not a copy: importInto keeps the plan alive until the dialog is gone.
  const ImportPlan& plan_;
  QLabel* count_ = nullptr;
  QCheckBox* add_ = nullptr;
  QCheckBox* addPresent_ = nullptr;
  QTableWidget* table_ = nullptr;
  QPushButton* import_ = nullptr;
};

std::optional<std::filesystem::path> chooseFile(QWidget* parent) {
  QFileDialog dialog(parent, QStringLiteral("Import – wybierz plik"), QString(),
                     QStringLiteral("Arkusze i pliki CSV (*.xlsx *.ods *.csv);;Wszystkie pliki (*)"));
  dialog.setObjectName(QStringLiteral("importFile"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Closing the dialog without a choice is no error; importInto then ends with an empty outcome.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

}  // namespace

// Runs the import in three stages: choose a file, prepare a plan and show it, then write what the
// user accepted. Each stage can end the import, and failures of reading and of writing come back
// as messages in the outcome and not as exceptions. The form's rules are read before those try
// blocks, so an error from rulesOf reaches the caller.
ImportOutcome importInto(data::Database& db, const Value& formClass, const std::vector<RegisterColumn>& columns,
                         QWidget* parent) {
  const FormRules rules = rulesOf(formClass);
  if (CommandLineImport* line = activeCommandLineImport) {
    // The command line prints its own outcome: nothing more to tell.
    line->run(db, rules, columns);
    return {line->added(), {}};
  }
  const std::optional<std::filesystem::path> file = chooseFile(parent);
  if (!file) return {};
  ImportPlan plan;
  try {
    // The window lives inside the try block, so it is gone before the preview opens or an error is
    // returned.
    ProgressWindow reading(parent, QStringLiteral("Wczytywanie pliku…"));
    plan = prepareImport(db, rules, columns, *file, reading.progress());
  } catch (const Cancelled&) {
    // Nothing has been written at this stage, so a cancelled reading ends without a message, like
    // a cancelled file choice.
    return {};
  } catch (const std::exception& e) {
    return {0, std::string("Nie można zaimportować pliku: ") + e.what()};
  }
  PreviewDialog preview(plan, parent);
  if (preview.exec() != QDialog::Accepted) return {};
  try {
    ProgressWindow writing(parent, QStringLiteral("Zapisywanie rekordów…"));
    // The boxes are read from the closed but still living dialog, so the writing follows the same
    // two answers as the last count shown.
    const long long added = commitImport(db, plan, preview.addMissing(), preview.addPresent(), writing.progress());
    return {added, "Zaimportowano rekordów: " + std::to_string(added) + "."};
  } catch (const Cancelled&) {
    return {0, "Import przerwano: nic nie zapisano."};
  } catch (const std::exception& e) {
    return {0, std::string("Import nie powiódł się i nic nie zapisano: ") + e.what()};
  }
}

}  // namespace rodo::exchange
