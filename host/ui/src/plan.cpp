// Plan: the register window. Init(parent, {w, h}, title, empty, window
// number) opens the window (false when that window number is open already);
// nowy, klonuj and edytuj open the edit form of oOknoEdycji on WorkSpace;
// drukuj prints the browser; eksportuj exports its rows to a file;
// show shows the window.
#include <QApplication>

#include "browser.h"
#include "browser_panel.h"
#include "browser_view.h"
#include "classes.h"
#include "edit_form.h"
#include "host_class.h"
#include "plan_window.h"
#include "rodo/data/controller.h"
#include "rodo/data/database.h"
#include "rodo/data/view.h"
#include "rodo/exchange/import.h"
#include "rodo/print/area_cursor.h"
#include "rodo/print/print.h"
#include "rodo/runtime/help_topic.h"
#include "rodo/ui/ui.h"

namespace rodo::ui {
namespace detail {
namespace {

// The native part of a Plan object. The window pointer turns null once the window is destroyed,
// while the title stays behind so that a print job can still be named.
struct PlanState : NativeState {
  QPointer<PlanWindow> window;
  std::string title;
};

ClassPtr gClass;

// Null for a value that is not an object and for a Plan whose Init has not opened a window;
// callers take null to mean that there is no register window.
PlanState* planStateOf(const Value& self) { return self.isObject() ? self.asObject()->native<PlanState>() : nullptr; }

Value init(const Value& self, Args args) {
  const int number = intOf(arg(args, 4), 0, "numeru okna");
  // The window with this number comes to the front instead, restored first if minimized. This
  // object gets no state and no drawingArea from the call, so the caller must heed the false.
  if (PlanWindow* open = PlanWindow::find(number)) {
    if (open->isMinimized()) open->showNormal();
    open->raise();
    open->activateWindow();
    return Value(false);
  }
  // A missing or malformed size falls back to 780 by 500; the isPair test keeps pairOf from
  // throwing.
  const Pair size = isPair(arg(args, 1)) ? pairOf(arg(args, 1), "rozmiaru okna") : Pair{780, 500};
  QWidget* parent = areaWidget(arg(args, 0));
  // The new window belongs to the top-level window around the given area, or to the main parent
  // when there is no area.
  parent = parent ? parent->window() : mainParent();
  auto* window = new PlanWindow(number, parent);
  auto state = std::make_shared<PlanState>();
  state->window = window;
  state->title = arg(args, 2).toText();
  window->setWindowTitle(qs(state->title));
  window->setProperty(kHelpTopicProperty, qs(self.asObject()->cls()->name()));
  window->applySize(size.first, size.second);
  self.asObject()->setNative(state);
  self.asObject()->setVariable("drawingArea", wrapArea(window->drawingArea()));
  window->keep(self);  // the window keeps its object alive until it closes
  return Value(true);
}

// New passes record 0 to the form. Clone and Edit both need an existing record and differ only in
// the extra true that Clone sends.
enum class FormMode { New, Clone, Edit };

// Checks the form class and work area first, makes that area current on the right record, then
// sends new to the form class. Whatever happens in the form, the Refresh guard brings the register
// up to date afterwards. Answers self, also when there was no record to open.
Value openForm(const Value& self, Args args, FormMode mode) {
  Object& o = *self.asObject();
  const Value formClass = o.variable("oOknoEdycji");
  if (!formClass.isClass()) throw Error("Rejestr nie ma klasy formularza edycji (oOknoEdycji)");
  const int workspace = intOf(o.variable("WorkSpace"), 0, "numeru obszaru roboczego");
  rodo::data::Database& db = database();
  rodo::data::WorkArea* area = db.area(workspace);
  if (!area) throw Error("Obszar roboczy rejestru nie jest otwarty");
  const Value browser = o.variable("Przegladarka");
  // A guarded pointer, as the browser may be destroyed while the form is open.
  QPointer<BrowserView> view = browserViewOf(browser);

  db.select(workspace);
  long long record = 0;
  if (mode != FormMode::New) {
    // The browser's highlighted record counts, not the area's position; the area's own record
    // number is used only without a browser.
    record = view ? view->browserModel()->marked() : area->recno();
    if (record == 0) return self;  // an empty table: nothing to clone or edit
  }
  area->goTo(record);

  // The form works on the area even if the window closes meanwhile.
  const AreaHold hold = view ? view->areaHold() : nullptr;
  const Value title = arg(args, 0);
  long long saved = 0;
  // Its destructor runs on the normal return and also when the form throws. It holds references,
  // so it sees the value of saved set after its construction and a view that has become null. Keep
  // it declared after hold: locals are destroyed in reverse order, so the area is still held
  // during the refresh.
  struct Refresh {
    QPointer<BrowserView>& view;
    long long& saved;
    int workspace;
    ~Refresh() {
      // An exception leaving a destructor would end the program, so errors of the refresh stop
      // here and the form's own error goes on to the caller.
      try {
        if (view) {
          view->refreshAll();
          // Comes after refreshAll so that a newly added record is already among the rows. saved
          // is still 0 when the form threw.
          if (saved) view->highlightRecord(saved);
          // Back to the register: its window active, the browser focused.
          view->window()->activateWindow();
          view->setFocus();
        }
        // The form may have made another area current; the register's is selected again if it is
        // still open.
        rodo::data::Database& db = database();
        if (db.area(workspace)) db.select(workspace);
      } catch (const std::exception&) {
      }
    }
  } refresh{view, saved, workspace};
  const Value form = mode == FormMode::Clone ? formClass.send("new", title, workspace, record, browser, true)
                                             : formClass.send("new", title, workspace, record, browser);
  saved = savedRecordOf(form);
  return self;
}

}  // namespace

// The record printout of the area's current record from the columns of a
// register's printout.
rodo::print::RecordJob recordCardOf(const rodo::print::PrintJob& table, const std::string& title) {
  rodo::print::RecordJob card;
  // A title "Karta" on record 12 becomes "Karta nr 12".
  card.title = title + " nr " + std::to_string(table.area->recno());
  card.heading = table.heading;
  std::vector<QString> cells;
  // Reads the record the area stands on, so the caller has to position the area before calling.
  rodo::print::AreaCursor cursor(*table.area, table.columns);
  cursor.read(cells);
  // Stops at the shorter of the two lists, so a column without a cell gets no entry.
  for (std::size_t i = 0; i < table.columns.size() && i < cells.size(); ++i) {
    // Works on a copy, leaving the table's header as it is. A carriage return in a header becomes
    // a space: "Data\rwpisu" turns into the label "Data wpisu".
    std::string label = table.columns[i].header;
    for (char& ch : label)
      if (ch == '\r') ch = ' ';
    card.entries.push_back({label, utf8(cells[i])});
  }
  return card;
}

ClassPtr planClass() {
  return onceClass(gClass, "Plan", rootClass(), [](Class& c) {
    c.addVariable("oOknoEdycji");
    c.addVariable("cTabela", Value(""));
    c.addVariable("Przegladarka");
    c.addVariable("WorkSpace", Value(0));
    c.addVariable("Ramka");
    c.addVariable("drawingArea");
    // Registered without answeringSelf because its true or false has to reach the caller.
    c.addMethod("Init", MethodKind::Instance, init);
    c.addMethod("nowy", MethodKind::Instance,
                [](const Value& self, Args args) { return openForm(self, args, FormMode::New); });
    c.addMethod("klonuj", MethodKind::Instance,
                [](const Value& self, Args args) { return openForm(self, args, FormMode::Clone); });
    c.addMethod("edytuj", MethodKind::Instance,
                [](const Value& self, Args args) { return openForm(self, args, FormMode::Edit); });
    c.addMethod("drukuj", MethodKind::Instance, answeringSelf([](const Value& self, Args args) {
                  const Value browser = self.asObject()->variable("Przegladarka");
                  // The printout walks the area even if the window closes meanwhile.
                  const BrowserView* shown = browserViewOf(browser);
                  // Stays in scope until the method ends, so it covers the whole preview; the job
                  // holds only a plain pointer to the area.
                  const AreaHold hold = shown ? shown->areaHold() : nullptr;
                  const rodo::print::PrintJob job = printJobOf(self, arg(args, 1));
                  rodo::print::preview(job, windowOf(self));
                  // The browser is looked up again, since it may have gone during the preview and
                  // the earlier pointer would then dangle. Printing moves the area, so the
                  // highlighted record is made current again.
                  if (BrowserView* view = browserViewOf(browser)) view->browserModel()->makeMarkedCurrent();
                }));
    // drukujKarte(title): the record printout of the highlighted record, each
    // column of the browser as a label over its value, as "Karta naruszenia"
    // prints; the title gets the record's number.
    c.addMethod("drukujKarte", MethodKind::Instance, answeringSelf([](const Value& self, Args args) {
                  const Value browser = self.asObject()->variable("Przegladarka");
                  const BrowserView* shown = browserViewOf(browser);
                  // Without a browser nothing is printed and no error is raised, whereas drukuj
                  // gets an Error from printJobOf.
                  if (!shown) return;
                  const AreaHold hold = shown->areaHold();
                  const rodo::print::PrintJob table = printJobOf(self, Value());
                  // Has to precede recordCardOf, which takes the title's number and the cells from
                  // the current record.
                  shown->browserModel()->makeMarkedCurrent();
                  // No record is current, as in an empty table, so there is no card to print.
                  if (table.area->atEnd()) return;
                  const rodo::print::RecordJob card = recordCardOf(table, arg(args, 0).toText());
                  rodo::print::previewRecord(card, windowOf(self));
                  if (BrowserView* view = browserViewOf(browser)) view->browserModel()->makeMarkedCurrent();
                }));
    c.addMethod("eksportuj", MethodKind::Instance, [](const Value& self, Args) { return exportBrowser(self); });
    // importuj({{field, header}, ...}): the browser's columns, for matching a file's header.
    c.addMethod("importuj", MethodKind::Instance, answeringSelf([](const Value& self, Args args) {
                  Object& o = *self.asObject();
                  std::vector<rodo::exchange::RegisterColumn> columns;
                  // Entries that are not arrays of at least two elements are skipped: {{"A", "B"},
                  // "C"} gives one column, field A with header B. With no list, columns stays
                  // empty.
                  if (const Value list = arg(args, 0); list.isArray())
                    for (std::size_t i = 1; i <= list.size(); ++i)
                      if (list[i].isArray() && list[i].size() >= 2)
                        columns.push_back({list[i][1].toText(), list[i][2].toText()});
                  const Value browser = o.variable("Przegladarka");
                  // Guarded, because the window may close during the import; the hold below keeps
                  // the area for that time.
                  QPointer<BrowserView> view = browserViewOf(browser);
                  const AreaHold hold = view ? view->areaHold() : nullptr;
                  const rodo::exchange::ImportOutcome outcome =
                      rodo::exchange::importInto(database(), o.variable("oOknoEdycji"), columns, windowOf(self));
                  // Rows may have been added, so the list is read afresh before the highlighted
                  // record is made current.
                  if (view) {
                    view->refreshAll();
                    view->browserModel()->makeMarkedCurrent();
                  }
                  // An empty message means there is nothing to tell the user.
                  if (!outcome.message.empty()) tell(outcome.message);
                }));
    c.addMethod("show", MethodKind::Instance, answeringSelf([](const Value& self, Args) {
                  PlanState* s = planStateOf(self);
                  // Covers both an object whose Init never opened a window and one whose window
                  // has since been destroyed.
                  if (!s || !s->window) throw Error("Okno rejestru nie istnieje");
                  s->window->show();
                  s->window->raise();
                  s->window->activateWindow();
                  // Puts the keyboard in the list at once; a register without a browser is simply
                  // shown.
                  if (BrowserView* view = browserViewOf(self.asObject()->variable("Przegladarka"))) view->setFocus();
                }));
    c.addMethod("close", MethodKind::Instance, answeringSelf([](const Value& self, Args) {
                  // Closing a register that has no window, or no longer has one, does nothing.
                  if (PlanState* s = planStateOf(self); s && s->window) s->window->close();
                }));
  });
}

void closeAllPlanWindows() {
  // Deletion sends no close event, so a window has no chance to refuse.
  for (PlanWindow* w : PlanWindow::all()) delete w;
}

}  // namespace detail

// Null when the value is not an opened register or its window has been destroyed.
QWidget* windowOf(const Value& plan) {
  detail::PlanState* s = detail::planStateOf(plan);
  return s ? s->window.data() : nullptr;
}

// 0 stands for no record: not a register, no browser, or nothing highlighted.
long long markedRecordOf(const Value& plan) {
  if (!detail::planStateOf(plan)) return 0;
  const detail::BrowserView* view = detail::browserViewOf(plan.asObject()->variable("Przegladarka"));
  return view ? view->browserModel()->marked() : 0;
}

QWidget* browserOf(const Value& plan) {
  if (!detail::planStateOf(plan)) return nullptr;
  return detail::browserViewOf(plan.asObject()->variable("Przegladarka"));
}

// Does nothing for a value without a register window or browser, unlike setViewOf, which throws.
void highlightRecord(const Value& plan, long long recno) {
  if (!detail::planStateOf(plan)) return;
  if (detail::BrowserView* view = detail::browserViewOf(plan.asObject()->variable("Przegladarka")))
    view->highlightRecord(recno);
}

void chooseHighlighted(const Value& plan) {
  if (!detail::planStateOf(plan)) return;
  if (detail::BrowserView* view = detail::browserViewOf(plan.asObject()->variable("Przegladarka")))
    view->chooseCurrent();
}

std::optional<long long> editedRecordOf(const Value& form) { return detail::editedRecordOf(form); }
QWidget* formDialogOf(const Value& form) { return detail::dialogOf(form); }

// Gathers title, columns, area and heading from the register's browser. The caller must hold the
// area for as long as it uses the job, as drukuj does. On return the browser's area is the current
// one, a change callers have to expect.
rodo::print::PrintJob printJobOf(const Value& plan, const Value& parameters) {
  detail::PlanState* s = detail::planStateOf(plan);
  if (!s) throw Error("Wydruk: obiekt nie jest oknem rejestru");
  detail::BrowserView* view = detail::browserViewOf(plan.asObject()->variable("Przegladarka"));
  if (!view) throw Error("Wydruk: rejestr nie ma przeglądarki");
  detail::BrowserModel& model = *view->browserModel();
  rodo::print::PrintJob job;
  // The title shown on the window wins; the one given to Init serves once the window is gone.
  job.title = s->window ? detail::utf8(s->window->windowTitle()) : s->title;
  // A column of type N goes into the job as C; other types pass unchanged. The accessor goes
  // along, so values are fetched while printing, not here.
  for (const detail::BrowserColumn& c : model.columns())
    job.columns.push_back({c.header, c.width, c.type == 'N' ? 'C' : c.type, c.logical, c.accessor, c.sortNumber});
  job.area = &model.area();
  job.parameters = parameters;
  // Done before the select below, which must stay the last step that can affect the current area.
  job.heading = rodo::data::controllerHeading(rodo::data::readController(database()));
  // The column accessors read the current work area.
  database().select(model.areaNumber());
  return job;
}

// Throws when there is no register or browser, so a caller can't believe that a view was applied
// when none was.
void setViewOf(const Value& plan, const rodo::data::View& view) {
  if (!detail::planStateOf(plan)) throw Error("Widok: obiekt nie jest oknem rejestru");
  detail::BrowserView* shown = detail::browserViewOf(plan.asObject()->variable("Przegladarka"));
  if (!shown) throw Error("Widok: rejestr nie ma przeglądarki");
  shown->setView(view, true);
  // Keeps the search shown in the panel in step with the view just set; a browser outside a panel
  // needs nothing more.
  if (detail::BrowserPanel* panel = detail::panelOf(shown)) panel->showSearchOf(view);
}

}  // namespace rodo::ui
