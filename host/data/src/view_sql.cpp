#include "view_sql.h"

#include <algorithm>
#include <unordered_set>

#include "rodo/data/polish_text.h"
#include "rodo/runtime/functions.h"
#include "rodo/runtime/text.h"
#include "rodo/runtime/value.h"

namespace rodo::data {
namespace {

// Words shorter than this go to instr(): the trigram index finds only
// words of three characters or more.
constexpr std::size_t kTrigram = 3;

// Words tested one by one; those after them go together in one array
// parameter, so that a statement's text (prepared once and kept for the
// session) does not grow with the words typed, nor its expression nest
// deeper than SQLite allows (1,000). On PostgreSQL the trigram index
// narrows the rows by the words tested one by one.
constexpr std::size_t kWordsApart = 4;

// Counts bytes other than continuation bytes (10xxxxxx): "żó" is 2 characters in 4 bytes, and by
// its size alone would wrongly go to the trigram index.
std::size_t characters(std::string_view utf8) {
  std::size_t n = 0;
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// A phrase of the FTS5 query language: whatever it holds is only text to
// find (operators, column filters, stars and parentheses included).
std::string phrase(std::string_view word) {
  std::string out = "\"";
  // A quote inside the word is doubled, or it would end the phrase early.
  for (const char c : word) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// A LIKE pattern finding the word anywhere: %, _ and the escape character
// (backslash, PostgreSQL's default) taken literally.
std::string containing(std::string_view word) {
  std::string out = "%";
  for (const char c : word) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out + "%";
}

// A JSON array of texts, for SQLite's json_each().
std::string jsonArray(std::span<const std::string> texts) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (const std::string& t : texts) {
    out += out.size() > 1 ? ",\"" : "\"";
    for (const char c : t) {
      const auto u = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\')
        out += {'\\', c};
      else if (u < 0x20)
        out += std::string("\\u00") + kHex[u >> 4] + kHex[u & 15];
      else
        out += c;
    }
    out += '"';
  }
  return out + "]";
}

// A PostgreSQL array literal of texts, for a text[] parameter.
std::string pgArray(std::span<const std::string> texts) {
  std::string out = "{";
  for (const std::string& t : texts) {
    out += out.size() > 1 ? ",\"" : "\"";
    for (const char c : t) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "}";
}

std::string day(int offset) { return Date::fromDays(today().days() + offset).iso(); }

}  // namespace

std::string foldedSql(Dialect dialect, const std::string& expr) {
  if (dialect == Dialect::Postgres) {
    std::string from, to;
    for (const PolishLetter& l : polishLetters()) {
      // translate() pairs characters by position, so both strings must grow in step; lower() then
      // makes the capitals small.
      from += std::string(l.small) + std::string(l.capital);
      to += std::string{l.base, upperAscii(l.base)};
    }
    return "lower(translate(" + expr + ", '" + from + "', '" + to + "'))";
  }
  std::string out = expr;
  // Each form wraps one more replace() around the last. Capitals need their own, as SQLite's
  // built-in lower() changes ASCII letters only.
  for (const PolishLetter& l : polishLetters())
    for (std::string_view form : {l.small, l.capital})
      out = "replace(" + out + ", '" + std::string(form) + "', '" + std::string(1, l.base) + "')";
  return "lower(" + out + ")";
}

std::string sqlitePolishKey(const std::string& expr) {
  // After its base letter, DEL (127) sorts a Polish letter after every
  // other continuation of that letter (a space, a digit, a letter) and so
  // before the next letter: "az" < "ą" < "b"; two of them put ż after ź.
  std::string out = "lower(" + expr + ")";
  for (const PolishLetter& l : polishLetters()) {
    std::string after = "char(127";
    // The list already holds one 127, so rank 1 gives char(127) and rank 2 char(127, 127).
    for (int i = 1; i < l.rank; ++i) after += ", 127";
    after += ")";
    for (std::string_view form : {l.small, l.capital})
      out = "replace(" + out + ", '" + std::string(form) + "', '" + std::string(1, l.base) + "' || " + after + ")";
  }
  return out;
}

std::string findTextSql(Dialect dialect, const tables::Table& table, std::string_view row) {
  return findTextSql(dialect, table.findFields, row);
}

std::string findTextSql(Dialect dialect, std::span<const std::string_view> fields, std::string_view row) {
  std::string joined;
  // SQLite's string literals have no backslash escapes, hence char(10).
  const std::string newline = dialect == Dialect::Sqlite ? "char(10)" : "E'\\n'";
  for (std::string_view f : fields) {
    if (!joined.empty()) joined += " || " + newline + " || ";
    joined += std::string(row) + std::string(f);
  }
  return foldedSql(dialect, joined.empty() ? "''" : joined);
}

std::string findTableName(const tables::Table& table) { return std::string(table.name) + "_FIND"; }

std::vector<std::string> findWords(std::string_view find) {
  std::vector<std::string> words;
  std::unordered_set<std::string> seen;
  std::size_t i = 0;
  while (i < find.size()) {
    while (i < find.size() && isBlank(find[i])) ++i;
    const std::size_t start = i;
    while (i < find.size() && !isBlank(find[i])) ++i;
    if (i == start) continue;
    // A word typed again finds nothing more.
    std::string word = foldForFind(find.substr(start, i - start));
    if (seen.insert(word).second) words.push_back(std::move(word));
  }
  return words;
}

void checkFilter(const tables::Table& table, const View& view) {
  for (const DateRange& r : view.filter) {
    const tables::Field* f = tables::findField(table, r.field);
    if (!f || f->kind != tables::Kind::Date)
      throw Error("Tabela „" + std::string(table.name) + "” nie ma pola daty „" + r.field +
                  "”, według którego można by filtrować.");
  }
}

// A find of blanks alone has no words and does not narrow the view.
bool narrowed(const View& view) { return !view.filter.empty() || !findWords(view.find).empty(); }

Condition viewCondition(Dialect dialect, const tables::Table& table, const View& view, int first) {
  Condition c;
  std::vector<std::string> parts;
  const auto param = [&](std::string value, std::string_view cast = "") {
    c.params.push_back(std::move(value));
    const std::string n = std::to_string(first + static_cast<int>(c.params.size()) - 1);
    return (dialect == Dialect::Sqlite ? "?" + n : "$" + n + std::string(cast));
  };

  const std::vector<std::string> words = findWords(view.find);
  if (dialect == Dialect::Sqlite) {
    std::string query;
    std::vector<std::string> shorter;
    for (const std::string& w : words)
      if (characters(w) >= kTrigram)
        query += (query.empty() ? "" : " ") + phrase(w);
      else
        shorter.push_back(w);
    if (!query.empty()) {
      const std::string fts = findTableName(table);
      parts.push_back("RECNO IN (SELECT rowid FROM " + fts + " WHERE " + fts + " MATCH " + param(query) + ")");
    }
    const std::size_t apart = std::min(shorter.size(), kWordsApart);
    for (std::size_t i = 0; i < apart; ++i)
      parts.push_back("instr(" + findTextSql(dialect, table) + ", " + param(shorter[i]) + ") > 0");
    // The table's own name before its fields: json_each's columns (key,
    // type, path, ...) come first inside the subquery.
    if (shorter.size() > apart)
      parts.push_back("NOT EXISTS (SELECT 1 FROM json_each(" + param(jsonArray(std::span(shorter).subspan(apart))) +
                      ") AS w WHERE instr(" + findTextSql(dialect, table, std::string(table.name) + ".") +
                      ", w.value) = 0)");
  } else {
    std::vector<std::string> patterns;
    for (const std::string& w : words) patterns.push_back(containing(w));
    const std::size_t apart = std::min(patterns.size(), kWordsApart);
    for (std::size_t i = 0; i < apart; ++i)
      parts.push_back(findTextSql(dialect, table) + " LIKE " + param(patterns[i], "::text"));
    if (patterns.size() > apart)
      parts.push_back(findTextSql(dialect, table) + " LIKE ALL (" +
                      param(pgArray(std::span(patterns).subspan(apart)), "::text[]") + ")");
  }

  checkFilter(table, view);
  for (const DateRange& r : view.filter) {
    const tables::Field* f = tables::findField(table, r.field);
    const std::string name(f->name);
    const std::string_view cast = "::date";
    if (r.empty == DateRange::Empty::Only) {
      parts.push_back(name + " IS NULL");
      continue;
    }
    std::string days = name + " IS NOT NULL";
    if (r.fromDays) days += " AND " + name + " >= " + param(day(*r.fromDays), cast);
    if (r.toDays) days += " AND " + name + " <= " + param(day(*r.toDays), cast);
    parts.push_back(r.empty == DateRange::Empty::Included ? name + " IS NULL OR (" + days + ")" : days);
  }

  for (const std::string& p : parts) c.sql += " AND (" + p + ")";
  return c;
}

}  // namespace rodo::data
