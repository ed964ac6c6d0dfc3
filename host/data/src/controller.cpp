/*
 * Keeps the data controller's details in the single row with ID 1, checks the tax and register
 * numbers typed for it, and words the heading lines. readController hands out the row's version
 * together with its fields; saveController writes only if that version is still the stored one, so
 * a caller reads, edits and saves the same Controller. Changed fields go to the history log within
 * the saving transaction. The field table below supplies names to the history entries, the labels
 * and the table description alike.
 */
#include "rodo/data/controller.h"

#include <optional>
#include <span>
#include <string_view>

#include "history_log.h"
#include "host_sql.h"
#include "rodo/data/breach_handling.h"
#include "rodo/data/database.h"
#include "rodo/data/history.h"

namespace rodo::data {
namespace {

// Skips spaces and hyphens, so "123-456-32-18" gives 1234563218. Any other character clears
// onlyDigits, yet the digits around it are still collected; callers have to test both results.
std::string digitsOf(const std::string& text, bool& onlyDigits) {
  std::string digits;
  onlyDigits = true;
  for (char c : text) {
    if (c >= '0' && c <= '9')
      digits += c;
    else if (c != ' ' && c != '-')
      onlyDigits = false;
  }
  return digits;
}

// Whether the last digit is the weighted sum of the others mod 11; a sum
// leaving 10 makes the number invalid (NIP) or asks for a 0 (REGON).
bool checkDigitFits(const std::string& digits, std::span<const int> weights, bool tenIsZero) {
  // Needs one digit more than there are weights, as the last index read is weights.size(); callers
  // check the length first. For NIP 1234563218 the sum is 118, 118 mod 11 is 8, and the last digit
  // is 8, so it fits.
  int sum = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) sum += (digits[i] - '0') * weights[i];
  int check = sum % 11;
  if (check == 10) {
    if (!tenIsZero) return false;
    check = 0;
  }
  return check == digits[weights.size()] - '0';
}

// One line of a text typed over several.
std::string oneLine(const std::string& text) {
  // Each line is trimmed and blank ones are dropped, so "Długa 1", an empty line and "Warszawa"
  // become "Długa 1, Warszawa". The views point into the caller's text, and only the joined result
  // is copied.
  std::string out;
  for (std::string_view rest = trimBlanks(text); !rest.empty();) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = trimBlanks(rest.substr(0, end));
    if (!line.empty()) out += (out.empty() ? "" : ", ") + std::string(line);
    if (end == std::string_view::npos) break;
    rest = rest.substr(end + 1);
  }
  return out;
}

// The stored fields, their labels and the members they hold, written once.
struct ControllerField {
  std::string_view name, label;
  std::string Controller::*member;
};
// The names must match the columns spelled out in the SQL of readController and saveController,
// which do not use this list: a new field has to be added in all three places.
constexpr ControllerField kControllerFields[] = {
    {"NAZWA", "Nazwa administratora", &Controller::name},
    {"ADRES", "Adres", &Controller::address},
    {"NIP", "NIP", &Controller::nip},
    {"REGON", "REGON", &Controller::regon},
    {"KONTAKT", "Inspektor ochrony danych lub osoba kontaktowa", &Controller::contact},
};

// What a save changed, field by field; all that is given when nothing was
// stored yet.
std::vector<history::FieldChange> controllerChanges(const std::optional<Controller>& before, const Controller& after) {
  std::vector<history::FieldChange> out;
  for (const ControllerField& f : kControllerFields) {
    const std::string& now = after.*f.member;
    if (!before) {
      if (!now.empty()) out.push_back({std::string(f.name), {}, Value(now)});
    } else if (const std::string& was = (*before).*f.member; was != now) {
      out.push_back({std::string(f.name), Value(was), Value(now)});
    }
  }
  return out;
}

}  // namespace

const tables::Table& controllerTable() {
  // Static, as the table returned by reference is described from this list; it is built once,
  // before the table.
  static const std::vector<tables::Field> fields = [] {
    std::vector<tables::Field> out;
    for (const ControllerField& f : kControllerFields) out.push_back({f.name, tables::Kind::Description, 0});
    return out;
  }();
  // Outside every register's slot: no record lock ever takes it.
  static const tables::Table table{tables::kSlots, "rodo_administrator", fields, {}, {}, {}};
  return table;
}

std::vector<std::pair<std::string, std::string>> controllerLabels() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const ControllerField& f : kControllerFields) out.emplace_back(f.name, f.label);
  return out;
}

Controller readController(Database& db) {
  HostSql sql(db);
  Controller c;
  // The columns are taken by position below, so their order here and the indexes must change
  // together. Without a row the caller gets a default Controller; a NULL column reads as an empty
  // text.
  const auto rows = sql.run("SELECT NAZWA, ADRES, NIP, REGON, KONTAKT, WERSJA FROM rodo_administrator WHERE ID = 1");
  if (rows.empty()) return c;
  const SqlRow& r = rows.front();
  c.name = r[0].value_or("");
  c.address = r[1].value_or("");
  c.nip = r[2].value_or("");
  c.regon = r[3].value_or("");
  c.contact = r[4].value_or("");
  c.version = HostSql::number(r[5]);
  return c;
}

// Version 0 means no row was stored yet and leads to an insert; any other version leads to an
// update of the row still carrying it. If two sessions both read version 3, the first save makes
// it 4, and the second matches no row and gets false. Invalid numbers throw before the transaction
// starts.
bool saveController(Database& db, Controller& c) {
  if (!nipProblem(c.nip).empty()) throw Error(nipProblem(c.nip));
  if (!regonProblem(c.regon).empty()) throw Error(regonProblem(c.regon));
  HostSql sql(db);
  Database::Transaction t(db);
  // Read before the write, since the history needs the old values to compare with.
  const std::optional<Controller> before = c.version == 0 ? std::nullopt : std::optional(readController(db));
  const std::vector<SqlParam> params = {c.name, c.address, c.nip, c.regon, c.contact, c.version};
  long long changed = 0;
  if (c.version == 0)
    sql.run(
        "INSERT INTO rodo_administrator (ID, NAZWA, ADRES, NIP, REGON, KONTAKT, WERSJA) VALUES (1, ?1, ?2, ?3, ?4, ?5, "
        "1) ON CONFLICT (ID) DO NOTHING",
        {params.begin(), params.end() - 1}, &changed);
  else
    sql.run(
        "UPDATE rodo_administrator SET NAZWA = ?1, ADRES = ?2, NIP = ?3, REGON = ?4, KONTAKT = ?5, WERSJA = WERSJA + 1 "
        "WHERE ID = 1 AND WERSJA = ?6",
        params, &changed);
  // Zero rows means another session inserted the row first or raised its version. Leaving here
  // skips the history entry and the commit, and c keeps its old version.
  if (changed != 1) return false;
  if (HistoryLog* log = db.historyLog())
    log->recorded(controllerTable(), 1, before ? history::Kind::Save : history::Kind::New,
                  controllerChanges(before, c));
  t.commit();
  // Follows the stored version, 1 after an insert or one higher after an update, so the same
  // object can be saved again without rereading. It waits for the commit, so a commit that throws
  // leaves c unchanged.
  ++c.version;
  noteHostTablesChanged();
  return true;
}

std::string nipProblem(const std::string& nip) {
  bool onlyDigits = true;
  const std::string digits = digitsOf(nip, onlyDigits);
  // An empty number is allowed and means none given. Testing onlyDigits too keeps "abc", which
  // also yields no digits, from passing as empty.
  if (digits.empty() && onlyDigits) return {};
  static constexpr int kWeights[] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
  if (!onlyDigits || digits.size() != 10) return "NIP musi mieć 10 cyfr.";
  if (!checkDigitFits(digits, kWeights, false))
    return "NIP " + nip + " jest nieprawidłowy (nie zgadza się cyfra kontrolna).";
  return {};
}

std::string regonProblem(const std::string& regon) {
  bool onlyDigits = true;
  const std::string digits = digitsOf(regon, onlyDigits);
  if (digits.empty() && onlyDigits) return {};
  static constexpr int kWeights9[] = {8, 9, 2, 3, 4, 5, 6, 7};
  static constexpr int kWeights14[] = {2, 4, 8, 5, 0, 9, 7, 3, 6, 1, 2, 4, 8};
  // The length picks the weights, 8 for nine digits and 13 for fourteen, and has to be settled
  // before checkDigitFits indexes the digits. For 123456785 the sum is 192, 192 mod 11 is 5, and
  // the last digit is 5.
  if (!onlyDigits || (digits.size() != 9 && digits.size() != 14)) return "REGON musi mieć 9 albo 14 cyfr.";
  const bool fits =
      digits.size() == 9 ? checkDigitFits(digits, kWeights9, true) : checkDigitFits(digits, kWeights14, true);
  if (!fits) return "REGON " + regon + " jest nieprawidłowy (nie zgadza się cyfra kontrolna).";
  return {};
}

std::vector<std::string> controllerHeading(const Controller& c) {
  if (c.isEmpty())
    return {"Administrator danych: nie uzupełniono danych administratora (Kartoteki › Administrator danych)."};
  const std::string name = oneLine(c.name), address = oneLine(c.address);
  std::string first = "Administrator danych: " + (name.empty() ? std::string("(brak nazwy)") : name);
  if (!address.empty()) first += ", " + address;
  // Collected apart so that a semicolon precedes whichever number comes first and a comma stands
  // only between two, as in "; NIP …, REGON …".
  std::string ids;
  if (!c.nip.empty()) ids += "NIP " + c.nip;
  if (!c.regon.empty()) ids += std::string(ids.empty() ? "" : ", ") + "REGON " + c.regon;
  if (!ids.empty()) first += "; " + ids;
  std::vector<std::string> lines = {first};
  if (const std::string contact = oneLine(c.contact); !contact.empty())
    lines.push_back("Inspektor ochrony danych / osoba kontaktowa: " + contact);
  return lines;
}

}  // namespace rodo::data
