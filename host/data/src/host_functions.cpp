// The host data functions the registers module calls by name. They work on
// the current work area of the database that announced them.
#include <iterator>
#include <vector>

#include "catalog.h"
#include "engine.h"
#include "field_values.h"
#include "rodo/data/database.h"
#include "rodo/runtime/functions.h"
#include "rodo/runtime/object.h"
#include "xql.h"

namespace rodo::data {
namespace {

// The database whose functions are announced now, and what it announced;
// only it withdraws them.
Database* announcer = nullptr;
std::vector<NamedFunction> announced;

const Value& arg(Args args, std::size_t i) {
  static const Value none;
  return i < args.size() ? args[i] : none;
}

const std::string& textArg(Args args, std::size_t i, const char* function) {
  const Value& v = arg(args, i);
  if (!v.isText())
    throw Error(std::string("Funkcja ") + function + " oczekuje tekstu jako argumentu nr " + std::to_string(i + 1) +
                ", a otrzymała: " + v.kindName() + ".");
  return v.asText();
}

long long numberArg(Args args, std::size_t i, const char* function) {
  const Value& v = arg(args, i);
  if (!v.isNumber())
    throw Error(std::string("Funkcja ") + function + " oczekuje liczby jako argumentu nr " + std::to_string(i + 1) +
                ", a otrzymała: " + v.kindName() + ".");
  return v.asInt();
}

// FORCERECLOCK's give-up: what the caller does next is its own to tell.
const char* const kLockedByOther =
    "Rekord jest zablokowany przez innego użytkownika; nie udało się go zablokować w wyznaczonym czasie.";

}  // namespace

void Database::announceFunctions(std::function<void(const std::string&)> tell) {
  auto say = [tell = std::move(tell)](const std::string& text) {
    if (tell) tell(text);
  };
  const NamedFunction functions[] = {
      {"WORKAREA", [this](Args) { return Value(currentNumber()); }},
      {"SELECTAREA",
       [this](Args a) {
         select(static_cast<int>(numberArg(a, 0, "SELECTAREA")));
         return Value();
       }},
      {"ATEND", [this](Args) { return Value(current().atEnd()); }},
      {"RECORDNUMBER", [this](Args) { return Value(current().recno()); }},
      {"GOTORECORD",
       [this](Args a) {
         current().goTo(numberArg(a, 0, "GOTORECORD"));
         return Value();
       }},
      {"FIELDGET", [this](Args a) { return current().field(textArg(a, 0, "FIELDGET")); }},
      {"FIELDPUT",
       [this](Args a) {
         current().setField(textArg(a, 0, "FIELDPUT"), arg(a, 1));
         return Value();
       }},
      // Both read the record again once its lock is newly taken: whatever the
      // module decides from its fields next, it decides on the stored record.
      {"RECLOCK", [this](Args) { return Value(current().lock()); }},
      {"FORCERECLOCK",
       [this, say](Args) {
         WorkArea& w = current();
         if (w.atEnd()) return Value(false);
         if (w.lock(options_.forceLockWait)) return Value(true);
         if (!w.atEnd()) say(kLockedByOther);
         return Value(false);
       }},
      {"RECUNLOCK",
       [this](Args) {
         WorkArea& w = current();
         if (!w.atEnd()) unlock(w.table(), w.recno());
         return Value();
       }},
      {"XQLPARSE", [](Args a) { return Value(xql::fill(textArg(a, 0, "XQLPARSE"), arg(a, 1))); }},
      {"XQL", [this](Args a) { return Value(xql(textArg(a, 0, "XQL"), arg(a, 1))); }},
      {"XQLCLOSE",
       [this](Args) {
         xqlClose();
         return Value();
       }},
      // XQLCOUNT(query template, value): how many records the query of XQL
      // matches, by the same equality; no work area or query is touched. Meant
      // for the rare moment a rename stops and the user is told what is left.
      {"XQLCOUNT",
       [this](Args a) {
         const xql::Query q = xql::parseQuery(xql::fill(textArg(a, 0, "XQLCOUNT"), arg(a, 1)));
         const tables::Table* t = findTable(q.table);
         if (!t) throw Error("Nieznana tabela „" + q.table.substr(0, 40) + "”.");
         const auto field = fieldIndex(*t, q.condition.field);
         if (!field) throw Error("Tabela „" + std::string(t->name) + "” nie ma pola „" + q.condition.field + "”.");
         return Value(engine_->countMatching(*t, *field, toSearched(t->fields[*field], q.condition.value)));
       }},
      {"UsunRekord",
       [this, say](Args) {
         WorkArea& w = current();
         if (w.atEnd()) return Value(false);
         try {
           w.deleteCurrent();
         } catch (const Error& e) {
           say(e.what());
           return Value(false);
         }
         return Value(true);
       }},
      {"BLOKPOLA",
       [this](Args a) {
         std::string field = textArg(a, 0, "BLOKPOLA");
         const std::string& type = textArg(a, 1, "BLOKPOLA");
         if (type.size() != 1 || std::string_view("CDLcdl").find(type[0]) == std::string_view::npos)
           throw Error("BLOKPOLA: nieznany typ pola „" + type.substr(0, 10) + "” (dozwolone są C, D i L).");
         // A misspelt field shows up when the column is made, not at every paint.
         if (WorkArea* w = area(currentNumber()); w && !fieldIndex(*w->def_, field))
           throw Error("Tabela „" + w->table() + "” nie ma pola „" + field.substr(0, 40) + "”.");
         const bool asText = type[0] == 'C' || type[0] == 'c';
         // A field accessor kept by a browser after the database is gone answers
         // an error, not a crash.
         std::weak_ptr<Database*> db = alive_;
         return makeBlock([db, field = std::move(field), asText](Args) {
           auto d = db.lock();
           if (!d) throw Error("Baza danych została zamknięta.");
           Value v = (*d)->current().field(field);
           if (asText && !v.isText()) return Value(v.toText());
           return v;
         });
       }},
  };
  announce(functions);
  announced.assign(std::begin(functions), std::end(functions));
  announcer = this;
}

void Database::withdrawFunctions() {
  if (announcer != this) return;
  withdraw(announced);
  announced.clear();
  announcer = nullptr;
}

}  // namespace rodo::data
