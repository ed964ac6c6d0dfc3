/*
 * Builds the main window: a button and a menu action for each register, the menus around them and
 * labels for messages. The constructor makes the register entries without captions;
 * refreshRegisters() then fills them in and disables those whose class function is not announced,
 * so it must run again when the announced functions change. A click, a shortcut and an item of the
 * attention list all go through openRegister(), whose result lets openAttention() go on to the
 * record.
 */
#include "rodo/app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "rodo/app/attention_panel.h"
#include "rodo/app/backup_menu.h"
#include "rodo/app/controller_dialog.h"
#include "rodo/app/database_menu.h"
#include "rodo/app/help_window.h"
#include "rodo/app/libraries.h"
#include "rodo/client/client_dialog.h"
#include "rodo/runtime/functions.h"
#include "rodo/runtime/help_topic.h"
#include "rodo/runtime/protocol.h"
#include "rodo/runtime/value.h"
#include "rodo/ui/ui.h"

#ifndef RODO_VERSION
#define RODO_VERSION "0"
#endif

namespace rodo::app {

MainWindow::MainWindow(QWidget* parent, bool attention) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Rejestry RODO"));
  setProperty(kHelpTopicProperty, QStringLiteral("OknoGlowne"));

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(24, 18, 24, 18);
  layout->setSpacing(10);
  auto* heading = new QLabel(QStringLiteral("Rejestry RODO"), central);
  QFont big = heading->font();
  big.setPointSizeF(big.pointSizeF() * 1.5);
  big.setBold(true);
  heading->setFont(big);
  layout->addWidget(heading);
  // Only over a database: a window made without one has no list.
  rodo::data::Database* db = nullptr;
  try {
    // An Error thrown here leaves db null: the window still opens, only without the list.
    if (attention) db = &ui::database();
  } catch (const Error&) {
  }
  if (db) {
    attention_ = new AttentionPanel(
        *db, [this](const rodo::data::AttentionItem& item) { openAttention(item); }, central);
    layout->addWidget(attention_);
  }
  layout->addWidget(new QLabel(QStringLiteral("Wybierz rejestr, który chcesz otworzyć:"), central));

  // Asking for fileMenu() first puts it first on the bar, as menus stand in the order they are
  // added.
  addDatabaseItems(this, fileMenu());
  addBackupActions(*this);  // after them, in the same menu
  QMenu* menu = menuBar()->addMenu(QStringLiteral("&Rejestry"));
  int number = 1;
  for (const RegisterInfo& info : registers()) {
    auto* button = new QPushButton(central);
    button->setMinimumHeight(38);
    button->setAutoDefault(true);  // Enter opens the focused register
    layout->addWidget(button);
    QAction* action = menu->addAction(QString());
    // The digit keys have consecutive codes, so the registers get Ctrl+1, Ctrl+2 and so on: the
    // third, RNP, gets Key_0 + 3, which is Ctrl+3. Beyond nine the sum would no longer be a digit.
    action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + number)));
    button->setToolTip(QStringLiteral("Skrót: %1").arg(action->shortcut().toString(QKeySequence::NativeText)));
    // Points into the constant table behind registers(), so the lambdas may keep it for the
    // window's whole life.
    const RegisterInfo* which = &info;
    auto open = [this, which] { openRegister(*which); };
    connect(button, &QPushButton::clicked, this, open);
    connect(action, &QAction::triggered, this, open);
    entries_.push_back({which, button, action});
    ++number;
  }
  menu->addSeparator();
  QAction* quit = menu->addAction(QStringLiteral("&Zakończ"));
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(quit, &QAction::triggered, this, &QWidget::close);
  QMenu* files = menuBar()->addMenu(QStringLiteral("&Kartoteki"));
  QAction* clients = files->addAction(QStringLiteral("&Klienci…"));
  clients->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
  connect(clients, &QAction::triggered, this, [this] {
    ui::guarded([this] {
      client::ClientDialog dialog(ui::database(), this);
      dialog.exec();
    });
  });
  QAction* controller = files->addAction(QStringLiteral("&Administrator danych…"));
  connect(controller, &QAction::triggered, this, [this] {
    ui::guarded([this] {
      ControllerDialog dialog(ui::database(), this);
      dialog.exec();
    });
  });
  addHelpMenu();

  warning_ = new QLabel(central);
  warning_->setWordWrap(true);
  warning_->setStyleSheet(QStringLiteral("color: #8a5a00;"));
  warning_->hide();
  layout->addWidget(warning_);
  problem_ = new QLabel(central);
  problem_->setWordWrap(true);
  problem_->setStyleSheet(QStringLiteral("color: #a00000;"));
  problem_->hide();
  layout->addWidget(problem_);
  layout->addStretch(1);
  setCentralWidget(central);

  database_ = new QLabel(this);
  statusBar()->addWidget(database_, 1);
  // Needs entries_ filled, and comes before sizeHint() so that the height is measured with the
  // captions in place.
  refreshRegisters();
  resize(640, sizeHint().height());
}

QString MainWindow::captionOf(const RegisterInfo& info, bool available) {
  // A string_view need not end in a zero, so the length is passed along.
  const QString title = QString::fromUtf8(info.title.data(), static_cast<qsizetype>(info.title.size()));
  return available ? title : title + QStringLiteral(" (niedostępny)");
}

// Button and action of a register change together. The focus goes to the first register that can
// be opened, so Enter opens it at once; with none available the focus stays where it was.
void MainWindow::refreshRegisters() {
  QPushButton* first = nullptr;
  for (const Entry& e : entries_) {
    const bool available = isAvailable(*e.info);
    e.button->setText(captionOf(*e.info, available));
    e.button->setEnabled(available);
    e.action->setText(captionOf(*e.info, available));
    e.action->setEnabled(available);
    if (available && !first) first = e.button;
  }
  if (first) first->setFocus();
}

QMenu* MainWindow::fileMenu() {
  if (!file_) file_ = menuBar()->addMenu(QStringLiteral("&Plik"));
  return file_;
}

void MainWindow::setDatabaseFile(const QString& file) {
  databaseName_ = file;
  setWindowTitle(QStringLiteral("Rejestry RODO – %1").arg(file));
  database_->setText(QStringLiteral("Baza danych: %1").arg(file));
}

void MainWindow::setModuleProblem(const QString& text) {
  problem_->setText(text);
  problem_->setVisible(!text.isEmpty());
}

void MainWindow::setWarning(const QString& text) {
  warning_->setText(text);
  warning_->setVisible(!text.isEmpty());
}

QString MainWindow::warning() const { return warning_->text(); }

Value MainWindow::openRegister(const RegisterInfo& info) {
  Value result;
  // The full name is needed, or the lookup would stop at this member function. If the call does
  // not complete, result stays a default Value.
  ui::guarded([&] { result = rodo::app::openRegister(info, ui::wrapArea(this)); });
  return result;
}

// Opens the register of the item, marks its record and goes on to it. An unknown or unavailable
// register, or a nil result from opening it, ends the call early.
void MainWindow::openAttention(const rodo::data::AttentionItem& item) {
  const RegisterInfo* info = findRegister(item.table);
  if (!info || !isAvailable(*info)) return;
  const Value reg = openRegister(*info);
  if (reg.isNil()) return;
  ui::guarded([&] {
    ui::highlightRecord(reg, item.recno);
    // Reading the mark back tells whether the record was found; without this test another record
    // could be opened.
    if (ui::markedRecordOf(reg) != item.recno) return;  // gone meanwhile
    // Records of RNP go to a function of their own if it is announced; otherwise, and for the
    // other registers, the marked record is chosen.
    if (item.table == "RNP" && isAnnounced(protocol::kObslugaNaruszenia))
      call(protocol::kObslugaNaruszenia, reg);
    else
      ui::chooseHighlighted(reg);
  });
}

// Compares addresses, not codes: info must be an element of registers(), and a copy of one gives
// nullptr.
QPushButton* MainWindow::buttonOf(const RegisterInfo& info) const {
  for (const Entry& e : entries_)
    if (e.info == &info) return e.button;
  return nullptr;
}

QAction* MainWindow::actionOf(const RegisterInfo& info) const {
  for (const Entry& e : entries_)
    if (e.info == &info) return e.action;
  return nullptr;
}

void MainWindow::addHelpMenu() {
  QMenu* help = menuBar()->addMenu(QStringLiteral("Pomo&c"));
  QAction* guide = help->addAction(QStringLiteral("&Podręcznik"));
  // This window carries the topic OknoGlowne, so the guide opens at the part that names it, or at
  // the first part if none does.
  connect(guide, &QAction::triggered, this, [this] { showHelpFor(this); });
  connect(help->addAction(QStringLiteral("&Skróty klawiszowe")), &QAction::triggered, this, [this] { showKeys(this); });
  help->addSeparator();
  connect(help->addAction(QStringLiteral("&O programie")), &QAction::triggered, this, &MainWindow::showAbout);
}

// The text is HTML, so a file name with "<" or "&" has to be escaped. Both values go in by one
// arg() call, which does not look for markers inside them: a file named "a%1.db" stays as it is.
QString MainWindow::aboutText() const {
  QString text = QStringLiteral(
                     "<b>Rejestry RODO</b> %1<br>Rejestr czynności przetwarzania, upoważnień, "
                     "naruszeń i zgód przetwarzania danych osobowych, żądań osób, których dane "
                     "dotyczą, i kategorii czynności przetwarzania.<p>Baza danych: %2</p>"
                     "<p>Program korzysta z bibliotek:</p><ul>")
                     .arg(QStringLiteral(RODO_VERSION),
                          databaseName_.isEmpty() ? QStringLiteral("(brak)") : databaseName_.toHtmlEscaped());
  for (const Library& library : libraries())
    text += QStringLiteral("<li>%1 – %2</li>")
                .arg(QString::fromUtf8(library.name.data(), static_cast<qsizetype>(library.name.size())),
                     QString::fromUtf8(library.licence.data(), static_cast<qsizetype>(library.licence.size())));
  return text + QStringLiteral("</ul>");
}

void MainWindow::showAbout() { QMessageBox::about(this, QStringLiteral("O programie"), aboutText()); }

}  // namespace rodo::app
