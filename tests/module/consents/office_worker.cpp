// Another workstation of an office, as a process of its own on the test's
// database: the real host with the real plugin, saving through the real edit
// forms ("Zapisz" clicked in the frame's dialog).
//   rodo_office_worker --db FILE|--pg CONNINFO save SECONDS SEED
//     adds consents for SECONDS, each naming a source and a kind picked from
//     the dictionaries when its form opens, saved a moment later;
//   rodo_office_worker ... rename SECONDS SEED
//     renames data sources and consent kinds for SECONDS, each through its
//     dictionary form opened on the entry;
//   rodo_office_worker ... put TABLE RECORD FIELD VALUE
//     saves one field of one record under its lock, as another user's save.
// The first two end by printing "zapisane N odmowy M": forms saved and
// forms whose save was refused (with the first refusal on stderr).
#include <dlfcn.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "plugin.h"
#include "rodo/client/client.h"
#include "rodo/data/database.h"
#include "rodo/print/print.h"
#include "rodo/runtime/functions.h"
#include "rodo/runtime/object.h"
#include "rodo/ui/ui.h"

namespace {

using rodo::Value;
using Clock = std::chrono::steady_clock;

struct Worker {
  Worker(rodo::data::Database& d, unsigned seed) : db(d), random(seed) {}
  rodo::data::Database& db;
  std::mt19937 random;
  long long saved = 0, refused = 0;
  std::string lastMessage, firstRefusal;

  // A name of an entry of the dictionary as it is stored now, and its record.
  std::pair<std::string, long long> pick(const char* table) {
    rodo::data::WorkArea& area = db.open(table);
    const long long n = area.count();
    const long long recno = n > 0 ? area.recnoAt(std::uniform_int_distribution<long long>(0, n - 1)(random)) : 0;
    area.goTo(recno);
    const std::string name = recno ? area.field(table).asText() : std::string();
    db.close(area.number());
    return {name, recno};
  }

  // Runs the form of the class on the record of a work area of the table;
  // `fill` sets its controls, then "Zapisz" is clicked a moment later.
  void runForm(const char* classFunction, const char* table, long long record,
               const std::function<void(const Value& pole)>& fill) {
    rodo::data::WorkArea& area = db.open(table);
    area.goTo(record);
    const Value form(std::make_shared<rodo::Object>(rodo::call(classFunction).asClass()));
    lastMessage.clear();
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      fill(form.get("Pole"));
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
      for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Zapisz")) b->click();
      if (!dialog->isVisible()) {
        ++saved;
        return;
      }
      ++refused;
      if (firstRefusal.empty()) firstRefusal = lastMessage;
      dialog->done(QDialog::Rejected);
    });
    form.send("init", "Formularz", area.number(), record, Value());
    db.close(area.number());
  }

  void saveConsent(long long n) {
    const std::string source = pick("ZRODLO").first, kind = pick("ZGODA").first;
    runForm("EDYCJAZGODYPRZETWARZANIADANYCHOSOBOWYCH", "RZP", 0, [&](const Value& pole) {
      pole[1].send("UstawDana", rodo::Date::fromYmd(2024, 5, 6));
      pole[2].send("UstawDana", "Nowak " + std::to_string(n));
      pole[3].send("UstawDana", "Anna");
      pole[4].send("UstawDana", source);
      pole[5].send("UstawDana", kind);
    });
  }

  void renameEntry(long long n) {
    const bool kind = n % 2;
    const char* table = kind ? "ZGODA" : "ZRODLO";
    const auto [name, record] = pick(table);
    if (!record) return;
    const std::string renamed = (kind ? "Zgoda " : "Źródło ") + std::to_string(getpid()) + "-" + std::to_string(n);
    runForm(kind ? "EDYCJAZGODY" : "EDYCJAZRODLA", table, record,
            [&](const Value& pole) { pole[1].send("UstawDana", renamed); });
  }
};

int put(rodo::data::Database& db, char** argv) {
  rodo::data::WorkArea& area = db.open(argv[0]);
  area.goTo(std::stoll(argv[1]));
  rodo::data::Database::Transaction transaction(db);
  if (area.atEnd() || !db.tryLock(area.table(), area.recno())) return 1;
  area.setField(argv[2], Value(std::string(argv[3])));
  db.unlock(area.table(), area.recno());
  transaction.commit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || (std::string(argv[1]) != "--db" && std::string(argv[1]) != "--pg")) {
    std::cerr << "użycie: rodo_office_worker --db PLIK|--pg CONNINFO save|rename SEKUNDY ZIARNO | put TABELA REKORD "
                 "POLE WARTOŚĆ\n";
    return 2;
  }
  try {
    rodo::data::OpenOptions options;
    options.forceLockWait = std::chrono::milliseconds(2000);
    auto db = std::string(argv[1]) == "--pg" ? rodo::data::Database::openPostgres(argv[2], options)
                                             : rodo::data::Database::openSqlite(argv[2], options);
    const std::string mode = argv[3];
    if (mode == "put") return argc == 8 ? put(*db, argv + 4) : 2;
    if (argc != 6) return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Worker worker(*db, static_cast<unsigned>(std::stoul(argv[5])));
    db->announceFunctions([&](const std::string& text) { worker.lastMessage = text; });
    rodo::ui::install(*db);
    rodo::print::install();
    rodo::client::install(*db);
    rodo::ui::setMessageSink([&](const std::string& text) { worker.lastMessage = text; });
    rodo::ui::setAnswerer([](const std::string&) { return true; });
    if (!dlopen(rodo::test::pluginPath().c_str(), RTLD_NOW | RTLD_LOCAL)) throw std::runtime_error(dlerror());
    const auto end = Clock::now() + std::chrono::seconds(std::stoi(argv[4]));
    for (long long n = 1; Clock::now() < end; ++n) mode == "save" ? worker.saveConsent(n) : worker.renameEntry(n);
    std::cout << "zapisane " << worker.saved << " odmowy " << worker.refused << std::endl;
    if (!worker.firstRefusal.empty()) std::cerr << worker.firstRefusal << '\n';
    rodo::client::uninstall();
    rodo::print::uninstall();
    rodo::ui::uninstall();
    db->withdrawFunctions();
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
