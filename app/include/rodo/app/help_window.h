// The help window: the user guide's contents on the left (narrowed by the
// search field above it), the chosen part on the right. F1 in any window of
// the application opens it at that window's part; "Pomoc › Skróty
// klawiszowe" lists the keys of the windows open.
#pragma once

#include <QString>
#include <QWidget>

class QApplication;
class QLabel;
class QLineEdit;
class QListWidget;
class QTextBrowser;

namespace rodo::app {

class HelpWindow : public QWidget {
 public:
  explicit HelpWindow(QWidget* parent = nullptr);

  // Shows the part for that window's topic, the guide's first part when the
  // guide has none for it.
  void showTopic(const QString& topic);
  void showPart(int index);
  // The part shown (an index of userGuide()), or -1.
  int currentPart() const { return current_; }

  QLineEdit* searchField() const { return search_; }
  QListWidget* contents() const { return contents_; }
  QTextBrowser* text() const { return text_; }

 private:
  void search(const QString& words);

  QLineEdit* search_;
  QLabel* found_;
  QListWidget* contents_;
  QTextBrowser* text_;
  int current_ = -1;
};

// The topic of the window `widget` is in: the nearest kHelpTopicProperty up
// its parents; empty when none names one.
QString helpTopicOf(const QWidget* widget);

// Opens the help window at the part for `widget`'s window (raising the one
// already open). While a modal dialog is up, the help window opens over it,
// so that it can be used. Answers the window.
HelpWindow* showHelpFor(QWidget* widget);

// F1 anywhere in the application opens the help of the window it is
// pressed in.
void installHelpKey(QApplication& app);

// The keys of the windows open now (their menus' entries and the shortcuts
// of their buttons, searches and filters) and F1, as rows: key, command,
// window; in the order of the windows, then of their making.
struct KeyRow {
  QString key, command, window;
};
std::vector<KeyRow> keysOfOpenWindows();

// "Skróty klawiszowe": keysOfOpenWindows() in a table.
void showKeys(QWidget* parent);

}  // namespace rodo::app
