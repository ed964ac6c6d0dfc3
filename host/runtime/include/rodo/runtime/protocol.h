// The names the host and the module speak to each other by, written once
// for both sides: the messages of the edit-form protocol, the register's
// filters, the host functions of the breach register and the key codes of
// button shortcuts.
#pragma once

#include <cstddef>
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

// Sent to a form's class: what its save holds a record to, for records
// written without the form (an import). Answers an array (indexes below):
// the table, the key condition ("NAZWA = {1}", {n} standing for control n's
// value; empty when none), whether the key may repeat, and one array per
// control in the form's order (Pole[n]): its field (empty when it stores
// none), its label (lines joined by a blank), whether it is required, the
// message when it is missing, and whether it is a date control that takes
// no empty entry and is the user's to fill (not disabled).
inline constexpr std::string_view kZasadyPol = "ZasadyPol";
namespace zasady {
inline constexpr std::size_t kTable = 1, kKeyCondition = 2, kRepeatableKey = 3, kControls = 4;
inline constexpr std::size_t kField = 1, kLabel = 2, kRequired = 3, kMessage = 4, kDateRequired = 5;
}  // namespace zasady

// Sent to a form's class: SprawdzRekord(values) runs on a record what the
// form's "Zapisz" runs on what its controls hold: the checks of its
// PolaWypelnione, and then the fields its ZapiszZmiany computes. For records
// written without the form (an import); the form's own save calls the same
// code. values: an array of the record's fields in its table's order
// (tables/). Answers an array (indexes below): the refusals, in the order
// the form checks them (the form tells the first), each an array {message,
// control n (Pole[n])}, none when the record passes; and the record as the
// save would store it, its computed fields filled (as given when refused).
inline constexpr std::string_view kSprawdzRekord = "SprawdzRekord";
namespace sprawdz {
inline constexpr std::size_t kRefusals = 1, kValues = 2;
inline constexpr std::size_t kMessage = 1, kControl = 2;
}  // namespace sprawdz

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

// Host functions of the history of changes, offered by every register and
// form when the host announces them. Historia(register or form) shows the
// entries of the record highlighted in the register or edited in the form;
// HistoriaRejestru(register) the register's whole history, deleted records
// included; UsunTrwale(register) erases the highlighted record for good
// (its personal values taken out of its history as well);
// PotwierdzenieZgody(register or form) prints the confirmation of the
// consent highlighted or edited.
inline constexpr std::string_view kHistoria = "Historia";
inline constexpr std::string_view kHistoriaRejestru = "HistoriaRejestru";
inline constexpr std::string_view kUsunTrwale = "UsunTrwale";
inline constexpr std::string_view kPotwierdzenieZgody = "PotwierdzenieZgody";

// Sent by a register to its browser: the filters offered above the rows,
// one button each, the first chosen at the start. An array of filters, each
// {label, {term, ...}} (no terms: every record); a term {date field, from,
// to, empty}: the date lies within [today + from, today + to] in days (an
// empty bound is open), and `empty` (one of kPusta...) says what the empty
// date does. Every term of a filter holds.
inline constexpr std::string_view kFiltry = "Filtry";
inline constexpr int kPustaOdpada = 0;  // the empty date fails
inline constexpr int kPustaPasuje = 1;  // the empty date passes as well
inline constexpr int kTylkoPusta = 2;   // only the empty date passes

}  // namespace rodo::protocol

namespace rodo::keys {

// A key code is this plus a Windows virtual-key code.
inline constexpr long long kBase = 65536;
constexpr long long code(int virtualKey) { return kBase + virtualKey; }

inline constexpr long long kF1 = code(0x70), kF2 = code(0x71), kF3 = code(0x72), kF4 = code(0x73), kF5 = code(0x74),
                           kF6 = code(0x75), kF8 = code(0x77), kF9 = code(0x78);

// A key pressed with Ctrl: its code plus this (a letter's virtual-key code is
// its capital's ASCII code).
inline constexpr long long kCtrl = 1LL << 24;
constexpr long long ctrl(long long keyCode) { return kCtrl + keyCode; }

inline constexpr long long kCtrlE = ctrl(code('E')), kCtrlI = ctrl(code('I'));

}  // namespace rodo::keys
