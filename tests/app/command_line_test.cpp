/*
 * Checks parseCommandLine and helpText through tables of argument lists, without starting the
 * program. The first table holds command lines that must parse, each with the mode and option
 * values expected from it. The second holds command lines that must be refused, each with a piece
 * of the Polish message that has to come back in the result's error field. Both tests join the
 * arguments into each failure report, so a failing row can be told from the others. The last test
 * looks for fixed pieces in the help text.
 */
#include <gtest/gtest.h>

#include "rodo/app/command_line.h"

namespace rodo::app {
namespace {

using Mode = Options::Mode;

// One accepted command line and what it must give. A nullptr stands for an option that must stay
// unset; open and print hold the code of the register found, not the text typed.
struct Good {
  std::vector<std::string> args;
  Mode mode;
  const char* database;
  const char* open;
  const char* screenshot;
  const char* print;
  const char* pdf;
  // Last and with a default, so that rows without --pg can leave it out.
  const char* postgres = nullptr;
};

std::string joined(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) s += a + " ";
  return s;
}

// The rows also pin down finer rules: "rzp" finds the register RZP; --pdf may come before --print;
// -h after --db gives Help yet keeps the database. A value after "=" starts at the first one, so
// "--pg=host=serwer dbname=rodo user=jan" gives "host=serwer dbname=rodo user=jan" with its own
// signs intact.
TEST(CommandLine, ReadsEveryOption) {
  const Good cases[] = {
      {{}, Mode::Window, nullptr, nullptr, nullptr, nullptr, nullptr},
      {{"--db", "a.sqlite"}, Mode::Window, "a.sqlite", nullptr, nullptr, nullptr, nullptr},
      {{"--db=b c.sqlite"}, Mode::Window, "b c.sqlite", nullptr, nullptr, nullptr, nullptr},
      {{"--open", "rzp", "--screenshot", "s.png"}, Mode::Window, nullptr, "RZP", "s.png", nullptr, nullptr},
      {{"--print", "RNP", "--pdf", "w.pdf", "--db", "x"}, Mode::Print, "x", nullptr, nullptr, "RNP", "w.pdf"},
      {{"--pdf=w.pdf", "--print=RUP"}, Mode::Print, nullptr, nullptr, nullptr, "RUP", "w.pdf"},
      {{"--help"}, Mode::Help, nullptr, nullptr, nullptr, nullptr, nullptr},
      {{"--db", "x", "-h"}, Mode::Help, "x", nullptr, nullptr, nullptr, nullptr},
      {{"--version"}, Mode::Version, nullptr, nullptr, nullptr, nullptr, nullptr},
      {{"--verify", "--db", "x"}, Mode::Verify, "x", nullptr, nullptr, nullptr, nullptr},
      {{"--pg", "service=biuro", "--verify"},
       Mode::Verify,
       nullptr,
       nullptr,
       nullptr,
       nullptr,
       nullptr,
       "service=biuro"},
      {{"--pg", "service=biuro"}, Mode::Window, nullptr, nullptr, nullptr, nullptr, nullptr, "service=biuro"},
      {{"--pg=host=serwer dbname=rodo user=jan", "--open", "RZP"},
       Mode::Window,
       nullptr,
       "RZP",
       nullptr,
       nullptr,
       nullptr,
       "host=serwer dbname=rodo user=jan"},
      {{"--print", "RCP", "--pdf", "w.pdf", "--pg", "postgresql://serwer/rodo"},
       Mode::Print,
       nullptr,
       nullptr,
       nullptr,
       "RCP",
       "w.pdf",
       "postgresql://serwer/rodo"},
  };
  // Points into the string held by the result, so it is good only while r lives. An unset option
  // becomes a null pointer, which EXPECT_STREQ tells apart from an empty string.
  auto text = [](const std::optional<std::string>& v) { return v ? v->c_str() : nullptr; };
  // No register gives an empty string, so the comparison below needs no null check of its own.
  auto code = [](const RegisterInfo* r) { return r ? std::string(r->code) : std::string(); };
  for (const Good& c : cases) {
    const ParseResult r = parseCommandLine(c.args);
    // Stops the whole test at the first refused row, as the options of a failed parse would only
    // add misleading failures.
    ASSERT_EQ(r.error, "") << joined(c.args);
    EXPECT_EQ(r.options.mode, c.mode) << joined(c.args);
    EXPECT_STREQ(text(r.options.database), c.database) << joined(c.args);
    // A nullptr in the row is turned into "" to match what code gives for no register; passing it
    // on would build a string from a null pointer.
    EXPECT_EQ(code(r.options.open), c.open ? c.open : "") << joined(c.args);
    EXPECT_STREQ(text(r.options.screenshot), c.screenshot) << joined(c.args);
    EXPECT_EQ(code(r.options.print), c.print ? c.print : "") << joined(c.args);
    EXPECT_STREQ(text(r.options.pdf), c.pdf) << joined(c.args);
    EXPECT_STREQ(text(r.options.postgres), c.postgres) << joined(c.args);
  }
}

TEST(CommandLine, RefusesBadInputWithAPolishMessage) {
  // The message may be only a fragment: the XYZ row spells out the list of registers, while the
  // ABC row stops after the unknown name.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--nieznana"}, "Nieznana opcja „--nieznana”"},
      {{"-x"}, "Nieznana opcja „-x”"},
      {{"plik.sqlite"}, "Nieoczekiwany argument „plik.sqlite”"},
      {{"--db"}, "Opcja --db wymaga wartości"},
      {{"--db="}, "Opcja --db wymaga niepustej wartości"},
      {{"--open", "XYZ"}, "Nieznany rejestr „XYZ”. Dostępne rejestry: RCP, RUP, RNP, RZP."},
      {{"--print", "ABC", "--pdf", "a.pdf"}, "Nieznany rejestr „ABC”"},
      {{"--db", "a", "--db", "b"}, "Opcję --db podano więcej niż raz"},
      {{"--open", "RCP", "--open", "RUP"}, "Opcję --open podano więcej niż raz"},
      {{"--pdf", "a.pdf"}, "Opcja --pdf wymaga opcji --print"},
      {{"--print", "RCP"}, "Opcja --print wymaga opcji --pdf"},
      {{"--print", "RCP", "--pdf", "a.pdf", "--open", "RUP"}, "nie można łączyć"},
      {{"--print", "RCP", "--pdf", "a.pdf", "--screenshot", "a.png"}, "nie można łączyć"},
      {{"--help=tak"}, "nie przyjmuje wartości"},
      {{"--pg"}, "Opcja --pg wymaga wartości"},
      {{"--pg="}, "Opcja --pg wymaga niepustej wartości"},
      {{"--pg", "service=a", "--pg", "service=b"}, "Opcję --pg podano więcej niż raz"},
      {{"--db", "a.sqlite", "--pg", "service=biuro"}, "Opcji --db nie można łączyć z --pg"},
      {{"--print-record", "RNP", "1", "--pdf", "k.pdf", "--sort", "DATA"}, "działają tylko z --open, --print albo"},
      {{"--print-record", "RNP", "1", "--pdf", "k.pdf", "--export", "RNP", "--csv", "k.csv"},
       "Opcji --print-record nie można łączyć z --export ani z --import"},
      {{"--print-record", "RNP", "1", "--pdf", "k.pdf", "--import", "RNP", "k.csv"},
       "Opcji --print-record nie można łączyć z --export ani z --import"},
      {{"--print-record", "RNP", "1", "--pdf", "k.pdf", "--yes"}, "wymagają opcji --import"},
      {{"--verify", "--print", "RCP", "--pdf", "a.pdf"}, "Opcję --verify można łączyć tylko z --db albo z --pg"},
      {{"--verify", "--open", "RCP"}, "Opcję --verify można łączyć tylko z --db albo z --pg"},
      {{"--verify", "--verify"}, "Opcję --verify podano więcej niż raz"},
      {{"--verify=tak"}, "Opcja --verify nie przyjmuje wartości"},
  };
  for (const auto& c : cases) {
    const ParseResult r = parseCommandLine(c.args);
    // An accepted command line fails here too: its error is empty, and no fragment is found in an
    // empty string.
    EXPECT_NE(r.error.find(c.message), std::string::npos) << joined(c.args) << " -> " << r.error;
  }
}

TEST(CommandLine, HelpNamesTheOptionsTheRegistersAndTheDefaultDatabase) {
  // The path is made up and need not exist; it must come back in the text as the default database.
  const std::string help = helpText("/dom/dane/rodo.sqlite");
  for (const char* part : {"--db PLIK", "--pg OPIS", "~/.pgpass", "--open REJESTR", "--screenshot PLIK.png",
                           "--print REJESTR --pdf PLIK.pdf", "--print-record RNP NUMER --pdf PLIK.pdf",
                           "--export REJESTR", "--import REJESTR PLIK", "--sort POLE", "--find TEKST", "--help",
                           "--version", "/dom/dane/rodo.sqlite", "RZP  Rejestr zgód przetwarzania"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace rodo::app
