/*
 * Supplies fixed sample rows and stores them through the fixture as SQL INSERT statements. The row
 * lists are built on first use and then shared by reference, so expected values can be taken from
 * the same data that was inserted. Statements are joined in list order and sent in one call.
 */
#include "activities.h"

namespace rodo::test {

// size() counts UTF-8 bytes, not characters. The piece is 52 bytes but 41 characters, so 212
// copies give 11,024 bytes and 8,692 characters a line.
std::string longDescription() {
  // Three lines of some 9,000 characters: Calc breaks a line of a multi-line
  // cell after about 16,000 characters when it reads it, whatever the file.
  std::string line;
  while (line.size() < 11000) line += "Zażółć gęślą jaźń; \"szyfrowanie\" kopii – ";
  return line + "\n" + line + "\n" + line + "koniec opisu.";
}

const std::vector<Activity>& activities() {
  static const std::vector<Activity> rows = {
      {"Kadry i płace", "Wypłata; \"premia\"\nlinia druga", "2024-01-31", std::nullopt, "=SUM(A1)",
       "  dwie spacje  w środku", "Źródło: \"ŁÓDŹ\"; ąęśćżźńół", longDescription()},
      {"Łęcka – rekrutacja", "cel\n\ntrzy linie", "1999-12-01", "2025-06-30", "+48 123 456", "-5", "'cytat", "krótki",
       "Chmura Żółta Ltd., Kanada"},
      {"Dąbek", "", std::nullopt, std::nullopt, "", "", "", ""},
      {"Zieliński", "Łódź, oddział", "2020-02-29", "2021-01-01", "", "", "", ""},
      {"Dziedzic", "lodz bez znaków", "2022-07-15", std::nullopt, "", "", "", ""},
  };
  return rows;
}

const std::vector<Breach>& breaches() {
  static const std::vector<Breach> rows = {
      {"2023-05-05", "Wyciek", true, false},
      {std::nullopt, "Zgubiony laptop", false, true},
  };
  return rows;
}

namespace {
// NULL has to stay unquoted, while a date that is present goes through sqlText like any other
// text.
std::string dateLiteral(const std::optional<std::string>& iso) { return iso ? sqlText(*iso) : "NULL"; }
}  // namespace

// The values follow the column list by position, so a new column needs its value at the same
// place.
void insertActivities(const ExchangeTest& t, const std::vector<Activity>& rows) {
  std::string sql;
  for (const Activity& a : rows)
    sql += "INSERT INTO RCP (NAZWA, CEL, PRZE_OD, PRZE_DO, KAT_OSOB, KAT_DANYCH, ZRODLO, OPIS_T, PRZEKAZ) VALUES (" +
           sqlText(a.nazwa) + ", " + sqlText(a.cel) + ", " + dateLiteral(a.od) + ", " + dateLiteral(a.do_) + ", " +
           sqlText(a.katOsob) + ", " + sqlText(a.katDanych) + ", " + sqlText(a.zrodlo) + ", " + sqlText(a.opisT) +
           ", " + sqlText(a.przekaz) + ");\n";
  t.execSql(sql);
}

void insertBreaches(const ExchangeTest& t, const std::vector<Breach>& rows) {
  std::string sql;
  for (const Breach& b : rows)
    sql += "INSERT INTO RNP (DATA, RODZAJ, OB_NAD, OB_OS) VALUES (" + dateLiteral(b.data) + ", " + sqlText(b.rodzaj) +
           ", " + (b.obNad ? "TRUE" : "FALSE") + ", " + (b.obOs ? "TRUE" : "FALSE") + ");\n";
  t.execSql(sql);
}

// Cuts at fixed positions and needs the full ten characters: "2024-01-31" gives "31.01.2024". A
// text shorter than eight makes substr throw.
std::string displayed(const std::string& iso) {
  return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4);
}

}  // namespace rodo::test
