// The user guide and F1: the real plugin in the real host, the guide built
// into the program from the README.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QShortcut>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include "module_fixture.h"
#include "rodo/app/command_line.h"
#include "rodo/app/controller_dialog.h"
#include "rodo/app/help_window.h"
#include "rodo/app/libraries.h"
#include "rodo/app/main_window.h"
#include "rodo/app/registers.h"
#include "rodo/app/user_guide.h"
#include "rodo/client/client_dialog.h"
#include "rodo/module/class_function_list.h"
#include "rodo/ui/ui.h"

namespace rodo::test {
namespace {

using app::GuidePart;
using app::HelpWindow;

// Returns a file's whole text, read as UTF-8. It returns a value, so it can't use ASSERT: a file
// that does not open is recorded as a failure naming the path, and the caller goes on with an
// empty text.
QString readSource(const char* path) {
  QFile file(QString::fromUtf8(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  return QString::fromUtf8(file.readAll());
}

// The help window open now, or null.
HelpWindow* openHelp() {
  // A help window that was closed can stay among the widgets until it is destroyed, so only a
  // visible one counts.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* help = dynamic_cast<HelpWindow*>(w); help && help->isVisible()) return help;
  return nullptr;
}

// Title of the part on screen, looked up by the window's current index in the built-in guide. It
// is empty when no help is open or the index is negative, so a comparison with an expected title
// then fails instead of reading out of range.
QString shownTitle() {
  HelpWindow* help = openHelp();
  if (!help || help->currentPart() < 0) return {};
  return app::userGuide()[static_cast<std::size_t>(help->currentPart())].title;
}

// Does nothing to the window when no help is open. Objects waiting for deleteLater are normally
// destroyed only once control is back in the event loop; sending those events here destroys them
// before the next step looks for a help window.
void closeHelp() {
  if (HelpWindow* help = openHelp()) help->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(UserGuideText, IsCutIntoPartsAtItsHeadings) {
  struct Case {
    const char* what;
    const char* readme;
    std::vector<std::pair<const char*, const char*>> parts;  // title, topics joined by blanks
    const char* lastText;                                    // the last part's text
  };
  // The section's own heading makes the first part even with no text under it: the code block case
  // expects two parts, the introduction and "Kod". A "##" heading outside a code block ends the
  // guide, so "Instalacja" and its text appear in no part.
  const Case cases[] = {
      {"no guide section", "# T\n\n## Inna\ntekst\n", {}, ""},
      {"the introduction only",
       "## Podręcznik użytkownika\n\nWstęp.\n\n## Dalej\nnie\n",
       {{"Podręcznik użytkownika", ""}},
       "Wstęp.\n"},
      {"parts with their topics, the next section ends the guide",
       "## Podręcznik użytkownika\nWstęp\n### Okno\n<!-- pomoc: A -->\nTekst okna\n### Dwa\n"
       "<!-- pomoc: B C -->\nTekst dwóch\n## Instalacja\nobcy\n",
       {{"Podręcznik użytkownika", ""}, {"Okno", "A"}, {"Dwa", "B C"}},
       "Tekst dwóch\n"},
      {"headings inside a code block are text",
       "## Podręcznik użytkownika\n### Kod\n```\n## nie koniec\n### nie część\n```\nPo kodzie\n",
       {{"Podręcznik użytkownika", ""}, {"Kod", ""}},
       "```\n## nie koniec\n### nie część\n```\nPo kodzie\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<GuidePart> parts = app::parseGuide(QString::fromUtf8(c.readme));
    // The loop below indexes the expected parts by the parser's count, so a difference has to stop
    // the test here.
    ASSERT_EQ(parts.size(), c.parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(parts[i].title, QString::fromUtf8(c.parts[i].first));
      EXPECT_EQ(parts[i].topics.join(QLatin1Char(' ')), QString::fromUtf8(c.parts[i].second));
      // The "pomoc:" comment supplies the topics and must not stay in the text the reader sees.
      EXPECT_FALSE(parts[i].markdown.contains(QStringLiteral("pomoc:")));
    }
    // The first case yields no parts, and back() on an empty vector is undefined.
    if (!parts.empty()) {
      EXPECT_EQ(parts.back().markdown, QString::fromUtf8(c.lastText));
    }
  }
}

// Parses the README afresh and compares it part by part with the guide in the program, so a
// built-in copy that no longer matches the README fails.
TEST(UserGuideText, BuiltInIsTheReadmeSectionWithEachTopicOnce) {
  const std::vector<GuidePart> fromReadme = app::parseGuide(readSource(RODO_README));
  const std::vector<GuidePart>& builtIn = app::userGuide();
  // Two empty guides would be equal too; the lower bound keeps the comparison from passing on
  // nothing.
  ASSERT_GT(builtIn.size(), 10u);
  ASSERT_EQ(builtIn.size(), fromReadme.size());
  QStringList topics;
  for (std::size_t i = 0; i < builtIn.size(); ++i) {
    EXPECT_EQ(builtIn[i].title, fromReadme[i].title);
    EXPECT_EQ(builtIn[i].markdown, fromReadme[i].markdown);
    EXPECT_FALSE(builtIn[i].markdown.trimmed().isEmpty()) << builtIn[i].title.toStdString();
    for (const QString& t : builtIn[i].topics) {
      // A topic is what leads from a window to its part, so it may stand in one part only. Two
      // spellings that differ just in case count as the same topic.
      EXPECT_FALSE(topics.contains(t, Qt::CaseInsensitive)) << "two parts for " << t.toStdString();
      topics << t;
    }
  }
}

// Every link in the guide leads to one of its parts, by the anchor the
// README's heading has; a link in the help window shows that part.
TEST(UserGuideText, LinksLeadToItsParts) {
  // The anchor is the title in small letters with blanks turned into hyphens and punctuation
  // dropped. In "Import – podgląd" the dash goes but the blanks on both sides stay, hence the two
  // hyphens in "import--podgląd"; the comma in the third title leaves no trace.
  struct Case {
    const char* title;
    const char* anchor;
  } const cases[] = {
      {"Rejestr czynności przetwarzania", "rejestr-czynności-przetwarzania"},
      {"Import – podgląd", "import--podgląd"},
      {"Wyszukiwanie, filtry i sortowanie", "wyszukiwanie-filtry-i-sortowanie"},
  };
  for (const Case& c : cases) EXPECT_EQ(app::anchorOf(QString::fromUtf8(c.title)), QString::fromUtf8(c.anchor));
  // Matches the target of a Markdown link within the document: "](#zgody)" gives "zgody". Links to
  // other places have no "#" right after the bracket and are passed over.
  static const QRegularExpression link(QStringLiteral("\\]\\(#([^)]+)\\)"));
  int links = 0;
  for (const GuidePart& part : app::userGuide())
    for (auto it = link.globalMatch(part.markdown); it.hasNext(); ++links) {
      const QString anchor = it.next().captured(1);
      EXPECT_GE(app::guidePartAt(app::userGuide(), anchor), 0) << "a link to nothing: #" << anchor.toStdString();
    }
  // Without a single match the loop above would check nothing and still pass.
  EXPECT_GT(links, 0);
}

// Parts are found by index, 0 being the introduction. No words keep every part. "zgody" finds 1
// and 2, while "ZGODY wycofanie" finds only 1, as part 2 lacks the second word. "źródła" finds 2
// through its title alone, since the text there has "źródło".
TEST(UserGuideText, SearchKeepsThePartsHoldingEveryWord) {
  const std::vector<GuidePart> guide =
      app::parseGuide(QStringLiteral("## Podręcznik użytkownika\nWstęp\n### Zgody\nWycofanie ZGODY\n"
                                     "### Źródła\nźródło zgody\n### Inne\nnic\n"));
  struct Case {
    const char* words;
    std::vector<int> found;
  } const cases[] = {
      {"", {0, 1, 2, 3}}, {"zgody", {1, 2}}, {"ZGODY wycofanie", {1}}, {"źródła", {2}}, {"brak", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(app::searchGuide(guide, QString::fromUtf8(c.words)), c.found) << c.words;
}

// Fixture for F1 in real windows: it installs the help key, opens the consents register and sends
// keys to a chosen window. Tests that open a modal window queue its answer with modal.next before
// the key or click that opens it.
class Help : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // SetUp runs before every test, but the key belongs to the application; the static flag lets
    // only the first test in the process install it.
    static bool installed = false;
    if (!installed) app::installHelpKey(application());
    installed = true;
  }
  void TearDown() override {
    // The help goes first, while the windows it may have as parent are still there for the base
    // class to take down.
    closeHelp();
    ModuleTest::TearDown();
  }

  // The consents register, opened as the main window opens it.
  QWidget* openConsents() {
    // The result of findRegister is dereferenced unchecked, so "RZP" has to be a register the
    // program knows.
    reg_ = app::openRegister(*app::findRegister("RZP"), ui::wrapArea(&mainWindow()));
    QWidget* window = ui::windowOf(reg_);
    EXPECT_NE(window, nullptr);
    // A function returning a value can't use ASSERT, so a missing window is recorded and returned
    // as null; callers assert on it before sending keys.
    if (window) {
      EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    return window;
  }
  // Sends the key to the widget with focus if it lies in the given window, otherwise to the window
  // itself. That matters when another window has the focus, such as a help left open over the
  // register: the key still reaches the register.
  static void pressIn(QWidget* window, Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != window) target = window;
    QTest::keyClick(target, key);
  }

  Value reg_;
};

// Every window the module makes (registers, forms, pickers) names a part of
// the guide: a register added to the module without a part fails here.
TEST_F(Help, EveryWindowOfTheModuleHasItsPart) {
// RODO_CLASS_FUNCTIONS applies the macro to each class function it lists; here each name becomes a
// string and a comma, which together fill the array. A class added to that list is therefore
// checked without touching this test.
#define RODO_HELP_CLASS_NAME(name) #name,
  const char* const functions[] = {RODO_CLASS_FUNCTIONS(RODO_HELP_CLASS_NAME)};
#undef RODO_HELP_CLASS_NAME
  for (const char* function : functions) {
    if (std::string_view(function) == "RODO") continue;  // the module object, no window
    const Value cls = classOf(function);
    ASSERT_TRUE(cls.isClass()) << function;
    // The guide is searched by the class's own name, not by the name of the function that returns
    // the class.
    const QString name = QString::fromStdString(cls.asClass()->name());
    EXPECT_GE(app::guidePartOf(app::userGuide(), name), 0) << "no part of the guide for " << name.toStdString();
  }
}

TEST_F(Help, EveryHostWindowHasItsPart) {
  app::MainWindow main(nullptr, false);
  client::ClientDialog clients(db(), nullptr);
  app::ControllerDialog controller(db(), nullptr);
  // The list's type is spelled out because the three pointers have different types, from which a
  // plain braced list can't deduce one. The two dialogs are never shown: their topic is asked of
  // the object alone.
  for (QWidget* window : std::initializer_list<QWidget*>{&main, &clients, &controller}) {
    const QString topic = app::helpTopicOf(window);
    EXPECT_FALSE(topic.isEmpty()) << window->windowTitle().toStdString();
    EXPECT_GE(app::guidePartOf(app::userGuide(), topic), 0) << topic.toStdString();
  }
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  QTest::keyClick(&main, Qt::Key_F1);
  EXPECT_EQ(shownTitle(), QStringLiteral("Okno główne"));
}

TEST_F(Help, F1InTheConsentsRegisterShowsTheConsentsPart) {
  QWidget* window = openConsents();
  ASSERT_NE(window, nullptr);
  pressIn(window, Qt::Key_F1);
  HelpWindow* help = openHelp();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(shownTitle(), QStringLiteral("Rejestr zgód"));
  EXPECT_TRUE(help->text()->toPlainText().contains(QStringLiteral("Wycofane")));
  // The contents list marks the part shown.
  ASSERT_NE(help->contents()->currentItem(), nullptr);
  EXPECT_EQ(help->contents()->currentItem()->text(), QStringLiteral("Rejestr zgód"));
  // F1 again, in the help itself, keeps it where it is.
  QTest::keyClick(help->text(), Qt::Key_F1);
  // The same pointer means F1 kept the window that was open and did not put up a second one.
  EXPECT_EQ(openHelp(), help);
  EXPECT_EQ(shownTitle(), QStringLiteral("Rejestr zgód"));
}

TEST_F(Help, F1InAModalWindowOpensTheHelpOverIt) {
  struct Case {
    Qt::Key opens;  // in the consents register
    const char* part;
  } const cases[] = {{Qt::Key_F2, "Zgoda"}, {Qt::Key_F5, "Podgląd wydruku"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    QWidget* window = openConsents();
    ASSERT_NE(window, nullptr);
    // The help is open already, over the register.
    pressIn(window, Qt::Key_F1);
    ASSERT_NE(openHelp(), nullptr);
    QString shown;
    bool overTheDialog = false;
    // Queued before the key is sent, because the dialog holds up the test until it is closed. The
    // results go into locals captured by reference and are checked after modal.finish().
    modal.next([&](QWidget* dialog) {
      QWidget* target = QApplication::focusWidget();
      QTest::keyClick(target && target->window() == dialog ? target : dialog, Qt::Key_F1);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      shown = shownTitle();
      if (HelpWindow* help = openHelp()) {
        // A modal dialog blocks input to other windows but not to its own children. The help
        // opened earlier over the register would be blocked, so it has to belong to the dialog
        // now, and must not be modal itself.
        overTheDialog = help->parentWidget() == dialog && !help->isModal();
        // It takes input while the dialog is up: the search narrows it.
        QTest::keyClicks(help->searchField(), QStringLiteral("zgody"));
        EXPECT_FALSE(help->contents()->item(0)->isHidden() && help->contents()->item(1)->isHidden() &&
                     help->contents()->item(2)->isHidden());
      }
      // The help is a child of the dialog, so it is closed before the dialog is rejected.
      closeHelp();
      qobject_cast<QDialog*>(dialog)->reject();
    });
    pressIn(window, c.opens);
    modal.finish();
    EXPECT_EQ(shown, QString::fromUtf8(c.part));
    EXPECT_TRUE(overTheDialog);
    // The next case opens a register of its own, so this one is closed and destroyed first.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A dictionary's list ("Wybór pozycji") and the form F2 opens from it.
TEST_F(Help, F1InAPickersListAndInItsFormShowsTheirParts) {
  struct Case {
    const char* picker;
    const char* listPart;
    const char* formPart;
  } const cases[] = {
      {"POLEZGODY", "Lista rodzajów zgód", "Rodzaj zgody"},
      {"POLEZRODLA", "Lista źródeł danych", "Źródło danych"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picker);
    QWidget window;
    window.resize(460, 120);
    const Value picker =
        classOf(c.picker).send("new", ui::wrapArea(&window), Value::array({200, 60}), Value::array({230, 20}));
    picker.send("create");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QString inList, inForm;
    modal.next([&](QWidget* list) {
      QTest::keyClick(list, Qt::Key_F1);
      inList = shownTitle();
      // Closed before the form opens; otherwise shownTitle could read the list's help instead of
      // the form's.
      closeHelp();
      // The answer to the form is queued from within the answer to the list, just before F2 opens
      // it. The form is rejected inside that key press, and only then is the list rejected, so the
      // windows close from the inside out.
      modal.next([&](QWidget* form) {
        QTest::keyClick(form, Qt::Key_F1);
        inForm = shownTitle();
        closeHelp();
        qobject_cast<QDialog*>(form)->reject();
      });
      QTest::keyClick(list, Qt::Key_F2);
      qobject_cast<QDialog*>(list)->reject();
    });
    auto* button = window.findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    button->click();
    modal.finish();
    EXPECT_EQ(inList, QString::fromUtf8(c.listPart));
    EXPECT_EQ(inForm, QString::fromUtf8(c.formPart));
  }
}

TEST_F(Help, ALinkInThePartShowsThePartItNames) {
  HelpWindow* help = app::showHelpFor(&mainWindow());
  ASSERT_NE(help, nullptr);
  help->showPart(app::guidePartOf(app::userGuide(), QStringLiteral("PoleZrodla")));
  // The link as the text holds it, followed as a click follows it.
  QTextCursor at = help->text()->document()->find(QStringLiteral("lista rodzajów"));
  ASSERT_FALSE(at.isNull());
  // charFormat gives the format of the character before the cursor, here the last one of the words
  // found. The link address is empty if those words are not a link, which the next assertion
  // catches.
  const QString href = at.charFormat().anchorHref();
  ASSERT_FALSE(href.isEmpty());
  emit help->text()->anchorClicked(QUrl(href));
  EXPECT_EQ(shownTitle(), QStringLiteral("Lista rodzajów zgód"));
}

TEST_F(Help, TheSearchFieldNarrowsTheContentsAndEnterOpensTheFirstFound) {
  HelpWindow* help = app::showHelpFor(&mainWindow());
  ASSERT_NE(help, nullptr);
  QTest::keyClicks(help->searchField(), QStringLiteral("wycofania"));
  int visible = 0;
  for (int row = 0; row < help->contents()->count(); ++row) {
    QListWidgetItem* item = help->contents()->item(row);
    // Each item carries the index of its part in the guide as user data, so the part is found
    // without relying on the row number.
    const GuidePart& part = app::userGuide()[static_cast<std::size_t>(item->data(Qt::UserRole).toInt())];
    // What should be hidden is worked out again from title and text, ignoring case, and every row
    // is compared with it, so both a row wrongly shown and one wrongly hidden fail.
    EXPECT_EQ(item->isHidden(),
              !(part.title + part.markdown).contains(QStringLiteral("wycofania"), Qt::CaseInsensitive))
        << part.title.toStdString();
    if (!item->isHidden()) ++visible;
  }
  EXPECT_GT(visible, 0);
  QTest::keyClick(help->searchField(), Qt::Key_Return);
  EXPECT_TRUE(help->text()->toPlainText().contains(QStringLiteral("wycofania"), Qt::CaseInsensitive));
  EXPECT_TRUE(help->text()->textCursor().hasSelection()) << "the word found is marked";

  help->searchField()->setText(QStringLiteral("xyzzy"));
  for (int row = 0; row < help->contents()->count(); ++row) EXPECT_TRUE(help->contents()->item(row)->isHidden());
  const auto labels = help->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                          [](QLabel* l) { return l->text() == QStringLiteral("Nic nie znaleziono."); }));
}

// The keys are gathered from windows that are open, so the main window is shown and the register
// opened before the list is asked for.
TEST_F(Help, TheKeysListNamesTheKeysOfTheOpenWindows) {
  app::MainWindow main(nullptr, false);
  main.show();
  QWidget* window = openConsents();
  ASSERT_NE(window, nullptr);
  const std::vector<app::KeyRow> rows = app::keysOfOpenWindows();
  // An empty window name accepts the key in any window, as for F1, which is not tied to one.
  auto has = [&](const QString& key, const QString& command, const QString& in) {
    return std::any_of(rows.begin(), rows.end(), [&](const app::KeyRow& r) {
      return r.key == key && r.command == command && (in.isEmpty() || r.window == in);
    });
  };
  const QString consents = window->windowTitle();
  struct Case {
    const char* key;
    const char* command;
    QString window;
  } const cases[] = {
      {"F1", "Pomoc do okna", {}},
      {"F2", "Nowy", consents},
      {"F4", "Edytuj", consents},
      {"F8", "Usuń", consents},
      {"Ctrl+E", "Eksport", consents},
      {"Ctrl+F", "Szukaj", consents},
      {"Alt+2", "Filtr: Aktualne", consents},
      {"Ctrl+4", "Rejestr zgód przetwarzania danych osobowych", main.windowTitle()},
      {"Ctrl+Q", "Zakończ", main.windowTitle()},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(has(QString::fromUtf8(c.key), QString::fromUtf8(c.command), c.window)) << c.key << " " << c.command;
  // Every key a button of the register answers to is listed under it.
  for (const QShortcut* s : window->findChildren<QShortcut*>())
    EXPECT_TRUE(has(s->key().toString(QKeySequence::NativeText), s->whatsThis(), consents))
        << s->key().toString().toStdString();
}

TEST_F(Help, AboutNamesTheVersionTheDatabaseAndTheLibrariesOfTheCopyright) {
  app::MainWindow main(nullptr, false);
  main.setDatabaseFile(QString::fromStdString(db().describe()));
  EXPECT_EQ(main.windowTitle(), QStringLiteral("Rejestry RODO – ") + QString::fromStdString(db().describe()));
  const QString about = main.aboutText();
  EXPECT_TRUE(about.contains(QStringLiteral(RODO_VERSION)));
  // The about text is HTML, so the database's description is looked for in its escaped form: a "&"
  // in a path stands there as "&amp;".
  EXPECT_TRUE(about.contains(QString::fromStdString(db().describe()).toHtmlEscaped()));
  const QString copyright = readSource(RODO_DEBIAN_COPYRIGHT);
  for (const app::Library& library : app::libraries()) {
    // Built from pointer and length, so the name need not end in a zero.
    const QString name = QString::fromUtf8(library.name.data(), static_cast<qsizetype>(library.name.size()));
    EXPECT_TRUE(about.contains(name)) << name.toStdString();
    // The package's copyright names it too (by its first word).
    EXPECT_TRUE(copyright.contains(name.section(QLatin1Char(' '), 0, 0))) << name.toStdString();
  }
}

// The manual page describes every option --help names, and no other.
TEST(Manual, NamesEveryOptionOfTheCommandLine) {
  const auto optionsIn = [](const QString& text) {
    QStringList found;
    // The two hyphens may not follow a letter, digit, underscore or another hyphen, so "a--b" and
    // a rule of hyphens are not taken for options; "--help" after a blank or a bracket is.
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z][a-z-]*"));
    for (auto it = option.globalMatch(text); it.hasNext();) found << it.next().captured();
    // Repeats and order are dropped, as the two texts may name an option several times and in
    // different places.
    found.removeDuplicates();
    found.sort();
    return found;
  };
  QString manual = readSource(RODO_MANUAL);
  // Must come before the search: the manual writes "\-\-help", in which the pattern finds no two
  // hyphens side by side.
  manual.replace(QStringLiteral("\\-"), QStringLiteral("-"));  // roff's minus signs
  const QStringList fromHelp = optionsIn(QString::fromStdString(app::helpText("rodo.sqlite")));
  // If the pattern matched nothing, both lists would be empty and equal; the bound rules that out.
  ASSERT_GT(fromHelp.size(), 15);
  EXPECT_EQ(optionsIn(manual), fromHelp);
}

}  // namespace
}  // namespace rodo::test
