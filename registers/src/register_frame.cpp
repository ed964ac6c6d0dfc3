#include "register_frame.h"

#include "rodo/runtime/functions.h"
#include "rodo/runtime/host.h"

namespace rodo::registers {
namespace {

std::string joinedHeader(std::span<const std::string_view> lines) {
  std::string header;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) header += '\r';
    header += lines[i];
  }
  return header;
}

Value titledAction(const Value& self, std::string_view message, std::string_view title) {
  return makeBlock(self, [message = std::string(message), title = std::string(title)](const Value& s, Args) {
    return s.send(message, title);
  });
}

Value plainAction(const Value& self, std::string_view message) {
  return makeBlock(self, [message = std::string(message)](const Value& s, Args) { return s.send(message); });
}

const ClassPtr& parentOf(const RegisterSpec& spec) { return spec.own()->parent(); }

}  // namespace

Value init(const RegisterSpec& spec, const Value& self, Args args) {
  const Value parent = args.empty() ? Value() : args[0];
  // 1. The window; nothing else is built when Plan refuses it.
  const Value made = sendSuper(parentOf(spec), self, "Init", parent, Value::array({780, 500}),
                               spec.title, Value(), spec.windowNumber);
  if (!made.isLogical() || !made.asLogical()) return {};
  // 2.-3. The edit form's class and the table.
  self.set("oOknoEdycji", Value(spec.form()->shared_from_this()));
  self.set("cTabela", spec.table);
  // 4.-6. The browser over the table; its creation makes the table's work area current.
  Value browser = host::hostClass("PROSTAPRZEGLADARKA")
                      .send("new", self.get("drawingArea"), self, Value::array({5, 52}), Value(),
                            self.get("cTabela"))
                      .send("create");
  self.set("Przegladarka", browser);
  browser.set("wiersze", spec.rows);
  self.set("WorkSpace", host::currentArea());
  // 7. The columns.
  for (const Column& c : spec.columns) {
    const Value accessor = host::fieldAccessor(c.field, c.type);
    const Value sort = c.sort ? Value(*c.sort) : Value();
    if (c.logical)
      browser.send("addColumn", accessor, c.width, joinedHeader(c.header), c.type, Value(), sort, true);
    else
      browser.send("addColumn", accessor, c.width, joinedHeader(c.header), c.type, Value(), sort);
  }
  // 8.-10. Row colours, row choice, and focus doing what marking a row does.
  browser.set("ColorBlock", plainAction(self, "ColorBlock"));
  browser.set("ItemSelected", titledAction(self, "edytuj", spec.titleEdit));
  browser.set("setInputFocus", browser.get("itemMarked"));
  // 11.-13. The five buttons with their keys.
  Value frame = host::hostClass("RAMKAPRZYCISKOW").send("new", self.get("drawingArea"));
  self.set("Ramka", frame);
  struct Button {
    const char* caption;
    int image;
    Value action;
    int key;
  };
  const Button buttons[] = {
      {"Nowy", 6, titledAction(self, "nowy", spec.titleNew), 65649},
      {"Klonuj", 119, titledAction(self, "klonuj", spec.titleClone), 65650},
      {"Edytuj", 8, browser.get("itemSelected"), 65651},
      {"Drukuj", 4, plainAction(self, "drukuj"), 65652},
      {"Usuń", 12, plainAction(self, "usun"), 65655},
  };
  for (const Button& b : buttons)
    frame.send("dodaj", b.caption, b.image, Value(), b.action).send("skrotKlawiszowy", b.key);
  frame.send("rozmiesc");
  // 14.-15.
  self.send("show");
  return self;
}

std::string deleteQuestion(const RegisterSpec& spec) {
  std::string text(spec.question);
  for (std::size_t i = 0; i < spec.questionFields.size(); ++i) {
    if (i) text += ' ';
    text += trimBlanks(host::field(spec.questionFields[i]).toText());
  }
  return text + "?";
}

Value usun(const RegisterSpec& spec, const Value& self) {
  host::selectArea(static_cast<int>(self.get("WorkSpace").asInt()));
  if (host::atEnd()) return self;
  if (host::question(deleteQuestion(spec))) {
    host::deleteRecord();
    self.get("Przegladarka").send("RefreshAll");
  }
  return self;
}

Value drukuj(const RegisterSpec& spec, const Value& self) {
  Value parameters = evaluate("ParametryWydruku()").send("new");
  if (spec.landscape) parameters = parameters.send("OrientacjaPozioma");
  parameters = parameters.send("WysokoscCzcionki", 35).send("WartosciWWieluLiniach");
  sendSuper(parentOf(spec), self, "drukuj", Value(), parameters);
  return self;
}

}  // namespace rodo::registers
