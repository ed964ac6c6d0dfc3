/*
 * Shows the user guide in a window, at the part that fits the widget where F1 was pressed. The key
 * filter on the application calls showHelpFor(), which takes the nearest help topic up the parent
 * chain, makes or reuses the one window kept in gHelp and has it show the matching part. Inside
 * the window the list, the links and the topic all lead to showPart(), and a part is known by its
 * index in userGuide(). The rest gathers the shortcuts of the visible windows into a table for a
 * modal dialog.
 */
#include "rodo/app/help_window.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

#include "rodo/app/user_guide.h"
#include "rodo/runtime/help_topic.h"

namespace rodo::app {
namespace {

// The key that opens the help of a window.
constexpr Qt::Key kHelpKey = Qt::Key_F1;

// Becomes null by itself when the window is destroyed, which WA_DeleteOnClose makes happen after
// closing.
QPointer<HelpWindow> gHelp;

class HelpKeyFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != kHelpKey || key->modifiers() != Qt::NoModifier) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Qt hands a key press to the native window object before the focus widget. That object is no
    // QWidget and passes here, so help opens once and for the widget that has the focus.
    if (!widget) return false;
    showHelpFor(widget);
    // Taking the event keeps it from climbing to the parent widgets, where each would ask for help
    // again.
    return true;
  }
};

// Turns a menu text into plain words: "&Klienci…" gives "Klienci…". Of a doubled "&&" the first
// pass drops the second sign, as no other follows it, and one "&" is left to show.
QString withoutMnemonic(QString text) {
  text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("Pomoc – Rejestry RODO"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  auto* splitter = new QSplitter(this);
  layout->addWidget(splitter);

  auto* left = new QWidget(splitter);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  search_ = new QLineEdit(left);
  search_->setPlaceholderText(QStringLiteral("Szukaj w pomocy…"));
  search_->setClearButtonEnabled(true);
  leftLayout->addWidget(search_);
  found_ = new QLabel(left);
  leftLayout->addWidget(found_);
  contents_ = new QListWidget(left);
  leftLayout->addWidget(contents_, 1);
  const std::vector<GuidePart>& guide = userGuide();
  for (std::size_t i = 0; i < guide.size(); ++i) {
    auto* item = new QListWidgetItem(guide[i].title, contents_);
    item->setData(Qt::UserRole, static_cast<int>(i));
  }

  text_ = new QTextBrowser(splitter);
  // The browser would otherwise try to load a clicked link as a document and lose the part shown.
  text_->setOpenLinks(false);
  splitter->addWidget(left);
  splitter->addWidget(text_);
  splitter->setStretchFactor(1, 3);

  connect(search_, &QLineEdit::textChanged, this, &HelpWindow::search);
  connect(contents_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (item) showPart(item->data(Qt::UserRole).toInt());
  });
  // Links to another part name its heading's anchor; others open outside.
  connect(text_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    // guidePartAt() gives -1 for an unknown anchor. An address with a scheme opens outside even if
    // its fragment equals the anchor of a part.
    if (const int part = guidePartAt(userGuide(), url.fragment()); url.scheme().isEmpty() && part >= 0)
      showPart(part);
    else
      QDesktopServices::openUrl(url);
  });
  // Enter in the search shows the first part found.
  connect(search_, &QLineEdit::returnPressed, this, [this] {
    for (int row = 0; row < contents_->count(); ++row)
      if (!contents_->item(row)->isHidden()) {
        contents_->setCurrentRow(row);
        text_->setFocus();
        return;
      }
  });
  resize(900, 600);
}

// A topic that no part names, an empty one included, opens the first part. With an empty guide
// index 0 is out of range as well, and showPart() shows its message.
void HelpWindow::showTopic(const QString& topic) {
  const int index = guidePartOf(userGuide(), topic);
  showPart(index >= 0 ? index : 0);
}

void HelpWindow::showPart(int index) {
  const std::vector<GuidePart>& guide = userGuide();
  if (index < 0 || static_cast<std::size_t>(index) >= guide.size()) {
    text_->setPlainText(QStringLiteral("Podręcznik nie jest dostępny w tej wersji programu."));
    return;
  }
  current_ = index;
  const GuidePart& part = guide[static_cast<std::size_t>(index)];
  text_->setMarkdown(QStringLiteral("# ") + part.title + QStringLiteral("\n\n") + part.markdown);
  for (int row = 0; row < contents_->count(); ++row)
    if (contents_->item(row)->data(Qt::UserRole).toInt() == index) {
      // Selecting the row would emit currentItemChanged and render the same part a second time.
      const QSignalBlocker quiet(contents_);
      contents_->setCurrentRow(row);
    }
  // The first word searched for is marked in the part.
  const QStringList words = search_->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (!words.isEmpty()) text_->find(words.first());
}

// Hides the rows whose part lacks one of the words. Empty input matches all parts, so clearing the
// field brings the whole list back and removes the count.
void HelpWindow::search(const QString& words) {
  const std::vector<int> found = searchGuide(userGuide(), words);
  for (int row = 0; row < contents_->count(); ++row) {
    const int index = contents_->item(row)->data(Qt::UserRole).toInt();
    contents_->item(row)->setHidden(std::find(found.begin(), found.end(), index) == found.end());
  }
  if (words.trimmed().isEmpty())
    found_->clear();
  else if (found.empty())
    found_->setText(QStringLiteral("Nic nie znaleziono."));
  else
    found_->setText(QStringLiteral("Znalezione części: %1").arg(found.size()));
}

// The nearest widget with the property wins. parentWidget() also leads from a dialog to the window
// it belongs to, so a dialog without a topic takes that window's.
QString helpTopicOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (const QVariant topic = w->property(kHelpTopicProperty); topic.isValid()) return topic.toString();
  return {};
}

HelpWindow* showHelpFor(QWidget* widget) {
  // Going on could make the help window its own intended parent, and the test below would then
  // close it.
  if (gHelp && (widget == gHelp || gHelp->isAncestorOf(widget))) return gHelp;  // F1 in the help itself
  const QString topic = helpTopicOf(widget);
  // Over a modal dialog a window of its own would take no input.
  QWidget* modal = QApplication::activeModalWidget();
  QWidget* parent = modal ? modal : (widget ? widget->window() : nullptr);
  if (gHelp && gHelp->parentWidget() != parent) {
    gHelp->close();  // deleted later: a new one is made for the new parent
    gHelp.clear();
  }
  if (!gHelp) gHelp = new HelpWindow(parent);
  gHelp->showTopic(topic);
  gHelp->show();
  gHelp->raise();
  gHelp->activateWindow();
  return gHelp;
}

void installHelpKey(QApplication& app) { app.installEventFilter(new HelpKeyFilter(&app)); }

std::vector<KeyRow> keysOfOpenWindows() {
  std::vector<KeyRow> rows;
  // F1 is handled by the event filter and belongs to no action, so the search below would not find
  // it.
  rows.push_back({QKeySequence(kHelpKey).toString(QKeySequence::NativeText), QStringLiteral("Pomoc do okna"),
                  QStringLiteral("każde okno")});
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible() || window == gHelp) continue;
    const QString title = window->windowTitle();
    for (const QAction* action : window->findChildren<QAction*>())
      if (!action->shortcut().isEmpty())
        rows.push_back({action->shortcut().toString(QKeySequence::NativeText), withoutMnemonic(action->text()), title});
    // A QShortcut has no text of its own, so its whatsThis serves as the command's name.
    for (const QShortcut* shortcut : window->findChildren<QShortcut*>())
      if (shortcut->isEnabled() && !shortcut->key().isEmpty())
        rows.push_back(
            {shortcut->key().toString(QKeySequence::NativeText), withoutMnemonic(shortcut->whatsThis()), title});
  }
  return rows;
}

void showKeys(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("Skróty klawiszowe"));
  dialog.setProperty(kHelpTopicProperty, QStringLiteral("SkrotyKlawiszowe"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(
      new QLabel(QStringLiteral("Klawisze otwartych okien (otwórz rejestr, aby zobaczyć także jego):"), &dialog));
  // Taken before exec() shows this dialog: it is still invisible, so it is skipped as a window.
  const std::vector<KeyRow> rows = keysOfOpenWindows();
  auto* table = new QTableWidget(static_cast<int>(rows.size()), 3, &dialog);
  table->setObjectName(QStringLiteral("skroty"));
  table->setHorizontalHeaderLabels({QStringLiteral("Klawisz"), QStringLiteral("Polecenie"), QStringLiteral("Okno")});
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->verticalHeader()->hide();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = static_cast<int>(i);
    table->setItem(row, 0, new QTableWidgetItem(rows[i].key));
    table->setItem(row, 1, new QTableWidgetItem(rows[i].command));
    table->setItem(row, 2, new QTableWidgetItem(rows[i].window));
  }
  table->resizeColumnsToContents();
  table->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(table);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.resize(640, 480);
  dialog.exec();
}

}  // namespace rodo::app
