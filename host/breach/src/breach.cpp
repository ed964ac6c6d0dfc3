#include "rodo/breach/breach.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "handling_dialog.h"
#include "rodo/data/breach_handling.h"
#include "rodo/data/database.h"
#include "rodo/runtime/functions.h"
#include "rodo/runtime/protocol.h"
#include "rodo/ui/area.h"
#include "rodo/ui/ui.h"

namespace rodo::breach {
namespace {

using namespace std::string_view_literals;

rodo::data::Database* gDatabase = nullptr;
Function gDelete;  // the data layer's UsunRekord, asked through

// How often an open register's clock column is painted again.
constexpr int kClockRepaintMs = 30000;

const Value& arg(Args args, std::size_t i) {
  static const Value none;
  return i < args.size() ? args[i] : none;
}

rodo::data::Database& database() {
  if (!gDatabase) throw Error("Obsługa naruszeń nie jest zainstalowana");
  return *gDatabase;
}

// A browser paints its rows afresh, reading the clock again.
void repaint(QWidget* browser) {
  if (auto* view = qobject_cast<QAbstractScrollArea*>(browser)) view->viewport()->update();
}

// ObslugaNaruszenia(register or form).
Value openFor(Args args) {
  const Value& owner = arg(args, 0);
  long long recno = 0;
  QWidget* parent = nullptr;
  if (const std::optional<long long> edited = ui::editedRecordOf(owner)) {
    recno = *edited;
    parent = ui::formDialogOf(owner);
    if (recno == 0) {
      ui::tell("Obsługę naruszenia można prowadzić po zapisaniu naruszenia. Zapisz je i otwórz obsługę ponownie.");
      return Value(false);
    }
  } else {
    recno = ui::markedRecordOf(owner);
    parent = ui::windowOf(owner);
    if (recno == 0) return Value(false);  // an empty register
  }
  bool saved = false;
  ui::guarded([&] { saved = openHandling(database(), recno, parent ? parent : ui::mainParent()); });
  // The register shows the clock as just saved.
  // Back to the register: the clock as just saved, its window active, the
  // browser focused.
  if (QWidget* browser = ui::browserOf(owner)) {
    repaint(browser);
    browser->window()->activateWindow();
    browser->setFocus();
  }
  return Value(saved);
}

// ZegarNaruszenia(register): the block of the clock column, reading the
// current record of the current work area; the register's browser is
// painted again every half a minute so that the clock moves.
Value clockColumn(Args args) {
  if (QWidget* browser = ui::browserOf(arg(args, 0))) {
    auto* timer = new QTimer(browser);
    timer->setInterval(kClockRepaintMs);
    QPointer<QWidget> target(browser);
    QObject::connect(timer, &QTimer::timeout, browser, [target] { repaint(target); });
    timer->start();
  }
  return makeBlock([](Args) -> Value {
    rodo::data::Database& db = database();
    rodo::data::WorkArea& area = db.current();
    if (area.atEnd()) return Value(std::string());
    const Value mustNotify = area.field("OB_NAD");
    const rodo::data::BreachHandling h = rodo::data::readHandling(db, area.recno());
    return Value(rodo::data::clockText(h, mustNotify.isLogical() && mustNotify.asLogical(), now()));
  });
}

// UsunRekord, asked again for a breach whose handling is recorded and not
// closed.
Value deleteAskingAgain(Args args) {
  rodo::data::Database& db = database();
  rodo::data::WorkArea* area = db.area(db.currentNumber());
  if (area && !area->atEnd() && sameName(area->table(), "RNP")) {
    const rodo::data::BreachHandling h = rodo::data::readHandling(db, area->recno());
    if (h.version != 0 && !h.closed &&
        !ui::ask("Obsługa tego naruszenia nie została zakończona. Usunięcie naruszenia usunie również zapis jego "
                 "obsługi (wykrycie, zgłoszenie, zawiadomienie osób). Czy na pewno usunąć naruszenie?"))
      return Value(false);
  }
  const Value deleted = gDelete(args);
  // What lists records (the start screen) learns of a deletion through this.
  rodo::data::noteHostTablesChanged();
  return deleted;
}

}  // namespace

void install(rodo::data::Database& db) {
  gDatabase = &db;
  gDelete = announced("UsunRekord");
  announce(protocol::kObslugaNaruszenia, openFor);
  announce(protocol::kZegarNaruszenia, clockColumn);
  if (gDelete) announce("UsunRekord", deleteAskingAgain);
}

void uninstall() {
  withdraw(protocol::kObslugaNaruszenia);
  withdraw(protocol::kZegarNaruszenia);
  if (gDelete) announce("UsunRekord", gDelete);
  gDelete = nullptr;
  gDatabase = nullptr;
}

bool openHandling(rodo::data::Database& db, long long recno, QWidget* parent) {
  HandlingDialog dialog(db, recno, parent);
  dialog.exec();
  return dialog.saved();
}

}  // namespace rodo::breach
