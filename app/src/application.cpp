#include "rodo/app/application.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QPixmap>
#include <QSettings>
#include <QTimer>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "rodo/app/backup_menu.h"
#include "rodo/app/command_line.h"
#include "rodo/app/database_file.h"
#include "rodo/app/help_window.h"
#include "rodo/app/main_window.h"
#include "rodo/app/plugin.h"
#include "rodo/app/qt_texts.h"
#include "rodo/app/quit_on_signals.h"
#include "rodo/app/recent_databases.h"
#include "rodo/app/row_choice.h"
#include "rodo/app/single_instance.h"
#include "rodo/breach/breach.h"
#include "rodo/client/client.h"
#include "rodo/data/backup.h"
#include "rodo/data/database.h"
#include "rodo/data/output_file.h"
#include "rodo/data/private_file.h"
#include "rodo/exchange/export.h"
#include "rodo/exchange/import.h"
#include "rodo/history/history.h"
#include "rodo/print/print.h"
#include "rodo/runtime/functions.h"
#include "rodo/runtime/protocol.h"
#include "rodo/runtime/text.h"
#include "rodo/ui/ui.h"
#include "verify_history.h"

#ifndef RODO_VERSION
#define RODO_VERSION "0"
#endif

namespace rodo::app {
namespace {

void complain(const std::string& text) { std::cerr << "rodo: " << text << std::endl; }

bool hasDisplay() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

// The host installed on one database: the data functions, the Qt classes,
// printing, the client register, the handling of breaches and the history;
// taken down in
// the reverse order.
class Host {
 public:
  explicit Host(std::unique_ptr<data::Database> db) : db_(std::move(db)) {
    db_->announceFunctions([](const std::string& text) { ui::tell(text); });
    ui::install(*db_);
    print::install();
    client::install(*db_);
    breach::install(*db_);
    history::install(*db_);
  }
  ~Host() {
    history::uninstall();
    breach::uninstall();
    client::uninstall();
    print::uninstall();
    ui::uninstall();
    db_->withdrawFunctions();
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

 private:
  std::unique_ptr<data::Database> db_;
};

// Loads the module and creates its module object; a Polish problem text,
// empty when all went well.
std::string loadModule(std::unique_ptr<Plugin>& plugin, Value& module) {
  std::string error;
  const std::filesystem::path file = pluginFile(&error);
  if (file.empty()) return error;
  plugin = Plugin::load(file, &error);
  if (!plugin) return error;
  try {
    if (!isAnnounced("RODO")) return "Moduł " + quote(plugin->file().string()) + " nie udostępnia klasy RODO.";
    module = call("RODO").send("new");
  } catch (const std::exception& e) {
    return std::string("Nie można utworzyć obiektu modułu rejestrów: ") + e.what();
  }
  return {};
}

std::string unavailable(const RegisterInfo& info) {
  return std::string(info.title) + " (" + std::string(info.code) +
         ") jest niedostępny: załadowany moduł rejestrów go nie udostępnia.";
}

// The rows --sort, --desc and --find ask for, given to the register's
// browser; an Error naming the columns that sort when FIELD is none.
void applyRowChoice(const Value& reg, const Options& options) {
  if (!options.sort && !options.find) return;
  const print::PrintJob job = ui::printJobOf(reg);
  ui::setViewOf(reg, chosenView(job, job.area->view(), options));
}

// A refused --sort is a bad command line, not a failure of the register.
struct BadSort : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Value openChosenRegister(MainWindow& window, const RegisterInfo& info, const Options& options) {
  const Value reg = openRegister(info, ui::wrapArea(&window));
  try {
    applyRowChoice(reg, options);
  } catch (const Error& e) {
    reg.send("close");
    throw BadSort(e.what());
  }
  return reg;
}

// --print: the register made without showing it, its own print action sent,
// and the printout written to the PDF instead of the preview.
int printToPdf(MainWindow& window, const Options& options) {
  const RegisterInfo& info = *options.print;
  if (!isAvailable(info)) {
    complain(unavailable(info));
    return kExitUsage;
  }
  print::PdfRedirect redirect(*options.pdf);
  try {
    const Value reg = openChosenRegister(window, info, options);
    reg.send("Drukuj");
  } catch (const BadSort& e) {
    complain(e.what());
    return kExitUsage;
  } catch (const std::exception& e) {
    complain(std::string("Nie można wydrukować rejestru: ") + e.what());
    return kExitFailure;
  }
  if (!redirect.printed()) {
    complain(std::string(info.title) + " nie przygotował wydruku.");
    return kExitFailure;
  }
  if (!redirect.ok()) {
    complain(redirect.error());
    return kExitFailure;
  }
  std::cout << "Zapisano wydruk: " << info.title << " – plik " << quote(*options.pdf) << "." << std::endl;
  return kExitOk;
}

// --print-record RZP N: the consent's confirmation, printed by the register
// made without showing it, as its button does, to the PDF.
int printConsent(MainWindow& window, const Options& options) {
  const RegisterInfo& info = *options.printRecord;
  if (!isAvailable(info)) {
    complain(unavailable(info));
    return kExitUsage;
  }
  print::PdfRedirect redirect(*options.pdf);
  try {
    const Value reg = openRegister(info, ui::wrapArea(&window));
    ui::highlightRecord(reg, options.record);
    if (ui::markedRecordOf(reg) != options.record) {
      reg.send("close");
      complain("Nie ma zgody nr " + std::to_string(options.record) + " w rejestrze zgód.");
      return kExitFailure;
    }
    call(protocol::kPotwierdzenieZgody, reg);
    reg.send("close");
  } catch (const std::exception& e) {
    complain(std::string("Nie można wydrukować potwierdzenia zgody: ") + e.what());
    return kExitFailure;
  }
  if (!redirect.printed() || !redirect.ok()) {
    if (!redirect.error().empty()) complain(redirect.error());
    return kExitFailure;
  }
  std::cout << "Zapisano potwierdzenie zgody nr " << options.record << " – plik " << quote(*options.pdf) << "."
            << std::endl;
  return kExitOk;
}

// --print-record RNP N: the breach's card, written to the PDF.
int printCard(const Options& options) {
  std::string error;
  try {
    if (rodo::print::printRecordPdf(breach::breachCard(ui::database(), options.record), *options.pdf, &error)) {
      std::cout << "Zapisano kartę naruszenia nr " << options.record << " – plik " << quote(*options.pdf) << "."
                << std::endl;
      return kExitOk;
    }
  } catch (const std::exception& e) {
    error = e.what();
  }
  complain("Nie można wydrukować karty naruszenia: " + error);
  return kExitFailure;
}

// --export: the register made without showing it, its rows as its browser
// has them written to the file.
int exportToFile(MainWindow& window, const Options& options) {
  const RegisterInfo& info = *options.exportOf;
  if (!isAvailable(info)) {
    complain(unavailable(info));
    return kExitUsage;
  }
  const std::optional<exchange::Format> format = exchange::formatOfFile("x." + options.exportFormat);
  exchange::ExportResult result;
  try {
    const Value reg = openChosenRegister(window, info, options);
    result = exchange::exportRows(ui::printJobOf(reg), *format, *options.exportFile);
    reg.send("close");
  } catch (const BadSort& e) {
    complain(e.what());
    return kExitUsage;
  } catch (const std::exception& e) {
    complain(std::string("Nie można wyeksportować rejestru: ") + e.what());
    return kExitFailure;
  }
  if (!result.ok) {
    complain(result.error);
    return kExitFailure;
  }
  std::cout << "Zapisano eksport: " << info.title << " – " << result.rows << " rek., plik "
            << quote(*options.exportFile) << "." << std::endl;
  return kExitOk;
}

// --import: the register made without showing it and its own import action
// sent, which imports the file from the command line instead of the dialogs.
int importFromFile(MainWindow& window, const Options& options) {
  const RegisterInfo& info = *options.import;
  if (!isAvailable(info)) {
    complain(unavailable(info));
    return kExitUsage;
  }
  exchange::CommandLineImport::Options importOptions{
      *options.importFile, options.yes, options.addMissing, {}, options.addDuplicates};
  if (::isatty(STDIN_FILENO))
    importOptions.ask = [](const std::string& question) {
      std::cout << question << std::flush;
      std::string reply;
      std::getline(std::cin, reply);
      return reply == "t" || reply == "T" || reply == "tak" || reply == "Tak";
    };
  exchange::CommandLineImport line(importOptions, std::cout);
  try {
    openRegister(info, ui::wrapArea(&window)).send("Importuj");
  } catch (const std::exception& e) {
    complain(std::string("Nie można zaimportować rekordów: ") + e.what());
    return kExitFailure;
  }
  if (!line.ran()) {
    complain(std::string(info.title) + " nie rozpoczął importu.");
    return kExitFailure;
  }
  if (line.failed()) {
    complain(line.error());
    return kExitFailure;
  }
  return line.added() > 0 && line.refused() > 0 ? kExitPartial : kExitOk;
}

// --screenshot: the window in front (a message box that is open, else the
// register opened with --open, else the main window) once it is shown; then
// the box is closed or the program quits.
void screenshotLater(QWidget* context, const Value& opened, const std::string& file, int& exitCode) {
  QTimer::singleShot(300, context, [context, opened, file, &exitCode] {
    QWidget* target = QApplication::activeModalWidget();
    auto* box = qobject_cast<QDialog*>(target);
    if (!target) target = QApplication::activeWindow();
    if (!target && !opened.isNil()) target = ui::windowOf(opened);
    if (!target) target = context;
    // A picture of the registers is personal data: the program's output
    // file, private, also over a file others could read.
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    try {
      if (!target->grab().save(&png, "PNG"))
        throw data::WriteError("Nie można zapisać obrazu okna do pliku " + quote(file) + ": nie powstał obraz PNG.");
      data::OutputFile out(file, "obrazu okna do pliku ");
      out.write(png.data().constData(), static_cast<std::size_t>(png.data().size()));
      out.commit();
    } catch (const std::exception& e) {
      complain(e.what());
      exitCode = kExitFailure;
    }
    if (box)
      box->done(0);
    else
      QApplication::quit();
  });
}

// --backup: a copy of the database file, also while other programs work on
// it; no window, no module.
int backupToFile(const Options& options) {
  const std::filesystem::path file =
      options.database ? std::filesystem::path(*options.database) : defaultDatabaseFile();
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    complain("Plik bazy danych " + quote(file.string()) + " nie istnieje; nie ma czego skopiować.");
    return kExitFailure;
  }
  try {
    const std::unique_ptr<data::Database> db = data::Database::openSqlite(file);
    data::backupDatabase(*db, *options.backup);
  } catch (const std::exception& e) {
    complain(e.what());
    return kExitFailure;
  }
  std::cout << "Zapisano kopię zapasową bazy " << quote(file.string()) << " – plik " << quote(*options.backup) << "."
            << std::endl;
  return kExitOk;
}

}  // namespace

int run(int argc, char** argv) {
  // Whatever rodo writes can hold personal data (the database and its
  // journals, printouts, screenshots, files Qt's print dialog writes):
  // readable by the user only.
  ::umask(S_IRWXG | S_IRWXO);
  QCoreApplication::setOrganizationName(QStringLiteral("rodo"));
  QCoreApplication::setApplicationName(QStringLiteral("rodo"));
  QCoreApplication::setApplicationVersion(QStringLiteral(RODO_VERSION));

  const ParseResult parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    complain(parsed.error);
    return kExitUsage;
  }
  const Options& options = parsed.options;
  if (options.mode == Options::Mode::Help) {
    std::cout << helpText(defaultDatabaseFile().string());
    return kExitOk;
  }
  if (options.mode == Options::Mode::Version) {
    std::cout << "rodo " << RODO_VERSION << std::endl;
    return kExitOk;
  }
  if (options.mode == Options::Mode::Verify) return verifyHistory(options);

  if (options.mode == Options::Mode::Backup) return backupToFile(options);

  // Printing, exporting and importing show no window, so they need no display.
  const bool batch = options.mode == Options::Mode::Print || options.mode == Options::Mode::PrintRecord ||
                     options.mode == Options::Mode::Export || options.mode == Options::Mode::Import;
  if (batch && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!hasDisplay()) {
    complain(
        "Brak ekranu do pokazania okna (nie ustawiono DISPLAY ani WAYLAND_DISPLAY). "
        "Bez ekranu można uruchomić program z QT_QPA_PLATFORM=offscreen.");
    return kExitFailure;
  }

  QApplication app(argc, argv);
  // A logout closes the database as "Zakończ" does; a printout or an export
  // only reads, and just ends (an export's file unfinished has no name).
  std::optional<QuitOnSignals> quitOnSignals;
  if (!batch) quitOnSignals.emplace();
  if (!batch) installHelpKey(app);
  const std::unique_ptr<QTranslator> qtTexts = installPolishQtTexts();
  if (!qtTexts)
    complain("Brak polskich tłumaczeń Qt (pakiet qt6-translations-l10n): okna wydruku i plików będą po angielsku.");
  // Started from a menu, nobody reads stderr: what stops the start is shown
  // in a message box as well. A printout, an export or an import is
  // automation: stderr only.
  const bool interactive = !batch;
  int exitCode = kExitOk;
  auto stop = [&](const std::string& problem) {
    complain(problem);
    if (interactive) {
      QWidget front;
      if (options.screenshot) screenshotLater(&front, Value(), *options.screenshot, exitCode);
      ui::tell(problem);
    }
    return kExitFailure;
  };

  std::filesystem::path file;
  if (options.database) {
    file = *options.database;
  } else if (const auto last = interactive ? lastDatabase(QSettings()) : std::nullopt; last && !options.postgres) {
    file = *last;  // a window opens where the user last worked
  } else if (!options.postgres) {
    file = defaultDatabaseFile();
    if (const std::string problem = prepareDefaultFolder(file); !problem.empty()) return stop(problem);
  }
  // A window already on this file on this desktop is brought to the front
  // instead of opening a second writer (a screenshot is of a window of its own).
  QString instance;
  if (interactive && !file.empty() && !options.newInstance && !options.screenshot) {
    instance = instanceName(file);
    if (handOverTo(instance)) {
      std::cout << "Baza " << file.string() << " jest już otwarta w oknie programu; przywołano to okno." << std::endl;
      return kExitOk;
    }
  }
  // A printout or an export only reads: an existing file is opened read-only
  // (a new one is made as on any first start).
  std::error_code ec;
  const bool readsOnly = options.mode == Options::Mode::Print || options.mode == Options::Mode::PrintRecord ||
                         options.mode == Options::Mode::Export;
  const bool readOnly = readsOnly && !file.empty() && std::filesystem::exists(file, ec);

  std::unique_ptr<data::Database> db;
  try {
    data::OpenOptions openOptions;
    openOptions.readOnly = readOnly;
    db = options.postgres ? data::Database::openPostgres(*options.postgres)
                          : data::Database::openSqlite(file, openOptions);
  } catch (const std::exception& e) {
    return stop(e.what());
  }

  // A database others may read is told, and made private when it is the
  // user's; only once it is known to be ours (a file refused is left as it
  // was found).
  std::string startWarning = file.empty() ? std::string() : data::tightenDatabaseFiles(file);
  if (!startWarning.empty()) complain(startWarning);
  // The copy of the day, on the first start of the day that may write.
  if (!readOnly && !options.postgres &&
      (options.mode == Options::Mode::Window || options.mode == Options::Mode::Import)) {
    try {
      std::optional<BackupProgressDialog> progress;
      if (interactive) progress.emplace(nullptr, QStringLiteral("Dzienna kopia zapasowa rejestrów…"));
      data::dailyBackup(*db, progress ? progress->callback() : data::BackupProgress());
    } catch (const std::exception& e) {
      const std::string problem = std::string("Nie udało się zrobić dziennej kopii zapasowej bazy: ") + e.what();
      complain(problem);
      startWarning += (startWarning.empty() ? "" : " ") + problem;
    }
  }

  const std::string where = db->describe();
  if (interactive && !file.empty()) {
    QSettings settings;
    rememberDatabase(settings, file);
  }
  try {
    Host host(std::move(db));
    if (batch) {
      // Nobody is there to answer: questions are answered "no", messages go
      // to stderr.
      ui::setMessageSink([](const std::string& text) { complain(text); });
      ui::setAnswerer([](const std::string& question) {
        complain(question + " – Nie");
        return false;
      });
    }
    std::unique_ptr<Plugin> plugin;
    Value module;
    const std::string moduleProblem = loadModule(plugin, module);
    if (!moduleProblem.empty()) complain(moduleProblem);

    MainWindow window(nullptr, !batch);
    ui::setMainParent(&window);
    window.setDatabaseFile(QString::fromStdString(where));
    window.setModuleProblem(QString::fromStdString(moduleProblem));
    window.setWarning(QString::fromStdString(startWarning));
    window.refreshRegisters();
    std::optional<InstanceServer> instanceServer;
    if (!instance.isEmpty())
      instanceServer.emplace(instance, [&window] {
        if (window.isMinimized()) window.showNormal();
        window.raise();
        window.activateWindow();
      });

    if (options.mode == Options::Mode::PrintRecord) {
      exitCode = options.printRecord->code == "RZP" ? printConsent(window, options) : printCard(options);
    } else if (options.mode == Options::Mode::Print) {
      exitCode = !moduleProblem.empty() && !isAvailable(*options.print) ? kExitFailure : printToPdf(window, options);
    } else if (options.mode == Options::Mode::Export) {
      exitCode =
          !moduleProblem.empty() && !isAvailable(*options.exportOf) ? kExitFailure : exportToFile(window, options);
    } else if (options.mode == Options::Mode::Import) {
      exitCode =
          !moduleProblem.empty() && !isAvailable(*options.import) ? kExitFailure : importFromFile(window, options);
    } else {
      // The main window opens where the user left it.
      const QString place = QStringLiteral("okno_glowne/geometria");
      if (const QByteArray saved = QSettings().value(place).toByteArray(); !saved.isEmpty())
        window.restoreGeometry(saved);
      window.show();
      Value opened;
      if (options.open) {
        if (!isAvailable(*options.open)) {
          complain(unavailable(*options.open));
          exitCode = kExitUsage;
        } else {
          opened = window.openRegister(*options.open);
          try {
            applyRowChoice(opened, options);
          } catch (const Error& e) {
            complain(e.what());
            exitCode = kExitUsage;
          }
        }
      }
      if (exitCode == kExitOk) {
        if (options.screenshot) screenshotLater(&window, opened, *options.screenshot, exitCode);
        const int result = app.exec();
        QSettings().setValue(place, window.saveGeometry());
        if (exitCode == kExitOk) exitCode = result;
      }
    }
    ui::setMainParent(nullptr);
  } catch (const std::exception& e) {
    return stop(e.what());
  }
  return exitCode;
}

}  // namespace rodo::app
