// The names the host and the module speak to each other by, written once
// for both sides: the messages of the edit-form protocol and the key codes
// of button shortcuts.
#pragma once

#include <string_view>

namespace rodo::protocol {

// Sent by OknoEdycji to its form, in the order of one edit.
inline constexpr std::string_view kTworzPola = "TworzPola";                // create the controls, once
inline constexpr std::string_view kWypelnijPola = "WypelnijPola";          // fill them from the record
inline constexpr std::string_view kSaZmiany = "SaZmiany";                  // anything changed?
inline constexpr std::string_view kPolaWypelnione = "PolaWypelnione";      // required fields filled?
inline constexpr std::string_view kIstniejeKluczSQL = "IstniejeKluczSQL";  // the duplicate-key condition
inline constexpr std::string_view kZapiszZmiany = "ZapiszZmiany";          // write the record under its lock
// A dictionary entry was renamed inside one of the form's pickers.
inline constexpr std::string_view kPoZmianieNazwy = "PoZmianieNazwy";
// The form's init hands its arguments on to OknoEdycji's.
inline constexpr std::string_view kInit = "INIT";

// Sent by the form to OknoEdycji: tell the user what is missing and put
// the cursor in that control.
inline constexpr std::string_view kNieprawidlowePole = "NieprawidlowePole";

// Sent by a form to OknoEdycji: DodajPrzycisk(caption, action block, key
// code) adds a button beside "Zapisz" and "Anuluj".
inline constexpr std::string_view kDodajPrzycisk = "DodajPrzycisk";

// Host functions of the breach register and form, used when the host
// announces them. ObslugaNaruszenia(register or form) opens the handling of
// the breach highlighted in the register or edited in the form;
// ZegarNaruszenia(register) answers the block of the register's clock
// column, reading the current record.
inline constexpr std::string_view kObslugaNaruszenia = "ObslugaNaruszenia";
inline constexpr std::string_view kZegarNaruszenia = "ZegarNaruszenia";

}  // namespace rodo::protocol

namespace rodo::keys {

// A key code is this plus a Windows virtual-key code.
inline constexpr long long kBase = 65536;
constexpr long long code(int virtualKey) { return kBase + virtualKey; }

inline constexpr long long kF1 = code(0x70), kF2 = code(0x71), kF3 = code(0x72), kF4 = code(0x73), kF5 = code(0x74),
                           kF6 = code(0x75), kF8 = code(0x77);

}  // namespace rodo::keys
