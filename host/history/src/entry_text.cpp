/*
 * Turns a history entry into Polish text for display. detailLines does the main work: it picks
 * which side of each change to show by the entry's kind, formats values through valueText, and
 * detailText joins its lines into one string.
 */
#include "entry_text.h"

#include "rodo/data/breach_handling.h"
#include "rodo/runtime/clock.h"

namespace rodo::history {
namespace {

using rodo::data::history::Entry;
using rodo::data::history::Kind;

// Keeps apart a value that is absent ("—") and one that is blank once trailing spaces are cut
// ("(puste)").
std::string valueText(const std::optional<Value>& v) {
  if (!v) return "—";
  if (v->isLogical()) return v->asLogical() ? "Tak" : "Nie";
  std::string text = v->toText();
  while (!text.empty() && text.back() == ' ') text.pop_back();  // fields are stored padded
  return text.empty() ? "(puste)" : text;
}

// Relies on the exact word valueText returns for blanks, so both must change together. A logical
// false reads "Nie" and is not empty.
bool isEmptyValue(const std::optional<Value>& v) { return !v || valueText(v) == "(puste)"; }

}  // namespace

std::string whenText(const Entry& e) { return displayLocal(e.when); }

std::string whatText(const Entry& e) { return std::string(rodo::data::history::describe(e.kind)); }

std::vector<std::string> detailLines(const Entry& e, const FieldLabels& labels) {
  std::vector<std::string> lines;
  if (e.kind == Kind::Clone && e.source) lines.push_back("Sklonowany z rekordu nr " + std::to_string(e.source));
  if (e.kind == Kind::Restore && e.source)
    lines.push_back("Przywrócony z usuniętego rekordu nr " + std::to_string(e.source));
  // Returning here leaves out the field changes and the consent wording; a source line added above
  // stays.
  if (e.erased) {
    lines.push_back(e.erasedNote);
    return lines;
  }
  if (e.kind == Kind::Erase)
    lines.push_back("Rekord usunięty trwale; jego dane we wpisach historii zastąpiono adnotacją o usunięciu.");
  for (const rodo::data::history::FieldChange& c : e.changes) {
    // A breach's handling names its own fields.
    const std::string label =
        e.kind == Kind::Handling ? std::string(rodo::data::handlingFieldLabel(c.field)) : labels(c.field);
    // Both sides are shown even when one is blank, so clearing a field reads "Jan → (puste)". A
    // Handling change without a before value falls to the last branch and shows just its new
    // value.
    if (e.kind == Kind::Save || e.kind == Kind::Rename || (e.kind == Kind::Handling && c.before))
      lines.push_back(label + ": " + valueText(c.before) + " → " + valueText(c.after));
    else if (e.kind == Kind::Delete) {
      // A deletion lists what the record held, skipping blank fields.
      if (!isEmptyValue(c.before)) lines.push_back(label + ": " + valueText(c.before));
    } else if (!isEmptyValue(c.after))
      lines.push_back(label + ": " + valueText(c.after));
  }
  if (!e.wording.empty()) lines.push_back("Brzmienie zgody: " + e.wording);
  return lines;
}

std::string detailText(const Entry& e, const FieldLabels& labels) {
  std::string text;
  // The newline goes before every line but the first, so the text has no trailing break.
  for (const std::string& line : detailLines(e, labels)) text += (text.empty() ? "" : "\n") + line;
  return text;
}

}  // namespace rodo::history
