// The class functions of the host classes, each creating its class once.
#pragma once

#include "rodo/runtime/object.h"

namespace rodo::ui::detail {

ClassPtr areaClass();         // ObszarRysowania
ClassPtr modulClass();        // Modul
ClassPtr planClass();         // Plan
ClassPtr editFormClass();     // OknoEdycji
ClassPtr pickerClass();       // PolePrzegladarki
ClassPtr browserClass();      // PROSTAPRZEGLADARKA
ClassPtr buttonFrameClass();  // RAMKAPRZYCISKOW
ClassPtr buttonClass();       // Przycisk, answered by RAMKAPRZYCISKOW's dodaj
ClassPtr labelClass();        // NAPIS
ClassPtr textFieldClass();    // POLETEKSTOWE
ClassPtr memoFieldClass();    // POLEOPISU
ClassPtr dateFieldClass();    // POLEDATY
ClassPtr checkFieldClass();   // POLEZAZNACZENIA

// Closes every register window still open (uninstall).
void closeAllPlanWindows();
// Plan's eksportuj (export_action.cpp).
Value exportBrowser(const Value& plan);

}  // namespace rodo::ui::detail
