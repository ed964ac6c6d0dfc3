// One value type for everything that crosses the boundary between the host and
// the registers module: empty, logical, number, text, date, array, object,
// class object and block.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace rodo {

class Object;
class Class;
class Block;
class Value;

using ObjectPtr = std::shared_ptr<Object>;
using ClassPtr = std::shared_ptr<Class>;
using BlockPtr = std::shared_ptr<Block>;
using Args = std::span<const Value>;

// Every fault of the run-time environment (unknown message, wrong kind of
// value, unknown function) is reported as this error; its text is Polish and
// can be shown to the user as it stands.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A calendar date, or the empty date. Stored as days since 1970-01-01.
class Date {
 public:
  Date() = default;  // the empty date
  static Date empty() { return {}; }
  static Date fromDays(int32_t days);
  // Answers the empty date for an impossible day (31 February, month 13,
  // day 0) and for a year outside 1 to 9999.
  static Date fromYmd(int year, int month, int day);
  // "YYYY-MM-DD"; nothing for anything else.
  static std::optional<Date> fromIso(std::string_view text);
  // "DD.MM.RRRR" as a date box shows it (a day or month of one digit too,
  // blanks around); nothing for an incomplete or impossible date.
  static std::optional<Date> fromDisplay(std::string_view text);

  bool isEmpty() const { return !days_.has_value(); }
  int32_t days() const;  // error for the empty date
  int year() const;
  int month() const;
  int day() const;
  std::string iso() const;      // "" for the empty date
  std::string display() const;  // "DD.MM.YYYY", "" for the empty date

  friend bool operator==(const Date& a, const Date& b) { return a.days_ == b.days_; }
  friend bool operator<(const Date& a, const Date& b) { return a.days_ < b.days_; }

 private:
  std::optional<int32_t> days_;
};

// The date `months` months after `date` (before it, for a negative number):
// the same day of that month, or its last day when it has no such day (31
// January and one month: 28 or 29 February). The empty date for the empty
// date and beyond the years 1 to 9999. The deadlines counted in months (a
// person's request) use this one rule.
Date addMonths(const Date& date, int months);

using ValueArray = std::vector<Value>;
using ValueArrayPtr = std::shared_ptr<ValueArray>;

// Value is a handle: copies of a text share it, and copies of an array,
// object, class or block refer to the same one. So the const methods that
// reach into an array or object (asArray, operator[], set) change what every
// copy sees.
class Value {
 public:
  // In the order of the alternatives of the representation below.
  enum class Kind { Nil, Logical, Number, Text, Date, Array, Object, Class, Block };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int n) : v_(static_cast<double>(n)) {}
  Value(long n) : v_(static_cast<double>(n)) {}
  Value(long long n) : v_(static_cast<double>(n)) {}
  Value(double n) : v_(n) {}
  Value(std::string s) : v_(std::make_shared<std::string>(std::move(s))) {}
  Value(std::string_view s) : Value(std::string(s)) {}
  Value(const char* s) : Value(std::string(s)) {}
  // Any other pointer would silently become a logical true.
  template <class T>
  requires(!std::is_same_v<std::remove_cv_t<T>, char>) Value(T*)
  = delete;
  Value(Date d) : v_(d) {}
  Value(ValueArrayPtr a);
  Value(ObjectPtr o);
  Value(ClassPtr c);
  Value(BlockPtr b);

  // An array of the given values; arrays are shared, like objects.
  static Value array(std::initializer_list<Value> items);
  // An array of n empty elements.
  static Value array(std::size_t n);

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool isNil() const { return kind() == Kind::Nil; }
  bool isLogical() const { return kind() == Kind::Logical; }
  bool isNumber() const { return kind() == Kind::Number; }
  bool isText() const { return kind() == Kind::Text; }
  bool isDate() const { return kind() == Kind::Date; }
  bool isArray() const { return kind() == Kind::Array; }
  bool isObject() const { return kind() == Kind::Object; }
  bool isClass() const { return kind() == Kind::Class; }
  bool isBlock() const { return kind() == Kind::Block; }

  // Typed reads; a value of another kind is an Error.
  bool asLogical() const;
  double asNumber() const;
  long long asInt() const;
  const std::string& asText() const;
  Date asDate() const;
  ValueArray& asArray() const;
  const ObjectPtr& asObject() const;
  const ClassPtr& asClass() const;
  const BlockPtr& asBlock() const;

  // Lenient reads used where the host shows or stores a value.
  std::string toText() const;  // text as is, number without ".0", date as DD.MM.YYYY

  // 1-based element of an array, as the registers and forms count.
  Value& operator[](std::size_t index1) const;
  std::size_t size() const;  // number of array elements

  // Sends a message by name (any case) to an object or class object.
  template <class... A>
  Value send(std::string_view message, A&&... args) const {
    const Value list[] = {Value(std::forward<A>(args))..., Value()};
    return sendArgs(message, Args(list, sizeof...(A)));
  }
  Value sendArgs(std::string_view message, Args args) const;
  // Reads a property: a read accessor, or else an instance variable.
  Value get(std::string_view name) const;
  // Assigns a property: a setter of a host class, or else an instance variable.
  void set(std::string_view name, Value value) const;
  // Runs a block with the given arguments.
  template <class... A>
  Value call(A&&... args) const {
    const Value list[] = {Value(std::forward<A>(args))..., Value()};
    return callArgs(Args(list, sizeof...(A)));
  }
  Value callArgs(Args args) const;

  // Identity for objects, classes, blocks and arrays; value for the rest.
  // Texts compare exactly here; the change test is differs() below.
  friend bool operator==(const Value& a, const Value& b);

  std::string kindName() const;

 private:
  // One alternative per Kind, in its order; a text is shared between copies.
  using Representation = std::variant<std::monostate, bool, double, std::shared_ptr<const std::string>, Date,
                                      ValueArrayPtr, ObjectPtr, ClassPtr, BlockPtr>;
  Representation v_;
};

// Blanks are space, tab, carriage return and line feed.
bool isBlank(char c);
std::string_view trimBlanks(std::string_view text);
std::string_view trimTrailingBlanks(std::string_view text);

// Emptiness, once for the whole system: a text of blanks only, the empty date,
// false, or no value. Numbers are never empty.
bool isEmpty(const Value& value);

// The change test between a stored field and what a control shows: trailing
// blanks of a text do not count, an empty date equals only an empty date,
// logicals compare as true or false. An empty value and an empty text are the
// same text.
bool differs(const Value& stored, const Value& shown);

// Numbers as texts with a decimal point, whatever the C library's locale (Qt
// sets the user's: a Polish one writes 3,5 through printf): a whole number
// below 1e15 without a fraction, else up to `digits` significant digits.
std::string numberText(double number, int digits);
// Reads the whole text as such a number ("3.5", "-2e-7"); nothing for
// anything else. A leading "+" is not read.
std::optional<double> numberOf(std::string_view text);

// Number of characters (code points) of a UTF-8 text: "Źródło" is 6.
std::size_t characterCount(std::string_view utf8);

// A colour from red, green and blue components (0 to 255), as a number.
Value rgb(int red, int green, int blue);
int redOf(const Value& colour);
int greenOf(const Value& colour);
int blueOf(const Value& colour);

}  // namespace rodo
