// PROSTAPRZEGLADARKA: the browser of a work area. new(area, owner, {x, y},
// size or empty, table name), then create() opens the table (making its work
// area current) and shows the rows.
#include "browser.h"

#include "area_lease.h"
#include "browser_panel.h"
#include "browser_view.h"
#include "classes.h"
#include "controls.h"
#include "rodo/data/database.h"
#include "rodo/runtime/protocol.h"
#include "rodo/ui/geometry.h"
#include "rodo/ui/ui.h"

namespace rodo::ui::detail {
namespace {

// Lives from init on. view is null until create() and again once Qt has deleted the widget, so
// methods test it before each use.
struct BrowserState : NativeState {
  QPointer<QWidget> area;
  std::weak_ptr<Object> owner;              // the register; weak, since it holds the browser
  int x = 0, y = 0, width = 0, height = 0;  // no size: fill up and to the right
  std::string table;
  QPointer<BrowserView> view;
  // Settings given before create(), applied by it.
  int lines = 1;
  // Also kept after create(), because the accessors answer from here and not from the view.
  Value colorBlock, itemSelected, inputFocus;
  std::vector<BrowserColumn> columns;
  Value filters;
};

ClassPtr gClass;

BrowserState& stateOf(const Value& self) { return detail::stateOf<BrowserState>(self, "przeglądarki"); }

// For messages that make sense only with rows on screen; message is the name put into the error
// text.
BrowserView& viewOf(const Value& self, const char* message) {
  BrowserState& s = stateOf(self);
  if (!s.view) throw Error(std::string("Przeglądarka: ") + message + " wymaga wcześniejszego create()");
  return *s.view;
}

std::vector<BrowserFilter> filtersOf(const Value& message, const BrowserView& view);

// Shared by create() and makeBrowserOn(); the work area must already be open. Settings and columns
// go in before the panel is shown, the first row is highlighted after that, and the filters come
// last.
void showView(BrowserState& s, int areaNumber) {
  // The panel takes the browser's place: the search strip on top, the rows
  // below it.
  auto* panel = new BrowserPanel(areaNumber, s.area);
  BrowserView* view = panel->view();
  s.view = view;
  view->setLines(s.lines);
  view->browserModel()->setColorBlock(s.colorBlock);
  view->setItemSelected(s.itemSelected);
  view->setInputFocus(s.inputFocus);
  // The waiting columns are moved out and the list emptied; from now on addColumn hands columns
  // straight to the view.
  for (BrowserColumn& c : s.columns) view->addColumn(std::move(c));
  s.columns.clear();
  // One missing dimension is enough: {300, 0} fills the area just as no size does.
  const bool fill = s.width <= 0 || s.height <= 0;
  place(s.area, panel, s.x, s.y, s.width, s.height, fill ? Anchor::FillUpRight : Anchor::Fixed);
  panel->show();
  view->highlightRecord(0);  // the first row, made current
  // Filters given before create() can only be checked now, since their fields are looked up in the
  // definition of the view's table.
  if (!s.filters.isNil()) panel->setFilters(filtersOf(s.filters, *view));
  s.filters = Value();
}

// Nil means no bound on that side of the range, which differs from a bound of 0 days.
std::optional<int> daysOf(const Value& value) {
  if (value.isNil()) return std::nullopt;
  return intOf(value, 0, "liczby dni filtra");
}

// The Filtry message (protocol::kFiltry) read into the panel's filters; an
// Error naming what is wrong, before anything is shown.
std::vector<BrowserFilter> filtersOf(const Value& message, const BrowserView& view) {
  if (!message.isArray()) throw Error("Filtry przeglądarki: oczekiwano tablicy filtrów");
  const tables::Table& table = view.browserModel()->area().definition();
  std::vector<BrowserFilter> filters;
  // Run-time arrays count from 1, so i is both the index and the position named in the error.
  for (std::size_t i = 1; i <= message.size(); ++i) {
    const Value& f = message[i];
    if (!f.isArray() || f.size() != 2 || !f[1].isText() || !f[2].isArray())
      throw Error("Filtry przeglądarki: filtr " + std::to_string(i) + " nie jest parą {nazwa, warunki}");
    BrowserFilter filter{qs(f[1].asText()), {}};
    for (std::size_t t = 1; t <= f[2].size(); ++t) {
      const Value& term = f[2][t];
      if (!term.isArray() || term.size() != 4 || !term[1].isText())
        throw Error("Filtry przeglądarki: warunek filtra „" + f[1].asText() + "” nie ma postaci {pole, od, do, pusta}");
      // Blanks around the field name are ignored, and the range below takes the name as the table
      // definition spells it. A field that is unknown or not a date is refused here, before a
      // query could use it.
      const tables::Field* field = tables::findField(table, trimBlanks(term[1].asText()));
      if (!field || field->kind != tables::Kind::Date)
        throw Error("Filtr „" + f[1].asText() + "”: " + term[1].asText() + " nie jest polem daty tabeli " +
                    std::string(table.name));
      rodo::data::DateRange range;
      range.field = std::string(field->name);
      range.fromDays = daysOf(term[2]);
      range.toDays = daysOf(term[3]);
      // kPustaOdpada is the default handed to intOf; a number outside the three kinds is an error
      // and is not quietly treated as one of them.
      switch (intOf(term[4], protocol::kPustaOdpada, "rodzaju pustej daty")) {
        case protocol::kPustaOdpada:
          range.empty = rodo::data::DateRange::Empty::Excluded;
          break;
        case protocol::kPustaPasuje:
          range.empty = rodo::data::DateRange::Empty::Included;
          break;
        case protocol::kTylkoPusta:
          range.empty = rodo::data::DateRange::Empty::Only;
          break;
        default:
          throw Error("Filtr „" + f[1].asText() + "”: nieznany rodzaj pustej daty");
      }
      filter.terms.push_back(std::move(range));
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

// Reads addColumn's arguments by position: block, width, header, type, then sort number at index 5
// and the logical mark at index 6; index 4 is not read. Negative widths and sort numbers become 0,
// and the model does not call the block of a column of width 0.
BrowserColumn columnOf(Args args) {
  BrowserColumn c;
  c.accessor = arg(args, 0);
  if (!c.accessor.isBlock()) throw Error("addColumn: pierwszym argumentem musi być blok odczytu pola");
  c.width = std::max(0, intOf(arg(args, 1), 10, "szerokości kolumny"));
  c.header = arg(args, 2).toText();
  const std::string type = arg(args, 3).isText() ? arg(args, 3).asText() : std::string("C");
  // Only the first letter counts, in upper case: "num" gives 'N', an empty text 'C'. The cast is
  // needed because toupper is undefined for negative char values.
  c.type = type.empty() ? 'C' : static_cast<char>(std::toupper(static_cast<unsigned char>(type[0])));
  c.sortNumber = std::max(0, intOf(arg(args, 5), 0, "numeru sortowania"));
  c.logical = arg(args, 6).isLogical() && arg(args, 6).asLogical();
  return c;
}

}  // namespace

// Also null before create() and after the widget is gone, so callers must test the result.
BrowserView* browserViewOf(const Value& browser) {
  if (!browser.isObject()) return nullptr;
  auto* s = browser.asObject()->native<BrowserState>();
  return s ? s->view.data() : nullptr;
}

// Bypasses init and takes no lease on the area: whoever opened it must keep it open while the
// browser is in use. As the view is set here, a later create() on the object does nothing.
Value makeBrowserOn(QWidget* area, int areaNumber, int x, int y) {
  auto object = std::make_shared<Object>(browserClass());
  auto state = std::make_shared<BrowserState>();
  state->area = area;
  state->x = x;
  state->y = y;
  object->setNative(state);
  showView(*state, areaNumber);
  return Value(ObjectPtr(object));
}

// The methods are shared by all browser objects, so each finds its own state through self.
ClassPtr browserClass() {
  return onceClass(gClass, "PROSTAPRZEGLADARKA", rootClass(), [](Class& c) {
    c.addMethod("init", MethodKind::Instance, answeringSelf([](const Value& self, Args args) {
                  // Filled as a local and attached in the last step, so an init that fails leaves
                  // no half-filled state on the object.
                  auto state = std::make_shared<BrowserState>();
                  state->area = areaWidget(arg(args, 0));
                  if (!state->area) throw Error("PROSTAPRZEGLADARKA: pierwszym argumentem musi być obszar rysowania");
                  if (arg(args, 1).isObject()) state->owner = arg(args, 1).asObject();
                  const Pair pos = pairOf(arg(args, 2), "położenia {x, y}");
                  state->x = pos.first;
                  state->y = pos.second;
                  // Without a pair the size stays 0 by 0, which showView() reads as filling the
                  // area.
                  if (isPair(arg(args, 3))) {
                    const Pair size = pairOf(arg(args, 3), "rozmiaru {szerokość, wysokość}");
                    state->width = size.first;
                    state->height = size.second;
                  }
                  if (!arg(args, 4).isText() || trimBlanks(arg(args, 4).asText()).empty())
                    throw Error("PROSTAPRZEGLADARKA: brak nazwy tabeli");
                  state->table = std::string(trimBlanks(arg(args, 4).asText()));
                  self.asObject()->setNative(std::move(state));
                }));
    c.addMethod("create", MethodKind::Instance, answeringSelf([](const Value& self, Args) {
                  BrowserState& s = stateOf(self);
                  // A repeated create() must not open a second work area or put a second panel
                  // over the first.
                  if (s.view) return;
                  if (!s.area) throw Error("Obszar rysowania przeglądarki już nie istnieje");
                  // The local hold keeps the area open while the view is built; if showView()
                  // throws, letting go of it closes the area again.
                  AreaHold hold = AreaLease::open(s.table);  // now current
                  showView(s, hold->number());
                  // The view takes the hold over, so the area stays open as long as the view or
                  // another sharer keeps it.
                  s.view->holdArea(std::move(hold));
                }));
    c.addMethod("addColumn", MethodKind::Instance, answeringSelf([](const Value& self, Args args) {
                  BrowserState& s = stateOf(self);
                  // Read before anything is stored, so a faulty column leaves the browser
                  // unchanged.
                  BrowserColumn column = columnOf(args);
                  if (s.view)
                    s.view->addColumn(std::move(column));
                  else
                    s.columns.push_back(std::move(column));
                }));
    c.addMethod(std::string(protocol::kFiltry), MethodKind::Instance, answeringSelf([](const Value& self, Args args) {
                  BrowserState& s = stateOf(self);
                  if (!s.view) {
                    // Stored unread: a mistake in filters given this early is reported by
                    // create().
                    s.filters = arg(args, 0);
                    return;
                  }
                  // The whole message is read before the panel is touched, so an error leaves the
                  // present filters in force.
                  std::vector<BrowserFilter> filters = filtersOf(arg(args, 0), *s.view);
                  if (BrowserPanel* panel = panelOf(s.view)) panel->setFilters(std::move(filters));
                }));
    c.addMethod("RefreshAll", MethodKind::Instance,
                answeringSelf([](const Value& self, Args) { viewOf(self, "RefreshAll").refreshAll(); }));
    c.addMethod("setFocus", MethodKind::Instance,
                answeringSelf([](const Value& self, Args) { viewOf(self, "setFocus").setFocus(); }));
    c.addMethod("wiersze", MethodKind::Setter, [](const Value& self, Args args) -> Value {
      BrowserState& s = stateOf(self);
      // The corrected number is stored, so after setting 0 the accessor answers 1.
      s.lines = std::max(1, intOf(arg(args, 0), 1, "liczby wierszy"));
      if (s.view) s.view->setLines(s.lines);
      return {};
    });
    c.addMethod("wiersze", MethodKind::Accessor, [](const Value& self, Args) -> Value { return stateOf(self).lines; });
    c.addMethod("ColorBlock", MethodKind::Setter, [](const Value& self, Args args) -> Value {
      BrowserState& s = stateOf(self);
      s.colorBlock = arg(args, 0);
      if (s.view) {
        s.view->browserModel()->setColorBlock(s.colorBlock);
        // The model announces the change only when it has rows and columns; this asks for a
        // repaint in either case.
        s.view->viewport()->update();
      }
      return {};
    });
    c.addMethod("ColorBlock", MethodKind::Accessor,
                [](const Value& self, Args) -> Value { return stateOf(self).colorBlock; });
    c.addMethod("ItemSelected", MethodKind::Setter, [](const Value& self, Args args) -> Value {
      BrowserState& s = stateOf(self);
      s.itemSelected = arg(args, 0);
      if (s.view) s.view->setItemSelected(s.itemSelected);
      return {};
    });
    c.addMethod("itemSelected", MethodKind::Accessor,
                [](const Value& self, Args) -> Value { return stateOf(self).itemSelected; });
    c.addMethod("setInputFocus", MethodKind::Setter, [](const Value& self, Args args) -> Value {
      BrowserState& s = stateOf(self);
      s.inputFocus = arg(args, 0);
      if (s.view) s.view->setInputFocus(s.inputFocus);
      return {};
    });
    c.addMethod("setInputFocus", MethodKind::Accessor,
                [](const Value& self, Args) -> Value { return stateOf(self).inputFocus; });
    // This and WorkArea need the live view and raise an error before create(), unlike the
    // accessors above, which answer from the stored state.
    c.addMethod("itemMarked", MethodKind::Accessor,
                [](const Value& self, Args) -> Value { return viewOf(self, "itemMarked").itemMarked(); });
    c.addMethod("WorkArea", MethodKind::Accessor,
                [](const Value& self, Args) -> Value { return viewOf(self, "WorkArea").browserModel()->areaNumber(); });
  });
}

}  // namespace rodo::ui::detail
