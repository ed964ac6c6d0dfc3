// The preview of an import: the file's header matched to the register's
// fields, each row converted to the fields' kinds and held to the form's
// rules, the keys and the dictionary names looked up. Nothing is written.
#include <QString>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "import_check.h"
#include "rodo/data/database.h"
#include "rodo/data/text_check.h"
#include "rodo/runtime/functions.h"
#include "rodo/runtime/protocol.h"

namespace rodo::exchange {
namespace {

using detail::KeyCondition;

// A header as it is compared: lower case, no Polish diacritics, no blanks.
std::string folded(std::string_view text) {
  // The two strings are read in parallel: the letter at a place in the first is replaced by the
  // one at the same place in the second, so they must keep the same length and order. "Data
  // Wpłaty" becomes "datawplaty".
  static const QString from = QStringLiteral("ąćęłńóśźż"), to = QStringLiteral("acelnoszz");
  QString out;
  for (QChar c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower()) {
    if (c.isSpace()) continue;
    const qsizetype i = from.indexOf(c);
    out += i >= 0 ? to[i] : c;
  }
  return out.toStdString();
}

// Shortens a text from the file for use in a message: up to 40 characters stay whole, a longer one
// is cut there and gets an ellipsis.
std::string shownText(std::string_view text) {
  constexpr std::size_t kShown = 40;
  if (characterCount(text) <= kShown) return quote(text);
  std::size_t bytes = 0;
  for (std::size_t chars = 0; bytes < text.size() && chars < kShown; ++chars) {
    // Takes one lead byte and then its continuation bytes, so the cut falls between characters and
    // the message stays valid UTF-8.
    ++bytes;
    while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) ++bytes;
  }
  return quote(std::string(text.substr(0, bytes)) + "…");
}

std::optional<Date> dateOfText(std::string_view text) {
  text = trimBlanks(text);
  if (auto d = Date::fromIso(text)) return d;
  // A date with a time after it, such as "2024-05-01T10:30:00", is read by its first ten
  // characters; the time is dropped.
  if (text.size() > 10 && (text[10] == 'T' || text[10] == ' '))
    if (auto d = Date::fromIso(text.substr(0, 10))) return d;
  return Date::fromDisplay(text);
}

std::optional<bool> logicalOfText(std::string_view text) {
  // Folding lets " Tak " match "tak" and "FAŁSZ" match "falsz", so the words below must be written
  // in folded form.
  const std::string f = folded(text);
  for (const char* yes : {"tak", "t", "true", "prawda", "1", "yes", "y"})
    if (f == yes) return true;
  for (const char* no : {"nie", "n", "false", "falsz", "0", "no"})
    if (f == no) return false;
  return std::nullopt;
}

// One column of the file that fills a field.
struct Mapped {
  std::size_t cell;   // index in the file's row
  std::size_t field;  // index in the table
  std::string header;
};

// The cell as the field's kind; a reason when it is none.
Value convert(const tables::Field& f, const Cell& cell, const std::string& header, std::string& reason) {
  const std::string column = " w kolumnie " + quote(header);
  switch (f.kind) {
    case tables::Kind::Date: {
      switch (cell.kind) {
        case Cell::Kind::Empty:
          return Value(Date());
        case Cell::Kind::Date:
          // A date cell whose text does not parse falls out of the switch to the reason below.
          if (auto d = Date::fromIso(cell.text)) return Value(*d);
          break;
        // The serial counts days from 1899-12-30, so 45292 gives 2024-01-01. Fractions and numbers
        // outside 1 to 2958465 end in the reason below.
        case Cell::Kind::Number:
          // A date the sheet shows as a plain number: its serial.
          if (auto n = numberOf(cell.text);
              n && *n >= 1 && *n < 2958466 && *n == static_cast<double>(static_cast<long long>(*n)))
            return Value(Date::fromDays(Date::fromYmd(1899, 12, 30).days() + static_cast<int32_t>(*n)));
          break;
        default:
          if (trimBlanks(cell.text).empty()) return Value(Date());
          if (auto d = dateOfText(cell.text)) return Value(*d);
          break;
      }
      reason = "Nieprawidłowa data " + shownText(cell.text) + column + " (oczekiwano DD.MM.RRRR albo RRRR-MM-DD).";
      // The empty date keeps the value of the field's kind; the filled reason is what tells the
      // caller that the cell failed.
      return Value(Date());
    }
    case tables::Kind::Logical: {
      if (cell.kind == Cell::Kind::Empty) return Value(false);
      if (cell.kind == Cell::Kind::Logical) return Value(cell.text == "1");
      // Number and date cells come here too and are judged by their text, so a number written "1"
      // counts as true.
      if (auto b = logicalOfText(cell.text)) return Value(*b);
      reason = "Nieprawidłowa wartość " + shownText(cell.text) + column + " (oczekiwano Tak albo Nie).";
      return Value(false);
    }
    default:
      break;
  }
  // A dictionary name: blanks around it are no part of it, as in its form.
  if (!f.dictionary.empty() && cell.kind == Cell::Kind::Text) return Value(std::string(trimBlanks(cell.text)));
  // The remaining kinds of field hold text, so a cell of whatever kind is turned into text here
  // and none is refused.
  switch (cell.kind) {
    case Cell::Kind::Empty:
      return Value(std::string());
    case Cell::Kind::Number:
      // A number is written anew from its value, not copied as the file spells it; the raw text is
      // kept when it does not parse.
      if (auto n = numberOf(cell.text)) return Value(numberText(*n, 15));
      return Value(cell.text);
    case Cell::Kind::Date:
      // A date going into a text field takes its display form, not the ISO form the cell carries.
      if (auto d = Date::fromIso(cell.text)) return Value(d->display());
      return Value(cell.text);
    case Cell::Kind::Logical:
      return Value(std::string(cell.text == "1" ? "Tak" : "Nie"));
    default:
      return Value(cell.text);
  }
}

// The form's checks on a record that holds values of every field's kind:
// its refusals become the row's reasons; a record it accepts takes the
// values it computed.
void formCheck(const FormRules& rules, ImportPlan::Row& row) {
  namespace s = protocol::sprawdz;
  Value values = Value::array(row.fields.size());
  values.asArray() = row.fields;
  const Value answer = rules.formClass.send(protocol::kSprawdzRekord, values);
  // The answer's shape is checked before use: the values must be as many as the fields, because
  // they replace row.fields as a whole below.
  if (!answer.isArray() || answer.size() < s::kValues || !answer[s::kRefusals].isArray() ||
      !answer[s::kValues].isArray() || answer[s::kValues].size() != row.fields.size())
    throw Error("Formularz rejestru nie sprawdza rekordów: import jest niemożliwy.");
  const Value refusals = answer[s::kRefusals];
  // A Value array is indexed from 1 through its brackets, while the ValueArray behind asArray()
  // starts at 0, as in the loop further down.
  for (std::size_t i = 1; i <= refusals.size(); ++i) {
    const std::string message = refusals[i][s::kMessage].toText();
    // A refusal without a control number gets 0, which is outside the range tested next and leaves
    // rule null.
    const double control = refusals[i][s::kControl].isNumber() ? refusals[i][s::kControl].asNumber() : 0;
    const FieldRule* rule = control >= 1 && control <= static_cast<double>(rules.controls.size())
                                ? &rules.controls[static_cast<std::size_t>(control) - 1]
                                : nullptr;
    // The form's own message comes first, then a sentence with the control's label, and a general
    // one when neither is known.
    row.reasons.push_back(!message.empty() ? message + "."
                          : rule           ? "Pole " + quote(rule->label) + " nie zostało wypełnione."
                                           : std::string("Formularz odrzuca ten wiersz."));
  }
  // A refused row keeps the values read from the file; the computed ones are dropped.
  if (!row.reasons.empty()) return;
  const ValueArray& completed = answer[s::kValues].asArray();
  // Later steps rely on the kinds, for example by calling asDate() on a date field, so a form that
  // changes a kind stops the whole import.
  for (std::size_t i = 0; i < completed.size(); ++i)
    if (completed[i].kind() != row.fields[i].kind())
      throw Error("Formularz rejestru podał pole innego rodzaju: import jest niemożliwy.");
  row.fields = completed;
}

}  // namespace

// Asks the form class for its table, key condition and controls, and throws when the answer lacks
// the expected shape.
FormRules rulesOf(const Value& formClass) {
  namespace z = protocol::zasady;
  const Value answer = formClass.send(protocol::kZasadyPol);
  if (!answer.isArray() || answer.size() < z::kControls || !answer[z::kControls].isArray())
    throw Error("Formularz rejestru nie podaje zasad swoich pól: import jest niemożliwy.");
  FormRules rules;
  rules.formClass = formClass;
  rules.table = answer[z::kTable].toText();
  rules.keyCondition = answer[z::kKeyCondition].toText();
  // A value that is not a logical counts as false, so asLogical() is called just on logicals.
  rules.repeatableKey = answer[z::kRepeatableKey].isLogical() && answer[z::kRepeatableKey].asLogical();
  const Value controls = answer[z::kControls];
  for (std::size_t i = 1; i <= controls.size(); ++i) {
    const Value c = controls[i];
    FieldRule r;
    r.field = c[z::kField].toText();
    r.label = c[z::kLabel].toText();
    r.required = c[z::kRequired].isLogical() && c[z::kRequired].asLogical();
    r.message = c[z::kMessage].toText();
    r.dateRequired = c[z::kDateRequired].isLogical() && c[z::kDateRequired].asLogical();
    // Controls without a field are kept as well: {n} in the key condition and the control numbers
    // in refusals count positions in this list, and leaving one out would shift the rest.
    rules.controls.push_back(std::move(r));
  }
  return rules;
}

namespace {

// The first date field the table sorts by: a view narrowed to some of its
// dates is read from its index.
const tables::Field* dateOrderOf(const tables::Table& table) {
  for (const std::string_view name : table.sortFields)
    if (const tables::Field* f = tables::findField(table, name); f && f->kind == tables::Kind::Date) return f;
  return nullptr;
}

// Marks the accepted rows equal in every field to a record of the table, or
// else to an earlier accepted row. The table is walked once, or, when the
// rows bear few dates next to its size, only on the days around each date
// of its first date order (around: the filter counts from today, which may
// turn meanwhile; whole records are compared either way).
void markPresent(data::Database& db, const tables::Table& table, ImportPlan& plan) {
  // Rows go in by ascending index, so the first index under a key is the earliest row of the file
  // with those values.
  std::unordered_map<std::string, std::vector<std::size_t>> wanted;
  for (std::size_t i = 0; i < plan.rows.size(); ++i)
    if (plan.rows[i].reasons.empty()) wanted[detail::recordKey(plan.rows[i].fields)].push_back(i);
  if (wanted.empty()) return;
  {
    const detail::TemporaryArea temporary(db, table.name);
    data::WorkArea& area = temporary.area;
    const auto walk = [&] {
      // The walk ends early once each wanted record has been found.
      for (area.goTop(); !area.atEnd() && !wanted.empty(); area.skip(1)) {
        const auto it = wanted.find(detail::recordKey(area.record()));
        if (it == wanted.end()) continue;
        for (const std::size_t i : it->second) plan.rows[i].present = "Taki sam rekord już jest w rejestrze.";
        // What remains in the map after the walks has no equal in the table, which is what the
        // comparison within the file below works on.
        wanted.erase(it);
      }
    };
    const long long count = area.count();
    const tables::Field* order = dateOrderOf(table);
    std::set<std::optional<int32_t>> dates;  // days; nothing for the empty date
    if (order) {
      // The field's index is its distance from the start of the vector, so order must point into
      // table.fields itself.
      const auto at = static_cast<std::size_t>(order - table.fields.data());
      for (const auto& [key, rows] : wanted) {
        // Rows under one key are equal in every field, so the first one's date stands for them
        // all.
        const Date d = plan.rows[rows.front()].fields[at].asDate();
        dates.insert(d.isEmpty() ? std::nullopt : std::optional<int32_t>(d.days()));
      }
    }
    // Three distinct dates against 1000 records (12 < 1000) lead to narrowed walks; 300 dates
    // (1200) lead to one full walk.
    if (count > 0 && order && static_cast<long long>(dates.size()) * 4 < count) {
      const int32_t now = today().days();
      for (const std::optional<int32_t>& d : dates) {
        data::DateRange range{std::string(order->name), std::nullopt, std::nullopt, data::DateRange::Empty::Only};
        // The bounds are offsets from today: a date ten days ago gives -11 to -9, which still
        // covers it if midnight passes after now was read.
        if (d) range = {std::string(order->name), *d - now - 1, *d - now + 1, data::DateRange::Empty::Excluded};
        area.setView(data::View{0, false, {}, {range}});
        walk();
      }
    } else if (count > 0) {
      walk();
    }
  }
  // The first row of each group stays unmarked, so one copy is still added and the later ones name
  // it.
  for (const auto& [key, rows] : wanted)
    for (std::size_t k = 1; k < rows.size(); ++k)
      plan.rows[rows[k]].present = "Taki sam rekord jak wiersz " + std::to_string(plan.rows[rows[0]].row) + " pliku.";
}

}  // namespace

long long ImportPlan::toAdd(bool addMissing, bool addPresent) const {
  long long n = 0;
  // written() decides row by row whether the two answers let it in; each yes adds 1.
  for (const Row& r : rows) n += r.written(addMissing, addPresent);
  return n;
}

// Counts rows whose sole obstacle may be the duplicate or a missing dictionary entry; rows with
// reasons of their own are left out.
long long ImportPlan::present() const {
  long long n = 0;
  for (const Row& r : rows) n += r.reasons.empty() && !r.present.empty();
  return n;
}

std::vector<RefusedRow> ImportPlan::refused(bool addMissing, bool addPresent) const {
  std::vector<RefusedRow> out;
  for (const Row& r : rows) {
    // The row's own reasons are copied and the plan stays unchanged, so the preview can ask again
    // with other answers.
    RefusedRow refusedRow{r.row, r.reasons};
    if (!addMissing)
      for (const std::size_t e : r.entries)
        refusedRow.reasons.push_back("Brak pozycji " + shownText(missingEntries[e].name) + " w słowniku " +
                                     quote(missingEntries[e].what) + ".");
    // The duplicate is mentioned just when nothing else stands against the row. Missing entries
    // were added above, so they take precedence over it.
    if (!addPresent && refusedRow.reasons.empty() && !r.present.empty()) refusedRow.reasons.push_back(r.present);
    if (!refusedRow.reasons.empty()) out.push_back(std::move(refusedRow));
  }
  return out;
}

// Matches the form's fields to their possible headings, reads the sheet through rowOf, which takes
// the first row as the header and checks each later one, and finally compares the accepted rows
// with the table. Faults of single rows are collected as reasons in the plan; a fault of the form
// or the file as a whole is thrown.
ImportPlan prepareImport(data::Database& db, const FormRules& rules, const std::vector<RegisterColumn>& columns,
                         const std::filesystem::path& file, const Progress& progress) {
  const tables::Table* table = tables::find(rules.table);
  if (!table) throw Error("Formularz rejestru podaje nieznaną tabelę " + quote(rules.table) + ".");
  // A pipe or a device would be waited on, maybe for ever; a folder is no sheet.
  std::error_code error;
  // If the status cannot be read, this test lets the file through and opening it is left to
  // readSheet.
  if (const auto status = std::filesystem::status(file, error);
      !error && status.type() != std::filesystem::file_type::regular)
    throw Error("Plik " + quote(file.string()) + " nie jest zwykłym plikiem (to np. katalog, potok albo urządzenie).");
  ImportPlan plan;
  plan.table = std::string(table->name);
  plan.file = file;
  plan.rules = rules;
  // Built before the file is read, so a condition naming an unknown field fails at once.
  const KeyCondition key(rules, *table);

  // What each field may be called in the header: the register's header, the
  // form's label, the field's name.
  struct Target {
    std::size_t field;
    // Points into the caller's rules, which stay in place for the whole call.
    const FieldRule* rule;
    std::string shown;  // how the preview names it
    std::set<std::string> names;
  };
  std::vector<Target> targets;
  for (const FieldRule& rule : rules.controls) {
    // Controls without a field, and those whose field the table lacks, can take no column.
    if (rule.field.empty()) continue;
    std::size_t field = table->fields.size();
    for (std::size_t i = 0; i < table->fields.size(); ++i)
      if (sameName(table->fields[i].name, rule.field)) field = i;
    if (field == table->fields.size()) continue;
    Target t{field, &rule, rule.label, {folded(rule.field), folded(rule.label)}};
    for (const RegisterColumn& c : columns)
      if (sameName(c.field, rule.field)) {
        std::string header = c.header;
        for (char& ch : header)
          if (ch == '\r') ch = ' ';
        // The register's heading joins the field's name and the label as a further accepted name,
        // and replaces the label in messages.
        t.names.insert(folded(header));
        t.shown = header;
      }
    targets.push_back(std::move(t));
  }

  std::vector<Mapped> mapped;
  // Still true after the reading when the sheet delivered no row at all.
  bool header = true;
  std::map<std::string, std::size_t> seenKeys;                                        // key → row index in plan.rows
  std::map<std::pair<std::string, std::string>, std::optional<std::size_t>> entries;  // (table, name) → missing
  const auto rowOf = [&](long long row, std::vector<Cell>& cells) {
    if (header) {
      header = false;
      std::set<std::size_t> filled;
      for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::string text = cells[i].kind == Cell::Kind::Empty ? std::string() : cells[i].text;
        if (trimBlanks(text).empty()) continue;
        const std::string f = folded(text);
        const Target* match = nullptr;
        // The search runs to the end, so when two targets accept the same heading the later one is
        // taken.
        for (const Target& t : targets)
          if (t.names.count(f)) match = &t;
        if (!match) {
          plan.ignored.push_back(quote(text) + " – nie odpowiada żadnej kolumnie rejestru");
        } else if (!filled.insert(match->field).second) {
          plan.ignored.push_back(quote(text) + " – pole " + quote(match->shown) + " wypełnia już wcześniejsza kolumna");
        } else {
          // The column's position is kept, and blank headings are skipped without shifting the
          // positions of those after them.
          mapped.push_back({i, match->field, text});
          plan.matched.push_back(quote(text) + " → " + std::string(table->fields[match->field].name));
        }
      }
      for (const Target& t : targets)
        if ((t.rule->required || t.rule->dateRequired) && !filled.count(t.field))
          plan.missingColumns.push_back(quote(t.shown) + " (" + std::string(table->fields[t.field].name) + ")");
      return;
    }
    // Counted even when required columns are missing, so the preview can still tell how many rows
    // the file has.
    ++plan.rowsRead;
    if (!plan.missingColumns.empty()) return;
    ImportPlan::Row r{row, {}, {}, {}, {}};
    r.fields.reserve(table->fields.size());
    // Fields no column fills still get an empty value of their kind: the form is given a complete
    // record and its answer is compared kind by kind.
    for (const tables::Field& f : table->fields)
      r.fields.push_back(f.kind == tables::Kind::Date      ? Value(Date())
                         : f.kind == tables::Kind::Logical ? Value(false)
                                                           : Value(std::string()));
    // Fields that already have a reason; later checks pass them over, so one fault is not reported
    // twice.
    std::set<std::size_t> bad;
    static const Cell kEmpty;
    for (const Mapped& m : mapped) {
      const tables::Field& f = table->fields[m.field];
      // A row may be shorter than the header; the cells it lacks count as empty.
      const Cell& cell = m.cell < cells.size() ? cells[m.cell] : kEmpty;
      std::string reason;
      Value v = convert(f, cell, m.header, reason);
      if (v.isText()) {
        // This refers to the text inside v, so it must not be used after v is moved into the row
        // below.
        const std::string& t = v.asText();
        if (const char* fault = data::textFault(t))
          reason = "Tekst w kolumnie " + quote(m.header) + " " + fault + ".";
        else if (f.kind == tables::Kind::Text && f.limit > 0 && characterCount(t) > static_cast<std::size_t>(f.limit))
          reason = "Tekst w kolumnie " + quote(m.header) + " ma " + std::to_string(characterCount(t)) +
                   " znaków, a pole mieści najwyżej " + std::to_string(f.limit) + ".";
      }
      if (!reason.empty()) {
        r.reasons.push_back(std::move(reason));
        bad.insert(m.field);
      }
      r.fields[m.field] = std::move(v);
    }
    for (const Target& t : targets) {
      const Value& v = r.fields[t.field];
      // A date that failed to convert is also empty by now; the test for bad keeps it from being
      // reported as missing too.
      if (!bad.count(t.field) && t.rule->dateRequired && v.isDate() && v.asDate().isEmpty()) {
        r.reasons.push_back("Brak daty w kolumnie " + quote(t.shown) + ".");
        bad.insert(t.field);
      }
    }
    // What the form's save runs on the record, by the form itself.
    if (bad.empty()) formCheck(rules, r);
    // Dictionary names: an entry of that name must stand.
    for (std::size_t i = 0; i < table->fields.size(); ++i) {
      const tables::Field& f = table->fields[i];
      // The form may have computed values above, so the names looked up are the ones that would be
      // written.
      if (f.dictionary.empty() || bad.count(i) || isEmpty(r.fields[i])) continue;
      const tables::Table& dict = *tables::find(f.dictionary);
      const std::string& name = r.fields[i].asText();
      const tables::Field& nameField = dict.fields[0];
      if (nameField.limit > 0 && characterCount(name) > static_cast<std::size_t>(nameField.limit)) {
        r.reasons.push_back("Nazwa " + shownText(name) + " jest za długa na pozycję słownika " + quote(dict.entry) +
                            " (najwyżej " + std::to_string(nameField.limit) + " znaków).");
        // A name too long for the dictionary could not be added to it, so it becomes a reason and
        // not a missing entry.
        continue;
      }
      // Each name is looked up once per dictionary: a repeat finds the entry made here. The value
      // stays empty for a name the dictionary holds and becomes an index into plan.missingEntries
      // for one it lacks.
      const auto at = entries.try_emplace({std::string(dict.name), std::string(trimTrailingBlanks(name))});
      if (at.second &&
          !db.exists(dict.name, std::string(nameField.name) + " = " + data::Database::literal(Value(name)), 0)) {
        at.first->second = plan.missingEntries.size();
        plan.missingEntries.push_back(
            {std::string(dict.name), std::string(dict.entry), std::string(trimTrailingBlanks(name)), 0});
      }
      if (const auto missing = at.first->second) {
        ++plan.missingEntries[*missing].rows;
        // A missing entry is kept apart from the reasons, since the user may still choose to have
        // it added.
        r.entries.push_back(*missing);
      }
    }
    // Rows already refused do not claim a key, so a later good row with the same key is not blamed
    // for repeating them.
    if (key.active() && r.reasons.empty()) {
      // plan.rows.size() is the index this row gets when it is pushed below, which lets a repeat
      // name the earlier row.
      const auto [it, fresh] = seenKeys.try_emplace(key.keyOf(r.fields), plan.rows.size());
      if (!fresh)
        r.reasons.push_back("Klucz " + shownText(key.shownKey(r.fields)) + " powtarza się: ma go już wiersz " +
                            std::to_string(plan.rows[it->second].row) + " pliku.");
    }
    // Refused rows are stored too; the preview lists them with their reasons.
    plan.rows.push_back(std::move(r));
  };
  readSheet(file, rowOf, progress);
  if (header) throw Error("Plik " + quote(file.string()) + " jest pusty: nie ma nawet wiersza nagłówka.");

  // The keys against the table.
  // A table without a key that holds once: whole records (with one, an
  // equal record has a key already taken).
  if (!key.active()) markPresent(db, *table, plan);
  if (key.active()) {
    // The pointers reach into plan.rows, which no longer grows at this point; adding rows here
    // would invalidate them.
    std::vector<const std::vector<Value>*> records;
    // Leads from a position in records back to the row in the plan, as refused rows are left out
    // of records.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < plan.rows.size(); ++i)
      if (plan.rows[i].reasons.empty()) {
        records.push_back(&plan.rows[i].fields);
        at.push_back(i);
      }
    // The empty list says that none of these rows stands in the table yet, so a match with
    // whatever record counts as taken.
    const std::vector<bool> taken = detail::keysTaken(db, *table, key, records, {});
    for (std::size_t i = 0; i < taken.size(); ++i)
      if (taken[i])
        plan.rows[at[i]].reasons.push_back("Pozycja o kluczu " + shownText(key.shownKey(*records[i])) +
                                           " już jest w rejestrze.");
  }
  return plan;
}

}  // namespace rodo::exchange
