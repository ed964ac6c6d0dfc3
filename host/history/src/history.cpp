#include "rodo/history/history.h"

#include <QWidget>

#include "erasure.h"
#include "rodo/data/database.h"
#include "rodo/runtime/functions.h"
#include "rodo/runtime/protocol.h"
#include "rodo/ui/area.h"
#include "rodo/ui/ui.h"

namespace rodo::history {
namespace {

rodo::data::Database* gDatabase = nullptr;

rodo::data::Database& database() {
  if (!gDatabase) throw Error("Historia zmian nie jest zainstalowana");
  return *gDatabase;
}

const Value& arg(Args args, std::size_t i) {
  static const Value none;
  return i < args.size() ? args[i] : none;
}

// What a host function was called for: the record highlighted in a register
// or edited in a form, with the window to open over.
struct Owner {
  Subject subject;
  QWidget* parent = nullptr;
  bool isForm = false;
};

std::string titleOf(const QWidget* w) { return w ? w->windowTitle().toStdString() : std::string(); }

Owner ownerOf(const Value& owner) {
  Owner o;
  const ObjectPtr& object = owner.asObject();
  if (const std::optional<long long> edited = ui::editedRecordOf(owner)) {
    o.isForm = true;
    o.subject.recno = *edited;
    o.subject.table = object->variable("WewnetrznyZbior").toText();
    o.subject.labels = FieldLabels::ofFormClass(Value(object->cls()));
    o.parent = ui::formDialogOf(owner);
  } else {
    o.subject.recno = ui::markedRecordOf(owner);
    o.subject.table = object->variable("cTabela").toText();
    o.subject.labels = FieldLabels::ofFormClass(object->variable("oOknoEdycji"));
    o.parent = ui::windowOf(owner);
  }
  o.subject.title = titleOf(o.parent);
  if (!o.parent) o.parent = ui::mainParent();
  return o;
}

// Back to where the window was opened from: a register's window active and
// its browser focused; with `reread`, its rows read again and `recno` (or
// its neighbour) highlighted.
void showAgain(const Value& owner, bool reread, long long recno) {
  if (QWidget* browser = ui::browserOf(owner)) {
    if (reread) {
      owner.asObject()->variable("Przegladarka").send("RefreshAll");
      if (recno) ui::highlightRecord(owner, recno);
    }
    browser->window()->activateWindow();
    browser->setFocus();
  } else if (QWidget* dialog = ui::formDialogOf(owner)) {
    dialog->activateWindow();
  }
}

// Historia(register or form).
Value recordHistory(Args args) {
  ui::guarded([&] {
    const Owner o = ownerOf(arg(args, 0));
    if (o.subject.recno == 0) {
      if (o.isForm)
        ui::tell("Nowy rekord nie ma jeszcze historii. Zapisz go, a jego zmiany będzie można obejrzeć w historii.");
      return;
    }
    openHistory(database(), o.subject, o.parent);
    showAgain(arg(args, 0), false, 0);
  });
  return Value(true);
}

// HistoriaRejestru(register): restored records show in it afterwards.
Value registerHistory(Args args) {
  const Value& plan = arg(args, 0);
  ui::guarded([&] {
    Owner o = ownerOf(plan);
    const long long marked = o.subject.recno;
    o.subject.recno = 0;
    openHistory(database(), o.subject, o.parent);
    showAgain(plan, true, marked);
  });
  return Value(true);
}

// UsunTrwale(register): the highlighted record erased for good, after its
// own question.
Value eraseForGood(Args args) {
  const Value& plan = arg(args, 0);
  bool erased = false;
  long long recno = 0;
  ui::guarded([&] {
    const Owner o = ownerOf(plan);
    recno = o.subject.recno;
    if (recno == 0) return;
    erased = askAndErase(database(), o.subject.table, recno, true);
  });
  showAgain(plan, erased, recno);
  return Value(erased);
}

// PotwierdzenieZgody(register or form).
Value consentConfirmationOf(Args args) {
  ui::guarded([&] {
    const Owner o = ownerOf(arg(args, 0));
    if (o.subject.recno == 0) {
      if (o.isForm) ui::tell("Potwierdzenie można wydrukować po zapisaniu zgody.");
      return;
    }
    rodo::print::previewRecord(consentConfirmation(database(), o.subject.recno, o.subject.labels), o.parent);
    showAgain(arg(args, 0), false, 0);
  });
  return Value(true);
}

}  // namespace

void install(rodo::data::Database& db) {
  gDatabase = &db;
  announce(protocol::kHistoria, recordHistory);
  announce(protocol::kHistoriaRejestru, registerHistory);
  announce(protocol::kUsunTrwale, eraseForGood);
  announce(protocol::kPotwierdzenieZgody, consentConfirmationOf);
}

void uninstall() {
  withdraw(protocol::kHistoria);
  withdraw(protocol::kHistoriaRejestru);
  withdraw(protocol::kUsunTrwale);
  withdraw(protocol::kPotwierdzenieZgody);
  gDatabase = nullptr;
}

}  // namespace rodo::history
