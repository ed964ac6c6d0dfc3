// The XQL parser: any text is either read or refused with a Polish error
// (never a crash or another exception), and what it reads goes back through
// the literal writer to the same value, both for the condition alone and in
// a whole query.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "xql.h"

namespace {

using rodo::Value;
using rodo::fuzz::require;
namespace xql = rodo::data::xql;

bool same(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  if (a.isText()) return a.asText() == b.asText();
  return a == b;
}

void roundTrip(const Value& value, std::string_view input) {
  const std::string lit = xql::literal(value);
  const xql::Condition back = xql::parseCondition("POLE = " + lit);
  require(same(back.value, value), "literał wraca jako ta sama wartość", input);
  const xql::Query query = xql::parseQuery(xql::fill("FROM RZP WHERE POLE={1}", value));
  require(query.table == "RZP" && query.condition.field == "POLE", "tabela i pole zapytania", input);
  require(same(query.condition.value, value), "wartość z fill() wraca ta sama", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The input as a query and as a condition.
  for (const bool whole : {true, false}) {
    try {
      const Value value = whole ? xql::parseQuery(text).condition.value : xql::parseCondition(text).value;
      roundTrip(value, text);
    } catch (const rodo::Error&) {
      // refused with a message: fine
    }
  }
  // The input as a text value: every text has a literal read back as itself.
  roundTrip(Value(std::string(text)), text);
  return 0;
}
