// The command line parser: the input is split at NUL bytes into arguments.
// Any line is either read or refused with a Polish message, and a line read
// means what it says: written out again as separate arguments it reads as
// the same options.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "rodo/app/command_line.h"

namespace {

using rodo::app::Options;
using rodo::fuzz::require;

// Writes back each option that is set, name and value as two separate arguments, so a value with
// blanks in it needs no quoting. The mode is not written, except Verify: the second parse has to
// find it again from the other options, and same() then compares it.
std::vector<std::string> argumentsOf(const Options& o) {
  std::vector<std::string> a;
  auto opt = [&](const char* name, const std::optional<std::string>& v) {
    if (v) a.insert(a.end(), {name, *v});
  };
  auto reg = [&](const char* name, const rodo::app::RegisterInfo* r) {
    if (r) a.insert(a.end(), {name, std::string(r->code)});
  };
  opt("--db", o.database);
  opt("--pg", o.postgres);
  reg("--open", o.open);
  opt("--screenshot", o.screenshot);
  reg("--print", o.print);
  opt("--pdf", o.pdf);
  // One option with two values: the register's code and the record number in decimal, so record 12
  // adds three arguments in this order.
  if (o.printRecord) a.insert(a.end(), {"--print-record", std::string(o.printRecord->code), std::to_string(o.record)});
  reg("--export", o.exportOf);
  // The format is itself the option's name, so it goes after the two dashes and the file follows
  // as its value.
  if (o.exportFile) a.insert(a.end(), {"--" + o.exportFormat, *o.exportFile});
  opt("--sort", o.sort);
  if (o.descending) a.push_back("--desc");
  opt("--find", o.find);
  if (o.import) a.insert(a.end(), {"--import", std::string(o.import->code), o.importFile.value_or("")});
  if (o.yes) a.push_back("--yes");
  if (o.addMissing) a.push_back("--add-missing");
  opt("--backup", o.backup);
  if (o.mode == Options::Mode::Verify) a.push_back("--verify");
  if (o.newInstance) a.push_back("--new-instance");
  return a;
}

// The registers in open, print and exportOf are compared as pointers, so both parses must give the
// same entry, not an equal copy. An option left out here could change between the parses
// unnoticed.
bool same(const Options& a, const Options& b) {
  return a.mode == b.mode && a.database == b.database && a.postgres == b.postgres && a.open == b.open &&
         a.screenshot == b.screenshot && a.print == b.print && a.pdf == b.pdf && a.printRecord == b.printRecord &&
         a.record == b.record && a.exportOf == b.exportOf && a.exportFile == b.exportFile &&
         a.exportFormat == b.exportFormat && a.sort == b.sort && a.descending == b.descending && a.find == b.find &&
         a.import == b.import && a.importFile == b.importFile && a.yes == b.yes && a.addMissing == b.addMissing &&
         a.backup == b.backup && a.newInstance == b.newInstance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  // The bound is <= so that empty input still gives one empty argument, and so does a NUL at the
  // end: "--yes" and a NUL are 6 bytes, read as "--yes" and then, at 6, as "".
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\0', at), text.size());
    args.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  const rodo::app::ParseResult r = rodo::app::parseCommandLine(args);
  if (!r.error.empty()) return 0;
  const Options& o = r.options;
  using M = Options::Mode;
  // --help and --version win over the rest of the line, which is not checked then.
  if (o.mode == M::Help || o.mode == M::Version) return 0;
  // What each mode needs is there.
  require(!(o.database && o.postgres), "plik albo serwer", text);
  // Each of these reads as "if the mode is this one, then its values are there"; other modes pass
  // at once.
  require(o.mode != M::Print || (o.print && o.pdf), "wydruk ma rejestr i plik PDF", text);
  require(o.mode != M::PrintRecord || (o.printRecord && o.pdf && o.record > 0), "karta ma rekord i plik PDF", text);
  require(o.mode != M::Export || (o.exportOf && o.exportFile), "eksport ma rejestr i plik", text);
  require(o.mode != M::Import || (o.import && o.importFile && !o.importFile->empty()), "import ma rejestr i plik",
          text);
  require(o.mode != M::Backup || o.backup, "kopia ma plik", text);
  // A refusal here is reported with the parser's own message, as the detail of the next check.
  const rodo::app::ParseResult again = rodo::app::parseCommandLine(argumentsOf(o));
  require(again.error.empty(), "odczytane opcje zapisane od nowa są poprawne", again.error);
  require(same(again.options, o), "odczytane opcje zapisane od nowa znaczą to samo", text);
  return 0;
}
