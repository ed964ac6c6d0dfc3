/*
 * Turns a constant RegisterSpec into a working register class. registerMethods binds the spec to
 * message names, and registerClass hands that table to the class function with disagreement as its
 * check. init builds the window step by step and leaves Przegladarka and WorkSpace on the object,
 * which usun reads back later. Printing, the card and the import only prepare arguments and pass
 * them to the parent class. The spec is captured by reference throughout, so it must outlive the
 * class made from it.
 */
#include "register_frame.h"

#include "rodo/runtime/functions.h"
#include "rodo/runtime/host.h"
#include "rodo/runtime/protocol.h"
#include "rodo/tables/tables.h"

namespace rodo::registers {
namespace {

// The separator goes only between lines: {"Data", "nadania"} gives "Data\rnadania", and a single
// line stays as it is.
std::string joinedHeader(std::span<const std::string_view> lines) {
  std::string header;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) header += '\r';
    header += lines[i];
  }
  return header;
}

// The block keeps its own copies of both texts, since it runs long after this call, when the
// views' storage need not exist any more.
Value titledAction(const Value& self, std::string_view message, std::string_view title) {
  return makeBlock(self, [message = std::string(message), title = std::string(title)](const Value& s, Args) {
    return s.send(message, title);
  });
}

Value plainAction(const Value& self, std::string_view message) {
  return makeBlock(self, [message = std::string(message)](const Value& s, Args) { return s.send(message); });
}

// Starts from the spec's class, not from the class of self, so a super send skips the register's
// own method of the same name and cannot loop back into it.
const ClassPtr& parentOf(const RegisterSpec& spec) { return spec.own()->parent(); }

// The browser's type letter of a field: "D" dates, "L" logical values, "C"
// every text.
std::string_view typeLetter(tables::Kind kind) {
  if (kind == tables::Kind::Date) return "D";
  if (kind == tables::Kind::Logical) return "L";
  return "C";
}

// The sort number of a field: its place among the table's sort fields,
// from 1; none for a field the browser does not sort by.
Value sortNumber(const tables::Table& table, std::string_view field) {
  // Comparing the Field addresses that findField returns, not the names, makes the match
  // independent of letter case.
  for (std::size_t i = 0; i < table.sortFields.size(); ++i)
    if (tables::findField(table, table.sortFields[i]) == tables::findField(table, field))
      return static_cast<int>(i + 1);
  return {};
}

// The filters as the browser's Filtry message carries them.
Value filtersMessage(std::span<const Filter> filters) {
  // Value arrays count from 1, hence the + 1 on each index. The shape is {label, {{field, from,
  // to, empty}, ...}}; the filter of authorizations ending within 30 days carries the single term
  // {"UP_DO", 0, 30, kPustaOdpada}.
  Value all = Value::array(filters.size());
  for (std::size_t i = 0; i < filters.size(); ++i) {
    const Filter& f = filters[i];
    Value terms = Value::array(f.terms.size());
    for (std::size_t t = 0; t < f.terms.size(); ++t) {
      const DateTerm& term = f.terms[t];
      // An open bound travels as an empty Value, which must stay distinct from 0, the bound that
      // means today.
      const auto bound = [](std::optional<int> days) { return days ? Value(*days) : Value(); };
      terms[t + 1] = Value::array({term.field, bound(term.fromDays), bound(term.toDays), term.empty});
    }
    all[i + 1] = Value::array({f.label, terms});
  }
  return all;
}

}  // namespace

// Answers the first mismatch found. init dereferences the table and each column's field without
// testing them, so it depends on this check having passed.
std::string disagreement(const RegisterSpec& spec) {
  const tables::Table* table = tables::find(spec.table);
  if (!table) return "Rejestr: nie ma tabeli " + std::string(spec.table) + ".";
  const auto missing = [&](std::string_view field) {
    return "Rejestr tabeli " + std::string(spec.table) + ": pole " + std::string(field) + " nie należy do tabeli.";
  };
  for (const Column& c : spec.columns)
    if (!tables::findField(*table, c.field)) return missing(c.field);
  for (std::string_view f : spec.questionFields)
    if (!tables::findField(*table, f)) return missing(f);
  // A place equal to the number of columns is valid and means after the last one; 0 means before
  // the first. With ten columns, 0 to 10 are accepted.
  for (const ComputedColumn& c : spec.computedColumns)
    if (c.after > spec.columns.size())
      return "Rejestr tabeli " + std::string(spec.table) + ": kolumna wyliczana po kolumnie, której nie ma.";
  for (const Filter& f : spec.filters)
    for (const DateTerm& term : f.terms) {
      // Existence is tested before the kind, because the kind is read through the pointer.
      const tables::Field* field = tables::findField(*table, term.field);
      if (!field) return missing(term.field);
      if (field->kind != tables::Kind::Date)
        return "Rejestr tabeli " + std::string(spec.table) + ": filtr „" + std::string(f.label) + "” dotyczy pola " +
               std::string(term.field) + ", które nie jest datą.";
    }
  // The search looks in the table's findFields: they are the text columns
  // the browser shows, no more and no fewer. The host's columns (the breach
  // clock) are computed, not stored, and are no part of this.
  const auto shownText = [&](std::string_view field) {
    // The columns were all found in the first loop, so f is not null here. A findFields name
    // unknown to the table therefore matches no column and is reported as not shown.
    for (const Column& c : spec.columns) {
      const tables::Field* f = tables::findField(*table, c.field);
      if (f == tables::findField(*table, field) && f->kind != tables::Kind::Date && f->kind != tables::Kind::Logical)
        return true;
    }
    return false;
  };
  const auto searched = [&](std::string_view field) {
    for (std::string_view s : table->findFields)
      if (tables::findField(*table, s) == tables::findField(*table, field)) return true;
    return false;
  };
  for (std::string_view f : table->findFields)
    if (!shownText(f))
      return "Rejestr tabeli " + std::string(spec.table) + ": pole " + std::string(f) +
             " jest przeszukiwane, a przeglądarka go nie pokazuje.";
  // The reverse direction: the loop above finds searched fields that are hidden, this one finds
  // shown text that the search would miss. Date and logical columns pass, as shownText is false
  // for them.
  for (const Column& c : spec.columns)
    if (shownText(c.field) && !searched(c.field))
      return "Rejestr tabeli " + std::string(spec.table) + ": kolumna " + std::string(c.field) +
             " jest pokazywana, a wyszukiwanie jej nie przeszukuje.";
  return {};
}

Value init(const RegisterSpec& spec, const Value& self, Args args) {
  const Value parent = args.empty() ? Value() : args[0];
  // 1. The window; nothing else is built when Plan refuses it.
  const Value made =
      sendSuper(parentOf(spec), self, "Init", parent, Value::array({780, 500}), spec.title, Value(), spec.windowNumber);
  // An answer that is not a logical value counts as a refusal too, and asLogical is reached only
  // for a logical one.
  if (!made.isLogical() || !made.asLogical()) return {};
  // 2.-3. The edit form's class and the table.
  self.set("oOknoEdycji", Value(spec.form()->shared_from_this()));
  // Has to be set before the browser is made, which reads the table name back from the object.
  self.set("cTabela", spec.table);
  // 4.-6. The browser over the table; its creation makes the table's work area current.
  Value browser = host::hostClass("PROSTAPRZEGLADARKA")
                      .send("new", self.get("drawingArea"), self, Value::array({5, 52}), Value(), self.get("cTabela"))
                      .send("create");
  self.set("Przegladarka", browser);
  browser.set("wiersze", spec.rows);
  // Taken while the browser's area is still the current one; usun selects it again before it
  // touches a record.
  self.set("WorkSpace", host::currentArea());
  // 7. The columns.
  const tables::Table& table = *tables::find(spec.table);
  // Adds the computed columns that belong after the given number of table columns. In the requests
  // register, `after` is 5, so the days left appear once TERMIN (i = 4) is added and before
  // PRZEDL. Columns sharing a place keep their order in the spec.
  const auto computedAfter = [&](std::size_t shown) {
    for (const ComputedColumn& c : spec.computedColumns)
      if (c.after == shown)
        browser.send("addColumn", makeBlock([text = c.text](Args) { return Value(text()); }), c.width,
                     joinedHeader(c.header), "C", Value(), Value());
  };
  computedAfter(0);
  for (std::size_t i = 0; i < spec.columns.size(); ++i) {
    const Column& c = spec.columns[i];
    // The dereference relies on disagreement, which has looked up the same name.
    const tables::Field& field = *tables::findField(table, c.field);
    const std::string_view type = typeLetter(field.kind);
    const Value accessor = host::fieldAccessor(c.field, type);
    const Value sort = sortNumber(table, c.field);
    if (field.kind == tables::Kind::Logical)
      browser.send("addColumn", accessor, c.width, joinedHeader(c.header), type, Value(), sort, true);
    else
      browser.send("addColumn", accessor, c.width, joinedHeader(c.header), type, Value(), sort);
    computedAfter(i + 1);
  }
  for (const HostColumn& c : spec.hostColumns)
    if (isAnnounced(c.function))
      browser.send("addColumn", call(c.function, self), c.width, joinedHeader(c.header), "C");
  // 8.-10. Row colours, row choice, and focus doing what marking a row does.
  browser.set("ColorBlock", plainAction(self, "ColorBlock"));
  // Must precede the button table below: Edytuj takes its action from the browser's itemSelected,
  // so choosing a row and pressing F4 run the same block.
  browser.set("ItemSelected", titledAction(self, "edytuj", spec.titleEdit));
  browser.set("setInputFocus", browser.get("itemMarked"));
  if (!spec.filters.empty()) browser.send(protocol::kFiltry, filtersMessage(spec.filters));
  // 11.-13. The buttons with their keys.
  Value frame = host::hostClass("RAMKAPRZYCISKOW").send("new", self.get("drawingArea"));
  self.set("Ramka", frame);
  struct Button {
    const char* caption;
    int image;
    Value action;
    long long key;
  };
  // The actions are messages to the register, so usun, drukuj and Importuj reach the methods of
  // registerMethods, while nowy, klonuj, edytuj and eksportuj, which it does not list, are left to
  // inherited ones.
  const Button buttons[] = {
      {"Nowy", 6, titledAction(self, "nowy", spec.titleNew), keys::kF2},
      {"Klonuj", 119, titledAction(self, "klonuj", spec.titleClone), keys::kF3},
      {"Edytuj", 8, browser.get("itemSelected"), keys::kF4},
      {"Drukuj", 4, plainAction(self, "drukuj"), keys::kF5},
      {"Eksport", 16, plainAction(self, "eksportuj"), keys::kCtrlE},
      {"Usuń", 12, plainAction(self, "usun"), keys::kF8},
      {"Import", 5, plainAction(self, "Importuj"), keys::kCtrlI},
  };
  for (const Button& b : buttons) {
    const Value button = frame.send("dodaj", b.caption, b.image, Value(), b.action);
    if (b.key) button.send("skrotKlawiszowy", b.key);
  }
  // The same condition decides in registerMethods whether karta exists, so keep the two together.
  // The breach register gives F6 to its own Obsługa button, which works only because it has no
  // cardTitle.
  if (!spec.cardTitle.empty())
    frame.send("dodaj", "Karta", 4, Value(), plainAction(self, "karta")).send("skrotKlawiszowy", keys::kF6);
  // The register's own host buttons come before those shared by every register; a button that is
  // not offered leaves no gap, as it is never added.
  const std::span<const module::HostButton> lists[] = {spec.hostButtons, module::kEveryRegister};
  for (const std::span<const module::HostButton> list : lists)
    for (const module::HostButton& b : list)
      if (module::offered(b))
        frame.send("dodaj", b.caption, b.image, Value(), module::hostButtonAction(self, b))
            .send("skrotKlawiszowy", b.key);
  frame.send("rozmiesc");
  // 14.-15.
  self.send("show");
  return self;
}

// Reads the current record, so the caller must have selected the right area. Fields holding "Abc
// " and "De " end the question with "Abc De?"; an empty field still leaves its joining blank.
std::string deleteQuestion(const RegisterSpec& spec) {
  std::string text(spec.question);
  for (std::size_t i = 0; i < spec.questionFields.size(); ++i) {
    if (i) text += ' ';
    text += trimBlanks(host::field(spec.questionFields[i]).toText());
  }
  return text + "?";
}

Value usun(const RegisterSpec& spec, const Value& self) {
  // Another window may have made its own area current since init, and both the question and the
  // deletion act on the current one.
  host::selectArea(static_cast<int>(self.get("WorkSpace").asInt()));
  // With no current record there is nothing to ask about or delete.
  if (host::atEnd()) return self;
  if (host::question(deleteQuestion(spec))) {
    host::deleteRecord();
    self.get("Przegladarka").send("RefreshAll");
  }
  return self;
}

Value drukuj(const RegisterSpec& spec, const Value& self) {
  // Each answer replaces `parameters`, so every setter has to answer the object that the next one
  // is sent to.
  Value parameters = evaluate("ParametryWydruku()").send("new");
  if (spec.landscape) parameters = parameters.send("OrientacjaPozioma");
  parameters = parameters.send("WysokoscCzcionki", 35).send("WartosciWWieluLiniach");
  sendSuper(parentOf(spec), self, "drukuj", Value(), parameters);
  return self;
}

Value karta(const RegisterSpec& spec, const Value& self) {
  sendSuper(parentOf(spec), self, "drukujKarte", spec.cardTitle);
  return self;
}

// Offers only the stored columns; host and computed columns have no field to import into. A pair
// looks like {"DATA", "Data\rnadania"}, with the header joined just as the browser gets it.
Value importuj(const RegisterSpec& spec, const Value& self) {
  Value columns = Value::array(spec.columns.size());
  for (std::size_t i = 0; i < spec.columns.size(); ++i)
    columns[i + 1] = Value::array({spec.columns[i].field, joinedHeader(spec.columns[i].header)});
  sendSuper(parentOf(spec), self, "importuj", columns);
  return self;
}

std::vector<module::MethodEntry> registerMethods(const RegisterSpec& spec, MethodFn colorBlock) {
  using K = MethodKind;
  std::vector<module::MethodEntry> methods = {
      {"init", K::Instance, [&spec](const Value& self, Args args) { return init(spec, self, args); }},
      {"usun", K::Instance, [&spec](const Value& self, Args) { return usun(spec, self); }},
      {"Drukuj", K::Instance, [&spec](const Value& self, Args) { return drukuj(spec, self); }},
      {"Importuj", K::Instance, [&spec](const Value& self, Args) { return importuj(spec, self); }},
  };
  if (!spec.cardTitle.empty())
    methods.push_back({"karta", K::Instance, [&spec](const Value& self, Args) { return karta(spec, self); }});
  // Registered even without a colour rule, because init always installs a block that sends
  // ColorBlock; the substitute answers an empty Value.
  methods.push_back({"colorBlock", K::Instance, colorBlock ? colorBlock : [](const Value&, Args) { return Value(); }});
  methods.push_back(module::initClassEntry());
  return methods;
}

// The check is passed as a function and reads the spec when called, so the spec has to be alive
// then, not just during this call.
Class* registerClass(module::ClassSlot& slot, std::string_view name, const RegisterSpec& spec,
                     std::span<const module::MethodEntry> methods) {
  return module::classFunction(slot, {name, "Plan", methods, [&spec] { return disagreement(spec); }});
}

}  // namespace rodo::registers
