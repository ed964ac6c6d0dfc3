/*
 * Turns the program's arguments into one Options value with a mode, or into a Polish error
 * message, and builds the help text. Parsing has two phases: a loop reads arguments from left to
 * right and rejects bad or repeated ones, then a chain of checks rejects combinations that don't
 * fit and picks the mode. The first problem found ends the work. The order of the later checks
 * matters, since several rely on what earlier ones have already excluded or returned.
 */
#include "rodo/app/command_line.h"

#include <string_view>

#include "rodo/runtime/text.h"

namespace rodo::app {
namespace {

// Begins with a space because it is appended straight after a sentence's full stop.
const char* const kHint = " Użyj --help, aby zobaczyć dostępne opcje.";

}  // namespace

// The arguments must not include the program name, which would be refused as an unexpected
// argument. A caller has to look at the error first: on failure the options hold whatever was read
// before it.
ParseResult parseCommandLine(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  // These are only remembered in the loop and become a mode after it, so a malformed argument is
  // reported even when --help is present.
  bool help = false, version = false, verify = false;
  // Stores the message and returns a copy of the result, which lets each check leave the function
  // in one statement.
  auto fail = [&](std::string message) {
    result.error = std::move(message);
    return result;
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    // Only names starting with two dashes are split, and at the first equals sign. "--pg=host=a
    // dbname=b" gives the name "--pg" and the value "host=a dbname=b", while "-h=x" stays whole
    // and is refused as unknown.
    if (name.rfind("--", 0) == 0)
      if (const auto eq = name.find('='); eq != std::string::npos) {
        inlineValue = name.substr(eq + 1);
        name.resize(eq);
      }
    if (name == "--help" || name == "-h") {
      if (inlineValue) return fail("Opcja --help nie przyjmuje wartości." + std::string(kHint));
      help = true;
      continue;
    }
    if (name == "--desc") {
      if (inlineValue) return fail("Opcja --desc nie przyjmuje wartości." + std::string(kHint));
      if (o.descending) return fail("Opcję --desc podano więcej niż raz.");
      o.descending = true;
      continue;
    }
    if (name == "--new-instance") {
      if (inlineValue) return fail("Opcja --new-instance nie przyjmuje wartości." + std::string(kHint));
      if (o.newInstance) return fail("Opcję --new-instance podano więcej niż raz.");
      o.newInstance = true;
      continue;
    }
    if (name == "--version") {
      if (inlineValue) return fail("Opcja --version nie przyjmuje wartości." + std::string(kHint));
      // Unlike most options, --version and --help may be repeated without an error.
      version = true;
      continue;
    }
    if (name == "--verify") {
      if (inlineValue) return fail("Opcja --verify nie przyjmuje wartości." + std::string(kHint));
      if (verify) return fail("Opcję --verify podano więcej niż raz.");
      verify = true;
      continue;
    }
    if (name == "--yes" || name == "--add-missing" || name == "--add-duplicates") {
      if (inlineValue) return fail("Opcja " + name + " nie przyjmuje wartości." + std::string(kHint));
      // The reference picks the option's own field, so the three flags share one repeat check and
      // one assignment.
      bool& flag = name == "--yes" ? o.yes : name == "--add-missing" ? o.addMissing : o.addDuplicates;
      if (flag) return fail("Opcję " + name + " podano więcej niż raz.");
      flag = true;
      continue;
    }
    // This list must stay in step with the branches below. The last branch takes whatever is left
    // as --print, so a name added here without its own branch would be parsed as a print request.
    const bool known = name == "--db" || name == "--pg" || name == "--open" || name == "--screenshot" ||
                       name == "--print" || name == "--pdf" || name == "--export" || name == "--xlsx" ||
                       name == "--ods" || name == "--csv" || name == "--sort" || name == "--find" ||
                       name == "--import" || name == "--print-record" || name == "--backup";
    // The unknown name is refused before a value is looked for, so "--foo" at the end is reported
    // as unknown and not as lacking a value.
    if (!known) {
      if (name.rfind("-", 0) == 0) return fail("Nieznana opcja " + quote(name) + "." + kHint);
      return fail("Nieoczekiwany argument " + quote(name) + "." + kHint);
    }
    std::string value;
    if (inlineValue) {
      value = *inlineValue;
    } else if (i + 1 < args.size()) {
      // The next argument is consumed as it stands, even if it starts with a dash: "--find --desc"
      // searches for the text "--desc".
      value = args[++i];
    } else {
      return fail("Opcja " + name + " wymaga wartości." + kHint);
    }
    // Covers both "--db=" and a separate empty argument. As a result, the texts stored below are
    // never empty, and the later checks need only ask whether an option is set.
    if (value.empty()) return fail("Opcja " + name + " wymaga niepustej wartości." + kHint);

    const std::string repeated = "Opcję " + name + " podano więcej niż raz.";
    // Looks the value up and writes straight into the caller's slot, so the repeat check has to
    // come first. On failure the slot is null and the error is already set, which is why callers
    // return the result without calling fail.
    auto findOrFail = [&](const RegisterInfo*& slot) {
      slot = findRegister(value);
      if (!slot)
        result.error =
            "Nieznany rejestr " + quote(value) + ". Dostępne rejestry: " + std::string(registerCodes()) + ".";
      return slot != nullptr;
    };
    if (name == "--db") {
      if (o.database) return fail(repeated);
      o.database = value;
    } else if (name == "--pg") {
      if (o.postgres) return fail(repeated);
      o.postgres = value;
    } else if (name == "--backup") {
      if (o.backup) return fail(repeated);
      o.backup = value;
    } else if (name == "--screenshot") {
      if (o.screenshot) return fail(repeated);
      o.screenshot = value;
    } else if (name == "--pdf") {
      if (o.pdf) return fail(repeated);
      o.pdf = value;
    } else if (name == "--xlsx" || name == "--ods" || name == "--csv") {
      // The three formats share one field, so "--csv a --ods b" is refused just like a repeated
      // --csv.
      if (o.exportFile) return fail("Podaj tylko jeden plik eksportu: jedną z opcji --xlsx, --ods albo --csv, raz.");
      o.exportFile = value;
      // Drops the two dashes: "--xlsx" is stored as "xlsx". The check for a missing --export puts
      // them back for its message.
      o.exportFormat = name.substr(2);
    } else if (name == "--sort") {
      if (o.sort) return fail(repeated);
      o.sort = value;
    } else if (name == "--find") {
      if (o.find) return fail(repeated);
      o.find = value;
    } else if (name == "--export") {
      if (o.exportOf) return fail(repeated);
      if (!findOrFail(o.exportOf)) return result;
    } else if (name == "--open") {
      if (o.open) return fail(repeated);
      if (!findOrFail(o.open)) return result;
    } else if (name == "--print-record") {
      if (o.printRecord) return fail(repeated);
      if (!findOrFail(o.printRecord)) return result;
      // A breach has its card, a consent its confirmation.
      if (o.printRecord->code != "RNP" && o.printRecord->code != "RZP")
        return fail(
            "Kartę rekordu można wydrukować tylko z rejestru naruszeń (RNP: karta naruszenia) albo z "
            "rejestru zgód (RZP: potwierdzenie zgody)." +
            std::string(kHint));
      // The record number is a second argument after the register code, so "--print-record=RNP 12"
      // works too. If nothing follows, the string is empty and fails the digit test.
      const std::string number = i + 1 < args.size() ? args[++i] : std::string();
      // Digits alone are accepted, without sign or spaces. The limit of 15 keeps the number within
      // long long, so std::stoll cannot throw: the largest accepted value is 999999999999999.
      const bool digits =
          !number.empty() && number.size() <= 15 && number.find_first_not_of("0123456789") == std::string::npos;
      // The digit test runs first and guards the conversion. "007" gives record 7, while "000" is
      // refused as zero.
      if (!digits || std::stoll(number) == 0)
        return fail("Opcja --print-record wymaga rejestru i numeru rekordu (np. --print-record RNP 12)." +
                    std::string(kHint));
      o.record = std::stoll(number);
    } else if (name == "--import") {
      if (o.import) return fail(repeated);
      if (!findOrFail(o.import)) return result;
      // The file is checked before the index moves on, as it doesn't pass through the empty-value
      // test above.
      if (i + 1 >= args.size() || args[i + 1].empty())
        return fail("Opcja --import wymaga rejestru i pliku." + std::string(kHint));
      o.importFile = args[++i];
    } else {  // --print
      if (o.print) return fail(repeated);
      if (!findOrFail(o.print)) return result;
    }
  }

  // Help wins over version, and both win over the combination checks: "--help --db a --pg b" shows
  // the help instead of an error.
  if (help) {
    o.mode = Options::Mode::Help;
    return result;
  }
  if (version) {
    o.mode = Options::Mode::Version;
    return result;
  }
  if (o.database && o.postgres)
    return fail("Opcji --db nie można łączyć z --pg: rejestry są albo w pliku, albo na serwerze PostgreSQL.");
  // The server case is tested first, so that its user is told about pg_dump rather than only that
  // the options don't combine.
  if (o.backup) {
    if (o.postgres)
      return fail(
          "Program nie robi kopii zapasowych rejestrów na serwerze PostgreSQL: służy do tego pg_dump "
          "(np. pg_dump -Fc -f rodo.dump NAZWA_BAZY), a przywraca się je programem pg_restore; zob. README, "
          "część „Kopie zapasowe”.");
    if (o.open || o.screenshot || o.print || o.printRecord || o.pdf || o.exportOf || o.exportFile || o.import ||
        o.sort || o.find || o.descending || o.yes || o.addMissing || o.addDuplicates || verify)
      return fail("Opcję --backup można łączyć tylko z --db." + std::string(kHint));
    o.mode = Options::Mode::Backup;
    return result;
  }
  // A backup request has already returned or failed by now, so it needs no mention in this list.
  if (verify) {
    // Only where the registers are goes with it.
    if (o.open || o.screenshot || o.print || o.pdf || o.printRecord || o.exportOf || o.exportFile || o.sort || o.find ||
        o.descending || o.import || o.yes || o.addMissing || o.addDuplicates)
      return fail("Opcję --verify można łączyć tylko z --db albo z --pg.");
    o.mode = Options::Mode::Verify;
    return result;
  }
  if (o.print && o.printRecord) return fail("Opcji --print nie można łączyć z --print-record.");
  // This branch must return by itself. A record card uses --pdf without --print, which the general
  // --pdf check further down would refuse.
  if (o.printRecord) {
    if (!o.pdf) return fail("Opcja --print-record wymaga opcji --pdf PLIK.pdf.");
    if (o.open || o.screenshot) return fail("Opcji --print-record nie można łączyć z --open ani z --screenshot.");
    if (o.exportOf || o.exportFile || o.import)
      return fail("Opcji --print-record nie można łączyć z --export ani z --import.");
    if (o.sort || o.find || o.descending)
      return fail("Opcje --sort, --desc i --find działają tylko z --open, --print albo --export.");
    if (o.yes || o.addMissing || o.addDuplicates) return fail("Opcje --yes, --add-missing i --add-duplicates wymagają opcji --import.");
    o.mode = Options::Mode::PrintRecord;
    return result;
  }
  // From here on --pdf belongs to a register printout and a format option to an export; the checks
  // below build on that.
  if (o.pdf && !o.print) return fail("Opcja --pdf wymaga opcji --print REJESTR.");
  if (o.exportFile && !o.exportOf) return fail("Opcja --" + o.exportFormat + " wymaga opcji --export REJESTR.");
  // Sorting and searching apply to a list of records, so one of the three options that produce a
  // list has to be present.
  if ((o.sort || o.find || o.descending) && !o.print && !o.exportOf && !o.open)
    return fail("Opcje --sort, --desc i --find działają tylko z --open, --print albo --export.");
  if (o.descending && !o.sort) return fail("Opcja --desc wymaga opcji --sort POLE.");
  // With this pair excluded, and import refusing both, at most one of the three mode blocks below
  // is entered, so they need no else.
  if (o.print && o.exportOf) return fail("Opcji --print nie można łączyć z --export.");
  if ((o.yes || o.addMissing || o.addDuplicates) && !o.import) return fail("Opcje --yes, --add-missing i --add-duplicates wymagają opcji --import.");
  if (o.import) {
    // Leftover --pdf, --sort, --find or format options need no test here: the checks above let
    // them through only together with --print, --export or --open, and those are refused now.
    if (o.print || o.exportOf || o.open || o.screenshot)
      return fail("Opcji --import nie można łączyć z --print, --export, --open ani z --screenshot.");
    o.mode = Options::Mode::Import;
  }
  if (o.print) {
    if (!o.pdf) return fail("Opcja --print wymaga opcji --pdf PLIK.pdf.");
    if (o.open || o.screenshot) return fail("Opcji --print nie można łączyć z --open ani z --screenshot.");
    o.mode = Options::Mode::Print;
  }
  if (o.exportOf) {
    if (!o.exportFile) return fail("Opcja --export wymaga jednej z opcji --xlsx, --ods albo --csv z nazwą pliku.");
    if (o.pdf) return fail("Opcji --export nie można łączyć z --pdf.");
    if (o.open || o.screenshot) return fail("Opcji --export nie można łączyć z --open ani z --screenshot.");
    o.mode = Options::Mode::Export;
  }
  // When no block above has set a mode, as with --open, --screenshot or no arguments, it keeps the
  // initial value from Options.
  return result;
}

// The default database path is set into the description of --db, so the text shows the path the
// caller passes. The column layout is made with literal spaces and has to be kept by hand when an
// option is added.
std::string helpText(const std::string& defaultDatabase) {
  std::string text =
      "Użycie: rodo [OPCJE]\n"
      "Rejestry RODO: czynności przetwarzania, upoważnień, naruszeń i zgód przetwarzania\n"
      "danych osobowych, żądań osób, których dane dotyczą, i kategorii czynności\n"
      "przetwarzania (podmiot przetwarzający), w pliku bazy danych albo na serwerze\n"
      "PostgreSQL biura.\n"
      "\n"
      "Opcje:\n"
      "  --db PLIK              plik bazy danych SQLite; brakujący plik zostanie utworzony\n"
      "                         (domyślnie: w oknie ostatnio używana baza, póki jej plik istnieje;\n"
      "                         wydruk, eksport, import i pierwsze uruchomienie: " +
      defaultDatabase +
      ")\n"
      "  --pg OPIS              rejestry na serwerze PostgreSQL biura: opis połączenia libpq\n"
      "                         (np. \"host=serwer dbname=rodo user=jan\") albo nazwa usługi\n"
      "                         z pg_service.conf; hasło tylko w ~/.pgpass, nigdy w opisie\n"
      "  --open REJESTR         otwiera rejestr zaraz po uruchomieniu\n"
      "  --new-instance         otwiera nowe okno, nawet gdy ta baza jest już otwarta na tym\n"
      "                         pulpicie (bez tej opcji przywołuje okno, które ją ma)\n"
      "  --screenshot PLIK.png  zapisuje obraz aktywnego okna do pliku PNG i kończy pracę\n"
      "  --print REJESTR --pdf PLIK.pdf\n"
      "                         zapisuje wydruk rejestru do pliku PDF bez pokazywania okna\n"
      "  --print-record RNP|RZP NUMER --pdf PLIK.pdf\n"
      "                         zapisuje kartę naruszenia (RNP) albo potwierdzenie zgody (RZP)\n"
      "                         o tym numerze do pliku PDF\n"
      "  --export REJESTR (--xlsx PLIK.xlsx | --ods PLIK.ods | --csv PLIK.csv)\n"
      "                         zapisuje rekordy rejestru, jak pokazuje je okno, do arkusza\n"
      "                         XLSX, ODS albo pliku CSV (UTF-8, separator \";\", daty RRRR-MM-DD)\n"
      "  --sort POLE            (z --open, --print, --export) kolejność według kolumny: nazwa pola\n"
      "                         albo nagłówek kolumny, w której okno może sortować\n"
      "  --desc                 (z --sort) kolejność odwrotna\n"
      "  --find TEKST           (z --open, --print, --export) tylko rekordy zawierające słowa tekstu,\n"
      "                         jak w polu wyszukiwania okna\n"
      "  --import REJESTR PLIK [--yes] [--add-missing] [--add-duplicates]\n"
      "                         importuje rekordy z pliku XLSX, ODS albo CSV: wypisuje podgląd\n"
      "                         (odrzucone wiersze z powodami); zapisuje dopiero po potwierdzeniu\n"
      "                         (--yes albo odpowiedź „t”); --add-missing dodaje brakujące\n"
      "                         pozycje słowników (źródła i rodzaje zgód); --add-duplicates dodaje\n"
      "                         także wiersze równe we wszystkich polach rekordowi, który już jest\n"
      "                         w rejestrze, albo wcześniejszemu wierszowi pliku\n"
      "  --backup PLIK          zapisuje kopię zapasową bazy danych (także gdy program pracuje\n"
      "                         na niej w tej chwili); tylko baza w pliku, nie PostgreSQL\n"
      "  --verify               sprawdza, czy historia zmian jest kompletna i niezmieniona\n"
      "                         (łańcuch skrótów SHA-256); kod wyjścia 1 wskazuje pierwszy\n"
      "                         zmieniony, dopisany albo brakujący wpis\n"
      "  --help                 wyświetla tę pomoc\n"
      "  --version              wyświetla wersję programu\n"
      "\n"
      "Rejestry:\n";
  // The codes and titles come from registers(), so a register added there shows up in the help
  // without a change here.
  for (const RegisterInfo& r : registers()) text += "  " + std::string(r.code) + "  " + std::string(r.title) + "\n";
  text +=
      "\n"
      "Kod wyjścia: 0 – powodzenie, 1 – błąd bazy danych, modułu lub pliku (także import,\n"
      "który z powodu błędów nic nie zapisał),\n"
      "2 – nieprawidłowe wywołanie albo rejestr niedostępny,\n"
      "3 – import zapisał przyjęte wiersze, a inne odrzucił.\n";
  return text;
}

}  // namespace rodo::app
