/*
 * Holds the fixed table of registers and opens them by calling announced functions. A register is
 * available when its class function is announced; openRegister() calls that function, expects a
 * class back and sends it "new" with the parent. The span and pointers handed out lead into the
 * table and stay valid.
 */
#include "rodo/app/registers.h"

#include <string>

#include "rodo/runtime/functions.h"
#include "rodo/runtime/object.h"
#include "rodo/runtime/text.h"

namespace rodo::app {
namespace {

constexpr RegisterInfo kRegisters[] = {
    {"RCP", "REJESTRCZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH", "Rejestr czynności przetwarzania danych osobowych"},
    {"RUP", "REJESTRUPOWAZNIENPRZETWARZANIADANYCHOSOBOWYCH", "Rejestr upoważnień przetwarzania danych osobowych"},
    {"RNP", "REJESTRNARUSZENPRZETWARZANIADANYCHOSOBOWYCH", "Rejestr naruszeń przetwarzania danych osobowych"},
    {"RZP", "REJESTRZGODPRZETWARZANIADANYCHOSOBOWYCH", "Rejestr zgód przetwarzania danych osobowych"},
    {"RZO", "REJESTRZADANOSOBKTORYCHDANEDOTYCZA", "Rejestr żądań osób, których dane dotyczą"},
    {"RKP", "REJESTRKATEGORIICZYNNOSCIPRZETWARZANIA", "Rejestr kategorii czynności przetwarzania"},
};

}  // namespace

std::span<const RegisterInfo> registers() { return kRegisters; }

const RegisterInfo* findRegister(std::string_view code) {
  for (const RegisterInfo& r : kRegisters)
    if (sameName(r.code, code)) return &r;
  return nullptr;
}

std::string_view registerCodes() {
  static const std::string codes = [] {
    std::string out;
    // Joined once, as "RCP, RUP, RNP" and so on; the static string keeps the returned view valid.
    for (const RegisterInfo& r : kRegisters) out += (out.empty() ? "" : ", ") + std::string(r.code);
    return out;
  }();
  return codes;
}

bool isAvailable(const RegisterInfo& info) { return isAnnounced(info.classFunction); }

// Throws Error if the function is not announced or returns something other than a class, so "new"
// is sent only to a class.
Value openRegister(const RegisterInfo& info, const Value& parent) {
  if (!isAvailable(info))
    throw Error(std::string(info.title) + " (" + std::string(info.code) + ") jest niedostępny w załadowanym module");
  const Value cls = call(info.classFunction);
  if (!cls.isClass()) throw Error("Funkcja " + std::string(info.classFunction) + " nie zwróciła klasy rejestru");
  return cls.send("new", parent);
}

}  // namespace rodo::app
