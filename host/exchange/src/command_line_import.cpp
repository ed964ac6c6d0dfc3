// rodo --import: the preview printed, the records written once confirmed.
#include <ostream>

#include "rodo/exchange/import.h"
#include "rodo/runtime/text.h"
#include "rodo/runtime/value.h"

namespace rodo::exchange {

// Runs an import without windows while a CommandLineImport object lives. The constructor registers
// the object in this pointer and the destructor clears it, so one import at most is active. run()
// plans, prints the preview, asks for consent and only then commits, leaving the outcome in the
// fields its accessors read.
CommandLineImport* activeCommandLineImport = nullptr;

CommandLineImport::CommandLineImport(Options options, std::ostream& out) : options_(std::move(options)), out_(out) {
  // A throw here leaves the earlier registration intact, since the destructor does not run for an
  // object whose constructor failed.
  if (activeCommandLineImport) throw Error("Import z wiersza poleceń już trwa.");
  activeCommandLineImport = this;
}

CommandLineImport::~CommandLineImport() { activeCommandLineImport = nullptr; }

void CommandLineImport::run(data::Database& db, const FormRules& rules, const std::vector<RegisterColumn>& columns) {
  ran_ = true;
  ImportPlan plan;
  try {
    plan = prepareImport(db, rules, columns, options_.file);
  } catch (const Error& e) {
    failed_ = true;
    error_ = e.what();
    return;
  }
  const bool addMissing = options_.addMissing, addPresent = options_.addPresent;
  out_ << previewText(plan, addMissing, addPresent);
  if (!plan.missingEntries.empty() && !addMissing) out_ << "Brakujące pozycje słowników doda opcja --add-missing.\n";
  // Zero when present rows are to be written too, which silences both the hint and the skipped
  // count below.
  const long long present = addPresent ? 0 : plan.present();
  if (present > 0) out_ << "Wiersze, które już są w rejestrze, doda opcja --add-duplicates.\n";
  const long long count = plan.toAdd(addMissing, addPresent);
  // Three rows, all present, give count 0 and no refusals: a success with nothing to do. One
  // refused row among them makes it a failure below.
  if (count == 0 && present > 0 && plan.refused(addMissing, true).empty()) {
    out_ << "Nic nie dodano: każdy wiersz pliku już jest w rejestrze.\n";
    return;
  }
  if (count == 0) {
    failed_ = true;
    error_ = "Nic nie zapisano: plik nie ma żadnego wiersza, który można zaimportować.";
    return;
  }
  bool confirmed = options_.yes;
  if (!confirmed && options_.ask)
    confirmed = options_.ask("Zaimportować " + std::to_string(count) + " rekordów? [t/N] ");
  // Declining, or having nobody to ask, leaves failed_ false.
  if (!confirmed) {
    out_ << "Nic nie zapisano (import potwierdza opcja --yes).\n";
    return;
  }
  try {
    // If this throws, added_ keeps its 0.
    added_ = commitImport(db, plan, addMissing, addPresent);
  } catch (const std::exception& e) {
    failed_ = true;
    error_ = std::string("Nic nie zapisano: ") + e.what();
    return;
  }
  // Present rows are not refused: what they hold is in the register.
  refused_ = static_cast<long long>(plan.refused(addMissing, true).size());
  out_ << "Zaimportowano rekordów: " << added_;
  if (refused_ > 0) out_ << "; odrzucono wierszy: " << refused_;
  if (present > 0) out_ << "; pominięto wierszy, które już są w rejestrze: " << present;
  out_ << ".\n";
}

}  // namespace rodo::exchange
