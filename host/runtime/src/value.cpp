/*
 * Implements the dynamic value that variables, arguments and results share, with its comparisons
 * and text and colour helpers. Typed access checks the kind first and throws an Error naming the
 * wanted and actual kinds, without converting between them. Copies of a value share the same
 * array, object, class or block. Emptiness and change detection follow looser rules than
 * operator==, treating several blank states as one.
 */
#include "rodo/runtime/value.h"

#include <charconv>
#include <cmath>

#include "rodo/runtime/object.h"

namespace rodo {

// A null array stays an array, as before; a null object, class or block is no value.
Value::Value(ValueArrayPtr a) : v_(std::move(a)) {}
Value::Value(ObjectPtr o) {
  if (o) v_ = std::move(o);
}
Value::Value(ClassPtr c) {
  if (c) v_ = std::move(c);
}
Value::Value(BlockPtr b) {
  if (b) v_ = std::move(b);
}

Value Value::array(std::initializer_list<Value> items) { return Value(std::make_shared<ValueArray>(items)); }
// array(3) holds three empty values, reached by the indexes 1 to 3.
Value Value::array(std::size_t n) { return Value(std::make_shared<ValueArray>(n)); }

std::string Value::kindName() const {
  switch (kind()) {
    case Kind::Nil:
      return "pusta wartość";
    case Kind::Logical:
      return "wartość logiczna";
    case Kind::Number:
      return "liczba";
    case Kind::Text:
      return "tekst";
    case Kind::Date:
      return "data";
    case Kind::Array:
      return "tablica";
    case Kind::Object:
      return "obiekt " + asObject()->cls()->name();
    case Kind::Class:
      return "klasa " + asClass()->name();
    case Kind::Block:
      return "blok";
  }
  return "?";
}

namespace {
[[noreturn]] void wrongKind(const Value& v, const char* wanted) {
  throw Error(std::string("Oczekiwano: ") + wanted + ", otrzymano: " + v.kindName());
}
}  // namespace

bool Value::asLogical() const {
  if (!isLogical()) wrongKind(*this, "wartość logiczna");
  return *std::get_if<bool>(&v_);
}
double Value::asNumber() const {
  if (!isNumber()) wrongKind(*this, "liczba");
  return *std::get_if<double>(&v_);
}
// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
long long Value::asInt() const { return std::llround(asNumber()); }
// The reference points into the shared text, so it must not outlive the values that hold it.
const std::string& Value::asText() const {
  if (!isText()) wrongKind(*this, "tekst");
  return **std::get_if<std::shared_ptr<const std::string>>(&v_);
}
Date Value::asDate() const {
  if (!isDate()) wrongKind(*this, "data");
  return *std::get_if<Date>(&v_);
}
// Gives write access even through a const value; a change is seen by each value that shares the
// array.
ValueArray& Value::asArray() const {
  if (!isArray()) wrongKind(*this, "tablica");
  return **std::get_if<ValueArrayPtr>(&v_);
}
const ObjectPtr& Value::asObject() const {
  if (!isObject()) wrongKind(*this, "obiekt");
  return *std::get_if<ObjectPtr>(&v_);
}
const ClassPtr& Value::asClass() const {
  if (!isClass()) wrongKind(*this, "klasa");
  return *std::get_if<ClassPtr>(&v_);
}
const BlockPtr& Value::asBlock() const {
  if (!isBlock()) wrongKind(*this, "blok");
  return *std::get_if<BlockPtr>(&v_);
}

// Numbers keep ten significant digits. Arrays, objects, classes and blocks give their kind's name,
// not their contents.
std::string Value::toText() const {
  switch (kind()) {
    case Kind::Nil:
      return {};
    case Kind::Logical:
      return asLogical() ? "T" : "N";
    case Kind::Number:
      return numberText(asNumber(), 10);
    case Kind::Text:
      return asText();
    case Kind::Date:
      return asDate().display();
    default:
      return kindName();
  }
}

Value& Value::operator[](std::size_t index1) const {
  ValueArray& a = asArray();
  // Indexes start at 1. Zero is refused here, before the subtraction below could wrap around.
  if (index1 < 1 || index1 > a.size())
    throw Error("Indeks " + std::to_string(index1) + " poza tablicą o " + std::to_string(a.size()) + " elementach");
  return a[index1 - 1];
}

std::size_t Value::size() const { return asArray().size(); }

Value Value::callArgs(Args args) const { return asBlock()->call(args); }

bool operator==(const Value& a, const Value& b) {
  // Texts by their characters; the shared alternatives (arrays, objects,
  // classes, blocks) by identity, as the variant compares their pointers.
  if (a.isText() && b.isText()) return a.asText() == b.asText();
  // Values of different kinds are unequal: the number 5 does not equal the text "5".
  return a.v_ == b.v_;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimTrailingBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The result is a view into the caller's text, which has to stay alive while it is used.
std::string_view trimBlanks(std::string_view text) {
  text = trimTrailingBlanks(text);
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  return text;
}

// False and a text of nothing but blanks count as empty; a number does not, even 0.
bool isEmpty(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Nil:
      return true;
    case Value::Kind::Logical:
      return !v.asLogical();
    case Value::Kind::Text:
      return trimBlanks(v.asText()).empty();
    case Value::Kind::Date:
      return v.asDate().isEmpty();
    case Value::Kind::Array:
      return v.size() == 0;
    default:
      return false;
  }
}

// Trailing blanks do not count as a change, leading ones do: "Jan  " equals "Jan" but " Jan"
// differs. No value and a blank text are the same.
bool differs(const Value& stored, const Value& shown) {
  const bool storedText = stored.isText() || stored.isNil();
  const bool shownText = shown.isText() || shown.isNil();
  if (storedText && shownText) {
    std::string_view a = stored.isText() ? std::string_view(stored.asText()) : std::string_view();
    std::string_view b = shown.isText() ? std::string_view(shown.asText()) : std::string_view();
    return trimTrailingBlanks(a) != trimTrailingBlanks(b);
  }
  if (stored.isDate() && shown.isDate()) return !(stored.asDate() == shown.asDate());
  if (stored.isLogical() && shown.isLogical()) return stored.asLogical() != shown.asLogical();
  // An empty date and no value are the same stored state.
  if ((stored.isNil() && shown.isDate()) || (stored.isDate() && shown.isNil()))
    return !isEmpty(stored.isDate() ? stored : shown);
  // Likewise no value equals false, so an untouched logical field shows no change.
  if ((stored.isNil() && shown.isLogical()) || (stored.isLogical() && shown.isNil()))
    return !isEmpty(stored.isLogical() ? stored : shown);
  return !(stored == shown);
}

std::string numberText(double number, int digits) {
  char buf[64];
  // Whole numbers below this bound fit a long long and are written without an exponent:
  // 1234567890123 stays as it is, where ten significant digits would give the form with e+12.
  // Negative zero comes out as "0".
  const bool whole = number == std::floor(number) && std::fabs(number) < 1e15;
  const std::to_chars_result r = whole
                                     ? std::to_chars(buf, buf + sizeof buf, static_cast<long long>(number))
                                     : std::to_chars(buf, buf + sizeof buf, number, std::chars_format::general, digits);
  // to_chars writes no terminating zero, so the end comes from its result.
  return std::string(buf, r.ptr);
}

std::optional<double> numberOf(std::string_view text) {
  double number = 0;
  const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text has to be used up: "12 " stops at the blank and is refused. An empty text, a
  // leading blank or plus, and a decimal comma as in "2,5" fail too.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return number;
}

std::size_t characterCount(std::string_view utf8) {
  std::size_t n = 0;
  // Bytes of the form 10xxxxxx continue a character and are skipped, so a two-byte letter counts
  // once.
  for (const char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// Red takes the lowest byte, then green and blue: (255, 128, 0) gives 255 + 32768 = 33023. Parts
// outside 0 to 255 are clamped so they cannot spill into a neighbour.
Value rgb(int red, int green, int blue) {
  auto clamp = [](int c) { return c < 0 ? 0 : (c > 255 ? 255 : c); };
  return Value(clamp(red) + clamp(green) * 256 + clamp(blue) * 65536);
}
int redOf(const Value& colour) { return static_cast<int>(colour.asInt() & 0xFF); }
// Shifts the wanted byte down and masks off those above it: 33023 >> 8 is 128.
int greenOf(const Value& colour) { return static_cast<int>((colour.asInt() >> 8) & 0xFF); }
int blueOf(const Value& colour) { return static_cast<int>((colour.asInt() >> 16) & 0xFF); }

}  // namespace rodo
