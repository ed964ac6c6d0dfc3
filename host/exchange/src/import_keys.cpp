/*
 * Compares records by key or as a whole, so that an import can tell which are already in a table.
 * KeyCondition parses a form's condition once into slots; from them it makes a text key for
 * comparing in memory, a readable key for messages and a condition for the database. keysTaken
 * works through a temporary work area and chooses between querying each record and walking the
 * table. Both the text keys and the record keys rest on keyText, which must treat equal values
 * alike.
 */
#include <algorithm>

#include "import_check.h"
#include "rodo/data/database.h"

namespace rodo::exchange::detail {
namespace {

std::string keyText(const Value& v) {
  if (v.isText()) return std::string(trimTrailingBlanks(v.asText()));
  if (v.isDate()) return v.asDate().iso();
  if (v.isLogical()) return v.asLogical() ? "1" : "0";
  return v.toText();
}

}  // namespace

KeyCondition::KeyCondition(const FormRules& rules, const tables::Table& table) : condition_(rules.keyCondition) {
  if (rules.repeatableKey || condition_.empty()) return;
  // Positions are noted against the unfilled condition, in ascending order, which conditionFor
  // relies on.
  for (std::size_t at = condition_.find('{'); at != std::string::npos; at = condition_.find('{', at + 1)) {
    const std::size_t end = condition_.find('}', at);
    if (end == std::string::npos) break;
    const auto number = numberOf(std::string_view(condition_).substr(at + 1, end - at - 1));
    if (!number || *number < 1 || *number > static_cast<double>(rules.controls.size()))
      throw Error("Warunek klucza formularza " + quote(condition_) + " odwołuje się do pola, którego nie ma.");
    const FieldRule& rule = rules.controls[static_cast<std::size_t>(*number) - 1];
    std::size_t field = table.fields.size();
    for (std::size_t i = 0; i < table.fields.size(); ++i)
      if (sameName(table.fields[i].name, rule.field)) field = i;
    if (field == table.fields.size())
      throw Error("Warunek klucza formularza " + quote(condition_) + " odwołuje się do pola, którego nie ma.");
    slots_.push_back({at, end - at + 1, field});
  }
  active_ = !slots_.empty();
}

// The members are initialised in the order they are declared, so the current number is read before
// open() changes it.
TemporaryArea::TemporaryArea(data::Database& database, std::string_view table)
    : db(database), before(database.currentNumber()), area(database.open(table)) {}

TemporaryArea::~TemporaryArea() {
  db.close(area.number());
  // Nothing is selected when no area was current before, or when that area no longer exists.
  if (before && db.area(before)) db.select(before);
}

std::string recordKey(const std::vector<Value>& fields) {
  std::string key;
  // Each value with its length: no text can stand for two.
  for (const Value& v : fields) {
    // "ab" and "c" give "2:ab1:c", while "a" and "bc" give "1:a2:bc".
    const std::string text = keyText(v);
    key += std::to_string(text.size()) + ':' + text;
  }
  return key;
}

std::string KeyCondition::keyOf(const std::vector<Value>& fields) const {
  std::string key;
  for (const Slot& s : slots_) {
    key += keyText(fields[s.field]);
    // The separator keeps neighbouring values apart: without it "ab", "c" and "a", "bc" would give
    // one key.
    key += '\x1f';
  }
  return key;
}

std::string KeyCondition::shownKey(const std::vector<Value>& fields) const {
  std::string shown;
  for (const Slot& s : slots_) shown += (shown.empty() ? "" : ", ") + keyText(fields[s.field]);
  return shown;
}

std::string KeyCondition::conditionFor(const std::vector<Value>& fields) const {
  std::string out = condition_;
  // Filled from the right, because a literal may differ in length from its slot: in "A = {1} AND B
  // = {2}" the slots stand at 4 and 16, and filling 16 first leaves 4 valid.
  for (auto s = slots_.rbegin(); s != slots_.rend(); ++s)
    out.replace(s->at, s->length, data::Database::literal(fields[s->field]));
  return out;
}

std::vector<bool> keysTaken(data::Database& db, const tables::Table& table, const KeyCondition& key,
                            const std::vector<const std::vector<Value>*>& records, const std::vector<long long>& own) {
  std::vector<bool> taken(records.size(), false);
  if (!key.active() || records.empty()) return taken;
  const TemporaryArea temporary(db, table.name);
  data::WorkArea& area = temporary.area;
  const long long count = area.count();
  // A query costs about what reading a few records does.
  if (static_cast<long long>(records.size()) * 4 < count) {
    // With 1000 records in the table, 100 to check are queried one by one (400 < 1000), but 300
    // lead to the walk below.
    for (std::size_t i = 0; i < records.size(); ++i)
      taken[i] = db.exists(table.name, key.conditionFor(*records[i]), own.empty() ? 0 : own[i]);
    return taken;
  }
  // Several records may share a key, so each key keeps the indexes of all of them.
  std::unordered_map<std::string, std::vector<std::size_t>> wanted;
  for (std::size_t i = 0; i < records.size(); ++i) wanted[key.keyOf(*records[i])].push_back(i);
  for (area.goTop(); !area.atEnd(); area.skip(1)) {
    const auto it = wanted.find(key.keyOf(area.record()));
    if (it == wanted.end()) continue;
    // A record found under its own number does not count as taking its own key.
    for (const std::size_t i : it->second)
      if (own.empty() || own[i] != area.recno()) taken[i] = true;
  }
  return taken;
}

}  // namespace rodo::exchange::detail
