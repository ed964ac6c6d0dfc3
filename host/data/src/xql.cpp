/*
 * Turns query text into a table name, a field name and a typed value, and turns a value back into
 * query text. A Parser walks the text once from left to right with a single position; each step
 * consumes its own token, and those that may have blanks after them skip these too, so the next
 * step starts on a token. The first mismatch throws an Error, so no partial result gets out. In
 * the other direction, literal() writes one value and fill() puts it into a template, whose result
 * can be parsed again.
 */
#include "xql.h"

#include <cmath>
#include <optional>

#include "rodo/runtime/text.h"

namespace rodo::data::xql {
namespace {

// What an error message quotes of a query: its start, without control bytes.
std::string excerpt(std::string_view text) {
  // Counted in bytes, not characters, so the limit can fall inside a UTF-8 sequence.
  constexpr std::size_t kMax = 60;
  std::string out;
  for (std::size_t i = 0; i < text.size() && out.size() < kMax; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    out += c < 0x20 ? ' ' : static_cast<char>(c);
  }
  // Do not cut a UTF-8 character in half.
  while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
  if (!out.empty() && (static_cast<unsigned char>(out.back()) & 0x80)) out.pop_back();
  if (out.size() < text.size()) out += "…";
  return out;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Query query() {
    Query q;
    blanks();
    keyword("FROM");
    q.table = identifier("nazwa tabeli");
    keyword("WHERE");
    q.condition = condition();
    end();
    return q;
  }

  Condition whole() {
    Condition c = condition();
    end();
    return c;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw Error("Nieprawidłowe zapytanie " + rodo::quote(excerpt(text_)) + ": " + what + ".");
  }

  bool atEnd() const { return pos_ >= text_.size(); }
  // At the end this gives '\0', which starts no token, so callers can test the next character
  // without a bounds check.
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }
  static bool isWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
  static bool isWordChar(char c) { return isWordStart(c) || (c >= '0' && c <= '9'); }

  void blanks() {
    while (!atEnd() && isBlank(text_[pos_])) ++pos_;
  }

  // Answers upper case, which is why keywords match in any case and why table and field names
  // reach the result in upper case. The result is empty when no word stands here.
  std::string word() {
    std::string w;
    while (!atEnd() && isWordChar(text_[pos_])) w += upperAscii(text_[pos_++]);
    return w;
  }

  void keyword(std::string_view kw) {
    const std::size_t at = pos_;
    if (word() != kw) {
      pos_ = at;
      fail("oczekiwano słowa " + std::string(kw));
    }
    blanks();
  }

  // The first character is checked before word() runs, because word() alone would also accept a
  // leading digit.
  std::string identifier(const char* what) {
    if (!isWordStart(peek())) fail(std::string("oczekiwano: ") + what);
    std::string w = word();
    blanks();
    return w;
  }

  Condition condition() {
    blanks();
    Condition c;
    c.field = identifier("nazwa pola");
    if (peek() != '=') fail("oczekiwano znaku „=” po nazwie pola");
    ++pos_;
    blanks();
    c.value = literal();
    blanks();
    return c;
  }

  // Refuses anything left over: in "A = 1 AND B = 2" the literal ends after 1 and "AND" fails
  // here.
  void end() {
    blanks();
    if (!atEnd()) fail("nieoczekiwany tekst po warunku (dozwolony jest jeden warunek równości)");
  }

  std::string quoted() {
    if (peek() != '\'') fail("oczekiwano tekstu w apostrofach");
    ++pos_;
    std::string out;
    for (;;) {
      if (atEnd()) fail("tekst bez zamykającego apostrofu");
      const char c = text_[pos_++];
      if (c == '\'') {
        // A quote followed by another stands for one quote, and any other quote closes the text:
        // 'O''Brien' gives O'Brien.
        if (peek() != '\'') return out;
        ++pos_;
      }
      out += c;
    }
  }

  // Checks the shape itself before converting: digits are required before a point, after it and in
  // an exponent, so ".5", "3." and "1e" are refused.
  Value number() {
    const std::size_t start = pos_;
    if (peek() == '-' || peek() == '+') ++pos_;
    auto digits = [&] {
      const std::size_t at = pos_;
      while (peek() >= '0' && peek() <= '9') ++pos_;
      return pos_ > at;
    };
    if (!digits()) fail("nieprawidłowa liczba");
    if (peek() == '.' && (++pos_, !digits())) fail("nieprawidłowa liczba");
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (peek() == '-' || peek() == '+') ++pos_;
      if (!digits()) fail("nieprawidłowa liczba");
    }
    // Without this, "12abc" would be read as 12 and the rest reported as stray text.
    if (isWordChar(peek())) fail("nieprawidłowa liczba");
    std::string_view s = text_.substr(start, pos_ - start);
    if (s.front() == '+') s.remove_prefix(1);
    const std::optional<double> d = numberOf(s);
    // A well-formed number can still be too large for a double, such as 1e999.
    if (!d || !std::isfinite(*d)) fail("liczba poza zakresem");
    return Value(*d);
  }

  Value literal() {
    const char c = peek();
    if (c == '\'') return Value(quoted());
    if ((c >= '0' && c <= '9') || c == '-' || c == '+') return number();
    if (!isWordStart(c)) fail("oczekiwano wartości");
    const std::string w = word();
    if (w == "TRUE") return Value(true);
    if (w == "FALSE") return Value(false);
    if (w == "NULL") return Value();
    if (w == "DATE") {
      // Blanks are allowed between DATE and its quoted text.
      blanks();
      const std::string iso = quoted();
      if (iso.empty()) return Value(Date());
      if (auto d = Date::fromIso(iso)) return Value(*d);
      fail("nieprawidłowa data (oczekiwano DATE'RRRR-MM-DD')");
    }
    fail("nieznane słowo " + excerpt(w));
  }

  // A view, not a copy: the caller's text must outlive the parser. The results hold their own
  // strings.
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string literal(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Nil:
      return "NULL";
    case Value::Kind::Logical:
      return value.asLogical() ? "TRUE" : "FALSE";
    case Value::Kind::Number: {
      const double d = value.asNumber();
      if (!std::isfinite(d)) throw Error("Tej liczby nie można użyć w zapytaniu.");
      // 17 significant digits are enough to tell any two doubles apart.
      return numberText(d, 17);
    }
    case Value::Kind::Text: {
      std::string out = "'";
      for (char c : value.asText()) {
        // Doubles each quote, the reverse of what Parser::quoted() undoes.
        if (c == '\'') out += '\'';
        out += c;
      }
      return out + "'";
    }
    case Value::Kind::Date:
      return "DATE'" + value.asDate().iso() + "'";
    default:
      throw Error("Wartości typu „" + value.kindName() + "” nie można użyć w zapytaniu.");
  }
}

// The literal brings its own quotes, so the template has the bare slot: "NAZWA = {1}" with O'Brien
// gives NAZWA = 'O''Brien'.
std::string fill(std::string_view templ, const Value& value) {
  constexpr std::string_view kSlot = "{1}";
  std::string out;
  std::optional<std::string> lit;
  std::size_t at = 0;
  for (;;) {
    const std::size_t next = templ.find(kSlot, at);
    if (next == std::string_view::npos) break;
    // Made at the first slot and reused for later ones; a template without a slot therefore
    // accepts even a value that has no literal.
    if (!lit) lit = literal(value);
    out.append(templ.substr(at, next - at));
    out += *lit;
    at = next + kSlot.size();
  }
  out.append(templ.substr(at));
  return out;
}

Condition parseCondition(std::string_view text) { return Parser(text).whole(); }

Query parseQuery(std::string_view text) { return Parser(text).query(); }

}  // namespace rodo::data::xql
