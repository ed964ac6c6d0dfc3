// The import in the real host on the real plugin, on SQLite and PostgreSQL:
// the preview from a register's window, the rules of the forms, hostile
// text, all or nothing, a second workstation between preview and confirm,
// consents naming dictionary entries, and the command line.
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <functional>

#include <sys/stat.h>

#include "module_fixture.h"
#include "rodo/data/database.h"
#include "rodo/exchange/import.h"
#include "rodo/ui/ui.h"
#include "sheet_files.h"

namespace rodo::test {
namespace {

using exchange::ImportPlan;

// The header of an activities sheet: register headers, field names and a
// form label mixed, in any case and spacing, and one column of nothing.
const SheetRows::value_type kActivityHeader = {std::string("Nazwa czynności przetwarzania"),
                                               std::string("CEL"),
                                               std::string("data rozpoczecia  przetwarzania danych"),
                                               std::string("Kategorie osób, których dane są przetwarzane"),
                                               std::string("Kategorie danych"),
                                               std::string("ŹRÓDŁO DANYCH"),
                                               std::string("P_USUN"),
                                               std::string("KAT_ODB"),
                                               std::string("OPIS_T"),
                                               std::string("Ocena skutków dla ochrony danych"),
                                               std::string("Uwagi własne")};

// The same as the form names it and by field names: what a sheet matches
// without the register's headers (the import called without its window).
const SheetRows::value_type kFieldHeader = {
    std::string("nazwa CZYNNOSCI"), std::string("CEL"),    std::string("PRZE_OD"),     std::string("KAT_OSOB"),
    std::string("KAT_DANYCH"),      std::string("ZRODLO"), std::string("P_USUN"),      std::string("KAT_ODB"),
    std::string("OPIS_T"),          std::string("DPIA"),   std::string("Uwagi własne")};

SheetRows::value_type activity(const std::string& name, SheetValue start = Date::fromYmd(2024, 1, 15)) {
  return {name,
          std::string("Cel ") + name,
          start,
          std::string("Pracownicy"),
          std::string("Dane kontaktowe"),
          std::string("Od osoby"),
          std::string("5 lat"),
          std::string("ZUS"),
          std::string("Szafa zamykana"),
          std::string("Nie wymaga"),
          std::string("cokolwiek")};
}

std::string nameOf(int i) { return "Czynność " + std::to_string(i); }

// Fifty activities, three of them to be refused: row 11 without its purpose,
// row 21 with a day that does not exist, row 31 repeating row 6's name.
SheetRows fiftyActivities() {
  SheetRows rows = {kActivityHeader};
  for (int i = 1; i <= 50; ++i) {
    auto row = activity(nameOf(i));
    if (i == 10) row[1] = std::string("   ");
    if (i == 20) row[2] = std::string("31.02.2024");
    if (i == 30) row[0] = nameOf(5);
    rows.push_back(row);
  }
  return rows;
}

class Import : public ModuleTest {
 protected:
  std::filesystem::path file(const char* name) const { return folder() / name; }
  long long count(const char* table) const { return std::stoll(query(std::string("SELECT count(*) FROM ") + table)); }
  exchange::FormRules rules(const char* formClassFunction) const {
    return exchange::rulesOf(classOf(formClassFunction));
  }
  static constexpr const char* kActivityForm = "EDYCJACZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH";
  static constexpr const char* kConsentForm = "EDYCJAZGODYPRZETWARZANIADANYCHOSOBOWYCH";
  ImportPlan prepare(const char* form, const std::filesystem::path& path) {
    return exchange::prepareImport(db(), rules(form), {}, path);
  }
  // Every stored value of a field, read through a session of its own.
  std::vector<std::string> storedTexts(const char* table, const char* field) const {
    auto other = otherUser();
    data::WorkArea& area = other->open(table);
    std::vector<std::string> out;
    for (area.goTop(); !area.atEnd(); area.skip(1)) out.push_back(area.field(field).toText());
    std::sort(out.begin(), out.end());
    return out;
  }
  // SQL run by another program on the database: the sqlite3 shell on the
  // file, a session of its own on the server.
  void otherProgram(const std::string& sql) {
    if (pg()) {
      RawPg(databaseArguments()[1].toStdString()).exec(sql);
      return;
    }
    QProcess shell;
    shell.start("sqlite3", {QString::fromStdString(databaseFile().string()), QString::fromStdString(sql)});
    ASSERT_TRUE(shell.waitForFinished(10000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
  }
};

// The register window's "Import" clicked, the file's name typed into the
// file dialog and Enter, and `inPreview` run on the preview that opens.
void importFromWindow(ModalDriver& modal, QWidget* window, const std::filesystem::path& path,
                      const std::function<void(QWidget*)>& inPreview) {
  QPushButton* button = nullptr;
  for (QPushButton* b : window->findChildren<QPushButton*>())
    if (b->text() == "Import") button = b;
  ASSERT_NE(button, nullptr);
  modal.next([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    modal.next(inPreview);  // the dialog that opens once the file is read
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setFocus();
    ModalDriver::type(name, QString::fromStdString(path.string()));
    ModalDriver::key(name, Qt::Key_Return);
  });
  QTest::mouseClick(button, Qt::LeftButton);
  modal.finish();
}

std::vector<std::string> refusedRowsOf(QTableWidget* table) {
  std::vector<std::string> rows;
  for (int r = 0; r < table->rowCount(); ++r)
    rows.push_back(table->item(r, 0)->text().toStdString() + ": " + table->item(r, 1)->text().toStdString());
  return rows;
}

// From the register window: the file chosen, the preview lists exactly the
// three refused rows with their reasons and writes nothing, "Anuluj" keeps
// it so, "Importuj" writes the other 47 and the browser shows them.
TEST_F(Import, FromTheWindowThePreviewListsTheRefusedRowsAndNothingIsWrittenUntilConfirmed) {
  writeXlsx(file("czynnosci.xlsx"), fiftyActivities());
  const Value reg = classOf("REJESTRCZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH").send("new", ui::wrapArea(&mainWindow()));
  QWidget* window = ui::windowOf(reg);
  ASSERT_NE(window, nullptr);
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "Importuj" : "Anuluj");
    const auto inPreview = [&, confirm](QWidget* w) {
      ASSERT_EQ(w->objectName(), "importPreview");
      EXPECT_EQ(child<QLabel>(w, "importCount")->text(), "Rekordów do dodania: 47");
      EXPECT_EQ(refusedRowsOf(child<QTableWidget>(w, "importRefused")),
                (std::vector<std::string>{
                    "11: Pole celu przetwarzania nie zostało wypełnione.",
                    "21: Nieprawidłowa data „31.02.2024” w kolumnie „data rozpoczecia  przetwarzania danych” "
                    "(oczekiwano DD.MM.RRRR albo RRRR-MM-DD).",
                    "31: Klucz „Czynność 5” powtarza się: ma go już wiersz 6 pliku.",
                }));
      EXPECT_NE(child<QLabel>(w, "importIgnored")->text().indexOf("„Uwagi własne”"), -1);
      EXPECT_EQ(count("RCP"), 0);  // nothing written while the preview is open
      ModalDriver::click(w, confirm ? "Importuj" : "Anuluj");
    };
    importFromWindow(modal, window, file("czynnosci.xlsx"), inPreview);
    EXPECT_EQ(count("RCP"), confirm ? 47 : 0);
  }
  EXPECT_EQ(messages, std::vector<std::string>{"Zaimportowano rekordów: 47."});
  auto* view = window->findChild<QAbstractItemView*>();
  ASSERT_NE(view, nullptr);
  EXPECT_GT(view->model()->rowCount(), 0);  // refreshed: the records show
  const auto names = storedTexts("RCP", "NAZWA");
  EXPECT_EQ(std::count(names.begin(), names.end(), nameOf(5)), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), nameOf(10)), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), nameOf(20)), 0);
  // Imported again: every key is taken now, nothing is added.
  SheetRows sameAgain = fiftyActivities();
  sameAgain.front() = kFieldHeader;
  writeCsv(file("again.csv"), sameAgain);
  const ImportPlan again = prepare(kActivityForm, file("again.csv"));
  EXPECT_EQ(again.toAdd(false), 0);
  EXPECT_NE(again.refused(false).front().reasons.back().find("już jest w rejestrze"), std::string::npos);
}

// Quotes, %, _, backslash, long words and line breaks are stored exactly;
// a name over its input limit and a text holding NUL are refused, saying why.
TEST_F(Import, HostileTextIsStoredExactlyOrRefusedWithItsReason) {
  const std::string longWord(600, 'w');
  const std::vector<std::string> names = {
      "O'Brien \"cytat\"", "100% a_b", "c:\\dane\\\\x", "' OR 1=1 --", "Łódź; żółć, \"tab\tu\"", std::string(100, 'N')};
  SheetRows rows = {kFieldHeader};
  for (const std::string& n : names) {
    auto row = activity(n);
    row[1] = longWord + "\n" + n;  // the purpose: no input limit
    rows.push_back(row);
  }
  rows.push_back(activity(std::string(101, 'N')));
  rows.push_back(activity(std::string("z\0NUL", 5)));
  for (const char* name : {"hostile.csv", "hostile.xlsx"}) {
    SCOPED_TRACE(name);
    if (std::string(name).ends_with(".csv"))
      writeCsv(file(name), rows);
    else {
      rows.pop_back();  // XML cannot hold NUL
      writeXlsx(file(name), rows);
    }
    const ImportPlan plan = prepare(kActivityForm, file(name));
    const auto refused = plan.refused(false);
    ASSERT_GE(refused.size(), 1u);
    EXPECT_EQ(refused[0].row, 8);
    EXPECT_EQ(refused[0].reasons, std::vector<std::string>{
                                      "Tekst w kolumnie „nazwa CZYNNOSCI” ma 101 znaków, a pole mieści najwyżej 100."});
    if (refused.size() > 1) {
      EXPECT_EQ(refused[1].row, 9);
      EXPECT_EQ(refused[1].reasons, (std::vector<std::string>{"Tekst w kolumnie „nazwa CZYNNOSCI” zawiera znak NUL.",
                                                              "Tekst w kolumnie „CEL” zawiera znak NUL."}));
    }
    EXPECT_EQ(exchange::commitImport(db(), plan, false), static_cast<long long>(names.size()));
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(storedTexts("RCP", "NAZWA"), expected);
    std::vector<std::string> purposes;
    for (const std::string& n : expected) purposes.push_back(longWord + "\n" + n);
    std::sort(purposes.begin(), purposes.end());
    EXPECT_EQ(storedTexts("RCP", "CEL"), purposes);
    query("DELETE FROM RCP");
  }
}

// A write that fails at row 30 (a trigger of another program refuses it)
// leaves the table as it was, and the user is told; without it all go in.
TEST_F(Import, AFailureMidwayWritesNothing) {
  SheetRows rows = {kFieldHeader};
  for (int i = 1; i <= 50; ++i) rows.push_back(activity(nameOf(i)));
  writeOdsContent(file("a.ods"), odsContent(rows));
  const ImportPlan plan = prepare(kActivityForm, file("a.ods"));
  ASSERT_EQ(plan.toAdd(false), 50);
  if (pg()) {
    otherProgram(
        "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW.NAZWA = 'Czynność 30' THEN "
        "RAISE EXCEPTION 'odmowa'; END IF; RETURN NEW; END $$");
    otherProgram("CREATE TRIGGER refuse BEFORE INSERT ON RCP FOR EACH ROW EXECUTE FUNCTION refuse()");
  } else {
    otherProgram(
        "CREATE TRIGGER refuse BEFORE INSERT ON RCP WHEN NEW.NAZWA = 'Czynność 30' BEGIN SELECT RAISE(ABORT, "
        "'odmowa'); END;");
  }
  std::string error;
  try {
    exchange::commitImport(db(), plan, false);
  } catch (const Error& e) {
    error = e.what();
  }
  EXPECT_NE(error.find("odmowa"), std::string::npos) << error;
  EXPECT_EQ(count("RCP"), 0);
  otherProgram("DROP TRIGGER refuse" + std::string(pg() ? " ON RCP" : ""));
  EXPECT_EQ(exchange::commitImport(db(), plan, false), 50);
  EXPECT_EQ(count("RCP"), 50);
}

// Another workstation adds one of the file's names between the preview and
// the confirmation: the import refuses, naming the row, and writes nothing.
TEST_F(Import, AKeyTakenByAnotherProgramAfterThePreviewIsCaught) {
  SheetRows rows = {kFieldHeader};
  for (int i = 1; i <= 20; ++i) rows.push_back(activity(nameOf(i)));
  writeCsv(file("a.csv"), rows);
  const ImportPlan plan = prepare(kActivityForm, file("a.csv"));
  ASSERT_EQ(plan.toAdd(false), 20);
  otherProgram("INSERT INTO RCP (NAZWA) VALUES ('Czynność 7  ')");  // trailing blanks do not make it another
  std::string error;
  try {
    exchange::commitImport(db(), plan, false);
  } catch (const Error& e) {
    error = e.what();
  }
  EXPECT_NE(error.find("co wiersze 8 pliku"), std::string::npos) << error;
  EXPECT_EQ(count("RCP"), 1);
}

// Consents name their source and kind: a name no entry bears is listed and
// added only when agreed; otherwise its rows are refused, saying why.
// Blanks around a dictionary name in the file are no part of it: " Formularz "
// is the stored entry, " Targi" and "Targi" one missing entry.
TEST_F(Import, ConsentsAddMissingDictionaryEntriesOnlyWhenAgreed) {
  db().appendRecords("ZRODLO", {{Value("Formularz")}});
  db().appendRecords("ZGODA", {{Value("Marketing"), Value("Treść")}});
  const SheetRows rows = {
      {std::string("Data wyrażenia"), std::string("Nazwisko"), std::string("Imię"), std::string("Źródło pozyskania"),
       std::string("zgoda")},
      {Date::fromYmd(2024, 3, 1), std::string("Kowalska"), std::string("Anna"), std::string(" Formularz "),
       std::string("Marketing")},
      {Date::fromYmd(2024, 3, 2), std::string("Nowak"), std::string("Jan"), std::string("Targi"),
       std::string("Marketing")},
      {Date::fromYmd(2024, 3, 3), std::string("Wiśniewski"), std::string("Piotr"), std::string(" Targi"),
       std::string("Newsletter")},
      {SheetValue{}, std::string("Bez daty"), std::string("Ewa"), std::string("Formularz"), std::string("Marketing")},
  };
  writeXlsx(file("zgody.xlsx"), rows);
  const std::vector<exchange::RegisterColumn> columns = {{"DATA", "Data\rwyrażenia"}};
  for (const bool agree : {false, true}) {
    SCOPED_TRACE(agree ? "agreed" : "not agreed");
    const ImportPlan plan = exchange::prepareImport(db(), rules(kConsentForm), columns, file("zgody.xlsx"));
    ASSERT_EQ(plan.missingEntries.size(), agree ? 2u : 2u);
    EXPECT_EQ(plan.missingEntries[0].name, "Targi");
    EXPECT_EQ(plan.missingEntries[0].rows, 2);
    EXPECT_EQ(plan.missingEntries[1].name, "Newsletter");
    const auto refused = plan.refused(agree);
    ASSERT_EQ(refused.size(), agree ? 1u : 3u);
    EXPECT_EQ(refused.back().row, 5);
    EXPECT_EQ(refused.back().reasons, std::vector<std::string>{"Brak daty w kolumnie „Data wyrażenia”."});
    if (!agree) {
      EXPECT_EQ(refused[0].reasons, std::vector<std::string>{"Brak pozycji „Targi” w słowniku „Źródło danych”."});
      EXPECT_EQ(refused[1].reasons, (std::vector<std::string>{"Brak pozycji „Targi” w słowniku „Źródło danych”.",
                                                              "Brak pozycji „Newsletter” w słowniku „Rodzaj zgody”."}));
    }
    EXPECT_EQ(exchange::commitImport(db(), plan, agree), agree ? 3 : 1);
    EXPECT_EQ(count("ZRODLO"), agree ? 2 : 1);
    EXPECT_EQ(count("ZGODA"), agree ? 2 : 1);
    if (agree) {
      EXPECT_EQ(storedTexts("RZP", "ZRODLO"), (std::vector<std::string>{"Formularz", "Targi", "Targi"}));
    }
    query("DELETE FROM RZP");
  }
  EXPECT_EQ(storedTexts("ZRODLO", "ZRODLO"), (std::vector<std::string>{"Formularz", "Targi"}));
}

// A withdrawn consent (a withdrawal date) needs its withdrawal source, as
// the consent form asks; one that is not withdrawn needs none.
TEST_F(Import, AWithdrawnConsentNeedsItsWithdrawalSourceAsInTheForm) {
  db().appendRecords("ZRODLO", {{Value("Formularz")}});
  db().appendRecords("ZGODA", {{Value("Marketing"), Value("Treść")}});
  const SheetRows rows = {
      {std::string("Data wyrażenia"), std::string("Nazwisko"), std::string("Imię"), std::string("Źródło pozyskania"),
       std::string("Zgoda"), std::string("Data wycofania"), std::string("Źródło wycofania")},
      {Date::fromYmd(2024, 3, 1), std::string("Kowalska"), std::string("Anna"), std::string("Formularz"),
       std::string("Marketing"), SheetValue{}, SheetValue{}},
      {Date::fromYmd(2024, 3, 2), std::string("Nowak"), std::string("Jan"), std::string("Formularz"),
       std::string("Marketing"), Date::fromYmd(2024, 5, 2), SheetValue{}},
      {Date::fromYmd(2024, 3, 3), std::string("Wiśniewski"), std::string("Piotr"), std::string("Formularz"),
       std::string("Marketing"), Date::fromYmd(2024, 5, 3), std::string("Formularz")},
  };
  writeXlsx(file("wycofane.xlsx"), rows);
  const ImportPlan plan =
      exchange::prepareImport(db(), rules(kConsentForm), {{"DATA", "Data\rwyrażenia"}}, file("wycofane.xlsx"));
  const auto refused = plan.refused(false);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].row, 3);
  EXPECT_EQ(refused[0].reasons, std::vector<std::string>{"Pole źródła wycofania nie zostało wypełnione."});
  EXPECT_EQ(exchange::commitImport(db(), plan, false), 2);
}

// A request needs a kind, and an extension its reason, as in the form; the
// kinds come in as the one list the form's boxes store, and a legal basis
// of an activity too.
TEST_F(Import, ARequestNeedsItsKindAndAnExtensionItsReasonAsInTheForm) {
  const SheetRows rows = {
      {std::string("Data otrzymania żądania"), std::string("Osoba, której dane dotyczą"), std::string("Rodzaj żądania"),
       std::string("Termin odpowiedzi"), std::string("Termin przedłużony do"), std::string("Powód przedłużenia")},
      {Date::fromYmd(2024, 1, 31), std::string("Anna Łęcka"), std::string("dostęp, usunięcie"),
       Date::fromYmd(2024, 2, 29), SheetValue{}, SheetValue{}},
      {Date::fromYmd(2024, 2, 1), std::string("Jan Nowak"), SheetValue{}, Date::fromYmd(2024, 3, 1), SheetValue{},
       SheetValue{}},
      {Date::fromYmd(2024, 2, 2), std::string("Ola Dąbek"), std::string("sprzeciw"), Date::fromYmd(2024, 4, 2),
       Date::fromYmd(2024, 4, 2), SheetValue{}},
      {Date::fromYmd(2024, 2, 3), std::string("Piotr Dziedzic"), std::string("przenoszenie"), Date::fromYmd(2024, 4, 3),
       Date::fromYmd(2024, 4, 3), std::string("Trzy systemy")},
  };
  writeXlsx(file("zadania.xlsx"), rows);
  const ImportPlan plan = prepare("EDYCJAZADANIAOSOBYKTOREJDANEDOTYCZA", file("zadania.xlsx"));
  const auto refused = plan.refused(false);
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[0].row, 3);
  EXPECT_EQ(refused[0].reasons, std::vector<std::string>{"Nie wybrano rodzaju żądania."});
  EXPECT_EQ(refused[1].row, 4);
  EXPECT_EQ(refused[1].reasons, std::vector<std::string>{"Pole powodu przedłużenia terminu nie zostało wypełnione."});
  EXPECT_EQ(exchange::commitImport(db(), plan, false), 2);
  EXPECT_EQ(storedTexts("RZO", "RODZAJ"), (std::vector<std::string>{"dostęp, usunięcie", "przenoszenie"}));

  // The activities' sheet with a column of the legal basis after the rest.
  SheetRows sheet = {kFieldHeader, activity("Kadry")};
  const std::string basisHeader = "PODSTAWA", bases = "art. 6 ust. 1 lit. c, art. 9 ust. 2 lit. b";
  sheet[0].emplace_back(std::in_place_type<std::string>, basisHeader);
  sheet[1].emplace_back(std::in_place_type<std::string>, bases);
  writeXlsx(file("czynnosci.xlsx"), sheet);
  const ImportPlan basis = prepare(kActivityForm, file("czynnosci.xlsx"));
  EXPECT_TRUE(basis.refused(false).empty());
  EXPECT_EQ(exchange::commitImport(db(), basis, false), 1);
  EXPECT_EQ(storedTexts("RCP", "PODSTAWA"), std::vector<std::string>{bases});
}

// What each form's "Zapisz" runs, row by row: a row the form refuses is
// refused with the form's own reason, and a field the form computes is
// computed (a request's due date: a month after it came, or its extension).
TEST_F(Import, EveryRowPassesWhatItsFormsSaveRuns) {
  db().appendRecords("ZRODLO", {{Value("Formularz")}});
  db().appendRecords("ZGODA", {{Value("Marketing"), Value("Treść")}});
  const SheetRows::value_type requestHeader = {std::string("DATA"),     std::string("OSOBA"),    std::string("RODZAJ"),
                                               std::string("PRZEDL"),   std::string("POWOD_PRZ"), std::string("DATA_ODP"),
                                               std::string("TERMIN")};
  const auto request = [](Date received, SheetValue extended, SheetValue reason, SheetValue answered,
                          SheetValue due = {}) -> SheetRows::value_type {
    return {received, std::string("Anna Łęcka"), std::string("dostęp"), extended, reason, answered, due};
  };
  const Date feb1 = Date::fromYmd(2024, 2, 1);
  struct Case {
    const char* form;
    SheetRows rows;  // the header and one row
    std::string refused;  // the reason, or empty: stored
    const char* table = "";
    const char* field = "";
    std::string stored = {};  // the field's stored value (dates DD.MM.YYYY)
  };
  const Case cases[] = {
      // A request without a due date gets it, whatever the file says.
      {"EDYCJAZADANIAOSOBYKTOREJDANEDOTYCZA", {requestHeader, request(feb1, {}, {}, {})}, "", "RZO", "TERMIN",
       "01.03.2024"},
      {"EDYCJAZADANIAOSOBYKTOREJDANEDOTYCZA",
       {requestHeader, request(Date::fromYmd(2024, 1, 31), {}, {}, {}, Date::fromYmd(2030, 1, 1))}, "", "RZO",
       "TERMIN", "29.02.2024"},
      {"EDYCJAZADANIAOSOBYKTOREJDANEDOTYCZA",
       {requestHeader, request(feb1, Date::fromYmd(2024, 4, 1), std::string("Trzy systemy"), {})}, "", "RZO",
       "TERMIN", "01.04.2024"},
      {"EDYCJAZADANIAOSOBYKTOREJDANEDOTYCZA",
       {requestHeader, request(feb1, Date::fromYmd(2025, 6, 30), std::string("Trzy systemy"), {})},
       "Termin można przedłużyć najwyżej o dwa kolejne miesiące, do 01.05.2024."},
      {"EDYCJAZADANIAOSOBYKTOREJDANEDOTYCZA",
       {requestHeader, request(feb1, Date::fromYmd(2024, 2, 20), std::string("Trzy systemy"), {})},
       "Przedłużony termin musi być późniejszy niż termin miesięczny (01.03.2024)."},
      {"EDYCJAZADANIAOSOBYKTOREJDANEDOTYCZA", {requestHeader, request(feb1, {}, {}, Date::fromYmd(2024, 1, 20))},
       "Data odpowiedzi nie może być wcześniejsza niż data otrzymania żądania."},
      {"EDYCJAZADANIAOSOBYKTOREJDANEDOTYCZA", {requestHeader, request(feb1, Date::fromYmd(2024, 4, 1), {}, {})},
       "Pole powodu przedłużenia terminu nie zostało wypełnione."},
      // A consent withdrawn without its source; one withdrawn with it.
      {kConsentForm,
       {{std::string("DATA"), std::string("NAZWISKO"), std::string("IMIE"), std::string("ZRODLO"),
         std::string("ZGODA"), std::string("DATA_W"), std::string("ZRODLO_W")},
        {feb1, std::string("Nowak"), std::string("Jan"), std::string("Formularz"), std::string("Marketing"),
         Date::fromYmd(2024, 5, 2), SheetValue{}}},
       "Pole źródła wycofania nie zostało wypełnione."},
      {kConsentForm,
       {{std::string("DATA"), std::string("NAZWISKO"), std::string("IMIE"), std::string("ZRODLO"),
         std::string("ZGODA"), std::string("DATA_W"), std::string("ZRODLO_W")},
        {feb1, std::string("Nowak"), std::string("Jan"), std::string("Formularz"), std::string("Marketing"),
         Date::fromYmd(2024, 5, 2), std::string("Formularz")}},
       "", "RZP", "DATA_W", "02.05.2024"},
      // The required fields of the other registers.
      {"EDYCJAUPOWAZNIENIAPRZETWARZANIADANYCHOSOBOWYCH",
       {{std::string("NAZWISKO"), std::string("IMIE"), std::string("DATA"), std::string("UP_OD")},
        {std::string("Kowalska"), std::string(" "), feb1, feb1}},
       "Pole imienia nie zostało wypełnione."},
      {"EDYCJANARUSZENIAPRZETWARZANIADANYCHOSOBOWYCH",
       {{std::string("DATA"), std::string("RODZAJ"), std::string("OPIS"), std::string("ZAKRES"),
         std::string("SKUTKI"), std::string("AKCJA")},
        {feb1, std::string("Zgubiony laptop"), std::string("W pociągu"), std::string("Kadry"), SheetValue{},
         std::string("Zdalne wymazanie")}},
       "Pole skutków naruszenia nie zostało wypełnione."},
      {"EDYCJAKATEGORIICZYNNOSCIPRZETWARZANIA",
       {{std::string("ADMIN"), std::string("UM_OD"), std::string("KATEGORIE"), std::string("OPIS_T")},
        {std::string(""), feb1, std::string("Płace"), std::string("Szyfrowanie")}},
       "Pole administratora nie zostało wypełnione."},
      {kActivityForm, {kFieldHeader, activity("Kadry")}, "", "RCP", "NAZWA", "Kadry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form) + ": " + (c.refused.empty() ? c.stored : c.refused));
    writeCsv(file("wiersz.csv"), c.rows);
    const ImportPlan plan = prepare(c.form, file("wiersz.csv"));
    const auto refused = plan.refused(false);
    if (!c.refused.empty()) {
      ASSERT_EQ(refused.size(), 1u);
      EXPECT_EQ(refused[0].reasons, std::vector<std::string>{c.refused});
      EXPECT_EQ(plan.toAdd(false), 0);
      continue;
    }
    EXPECT_TRUE(refused.empty()) << refused[0].reasons[0];
    ASSERT_EQ(exchange::commitImport(db(), plan, false), 1);
    EXPECT_EQ(storedTexts(c.table, c.field), std::vector<std::string>{c.stored});
    query(std::string("DELETE FROM ") + c.table);
  }
}

// Consents have no key: a row equal in every field to a stored consent, or
// to an earlier row of the file, is shown as present and not added, unless
// asked for; a row that differs in one field is new.
TEST_F(Import, ARowEqualToAStoredRecordOrAnEarlierRowIsNotAddedUnlessAsked) {
  db().appendRecords("ZRODLO", {{Value("Formularz")}});
  db().appendRecords("ZGODA", {{Value("Marketing"), Value("Treść")}});
  const auto consent = [](const char* surname, int day) -> SheetRows::value_type {
    return {Date::fromYmd(2024, 3, day), std::string(surname), std::string("Anna"), std::string("Formularz"),
            std::string("Marketing")};
  };
  const SheetRows rows = {{std::string("DATA"), std::string("NAZWISKO"), std::string("IMIE"), std::string("ZRODLO"),
                           std::string("ZGODA")},
                          consent("Kowalska", 1), consent("Nowak", 2), consent("Kowalska", 1)};
  writeCsv(file("zgody.csv"), rows);
  const ImportPlan first = prepare(kConsentForm, file("zgody.csv"));
  const auto within = first.refused(false);
  ASSERT_EQ(within.size(), 1u);
  EXPECT_EQ(within[0].row, 4);
  EXPECT_EQ(within[0].reasons, std::vector<std::string>{"Taki sam rekord jak wiersz 2 pliku."});
  EXPECT_EQ(first.present(), 1);
  EXPECT_EQ(exchange::commitImport(db(), first, false), 2);

  // The same file again, a name with a trailing blank (the same, as the
  // database compares) and one on another day (a new consent).
  SheetRows again = rows;
  again.push_back(consent("Nowak ", 2));
  again.push_back(consent("Nowak", 3));
  writeCsv(file("znowu.csv"), again);
  for (const bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "asked" : "not asked");
    const ImportPlan plan = prepare(kConsentForm, file("znowu.csv"));
    EXPECT_EQ(plan.present(), 4);
    EXPECT_EQ(plan.toAdd(false, asked), asked ? 5 : 1);
    const auto shown = plan.refused(false, asked);
    if (!asked) {
      ASSERT_EQ(shown.size(), 4u);
      for (const auto& r : shown)
        EXPECT_EQ(r.reasons, std::vector<std::string>{"Taki sam rekord już jest w rejestrze."}) << r.row;
    } else {
      EXPECT_TRUE(shown.empty());
    }
  }
  EXPECT_EQ(exchange::commitImport(db(), prepare(kConsentForm, file("znowu.csv")), false), 1);
  EXPECT_EQ(count("RZP"), 3);

  // In the window: the present rows told, added once the box is ticked.
  const Value reg = classOf("REJESTRZGODPRZETWARZANIADANYCHOSOBOWYCH").send("new", ui::wrapArea(&mainWindow()));
  QWidget* window = ui::windowOf(reg);
  ASSERT_NE(window, nullptr);
  importFromWindow(modal, window, file("znowu.csv"), [](QWidget* w) {
    ASSERT_EQ(w->objectName(), "importPreview");
    EXPECT_EQ(child<QLabel>(w, "importCount")->text(), "Rekordów do dodania: 0");
    EXPECT_NE(child<QLabel>(w, "importPresent")->text().indexOf(": 5"), -1);
    EXPECT_EQ(refusedRowsOf(child<QTableWidget>(w, "importRefused")).size(), 5u);
    child<QCheckBox>(w, "importAddPresent")->setChecked(true);
    EXPECT_EQ(child<QLabel>(w, "importCount")->text(), "Rekordów do dodania: 5");
    EXPECT_TRUE(refusedRowsOf(child<QTableWidget>(w, "importRefused")).empty());
    ModalDriver::click(w, "Importuj");
  });
  EXPECT_EQ(count("RZP"), 8);
  EXPECT_EQ(messages, std::vector<std::string>{"Zaimportowano rekordów: 5."});

  // A register of many days, a file of few: only those days are looked at.
  SheetRows many = {rows.front()};
  for (int day = 1; day <= 28; ++day) many.push_back(consent("Wiśniewska", day));
  writeCsv(file("wiele.csv"), many);
  EXPECT_EQ(exchange::commitImport(db(), prepare(kConsentForm, file("wiele.csv")), false), 28);
  writeCsv(file("dwie.csv"), {rows.front(), consent("Wiśniewska", 9), consent("Wiśniewska ", 20),
                              consent("Wiśniewska", 30), consent("Kowalska", 9)});
  const ImportPlan few = prepare(kConsentForm, file("dwie.csv"));
  EXPECT_EQ(few.present(), 2);
  EXPECT_EQ(few.toAdd(false), 2);
}

// rodo --import: the preview on stdout; nothing written without --yes (no
// terminal to ask), all accepted rows with it, and an exit code of its own
// when some rows were refused; a file lacking a required column, or one
// that is no regular file (a pipe), writes nothing and exits with an error;
// consents already present are added again only with --add-duplicates.
TEST_F(Import, FromTheCommandLine) {
  writeXlsx(file("czynnosci.xlsx"), fiftyActivities());
  SheetRows lacking = fiftyActivities();
  for (auto& row : lacking) row.erase(row.begin() + 1);  // no purpose column
  writeCsv(file("bez_celu.csv"), lacking);
  ASSERT_EQ(::mkfifo(file("potok.csv").c_str(), 0600), 0);
  db().appendRecords("ZRODLO", {{Value("Formularz")}});
  db().appendRecords("ZGODA", {{Value("Marketing"), Value("Treść")}});
  writeCsv(file("zgody.csv"), {{std::string("DATA"), std::string("NAZWISKO"), std::string("IMIE"),
                                std::string("ZRODLO"), std::string("ZGODA")},
                               {Date::fromYmd(2024, 3, 1), std::string("Kowalska"), std::string("Anna"),
                                std::string("Formularz"), std::string("Marketing")},
                               {Date::fromYmd(2024, 3, 2), std::string("Nowak"), std::string("Jan"),
                                std::string("Formularz"), std::string("Marketing")}});
  struct Case {
    QStringList args;
    int exitCode;
    const char* table;
    long long stored;
    const char* says;
  };
  const Case cases[] = {
      {{"RCP", "czynnosci.xlsx"}, 0, "RCP", 0, "Nic nie zapisano (import potwierdza opcja --yes)."},
      {{"RCP", "bez_celu.csv", "--yes"}, 1, "RCP", 0, "Brak wymaganych kolumn:\n  „Cel przetwarzania” (CEL)"},
      {{"RCP", "potok.csv", "--yes"}, 1, "RCP", 0, "nie jest zwykłym plikiem"},
      {{"RCP", "czynnosci.xlsx", "--yes"}, 3, "RCP", 47, "Zaimportowano rekordów: 47; odrzucono wierszy: 3."},
      {{"RZP", "zgody.csv", "--yes"}, 0, "RZP", 2, "Zaimportowano rekordów: 2.\n"},
      {{"RZP", "zgody.csv", "--yes"}, 0, "RZP", 2, "Nic nie dodano: każdy wiersz pliku już jest w rejestrze"},
      {{"RZP", "zgody.csv", "--yes", "--add-duplicates"}, 0, "RZP", 4, "Zaimportowano rekordów: 2.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    QProcess rodo;
    rodo.setWorkingDirectory(QString::fromStdString(folder().string()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", QString::fromStdString(folder().string()));
    rodo.setProcessEnvironment(env);
    rodo.start(RODO_BINARY, QStringList{"--import"} + c.args + databaseArguments());
    rodo.closeWriteChannel();
    ASSERT_TRUE(rodo.waitForFinished(60000));
    const std::string out = rodo.readAllStandardOutput().toStdString();
    const std::string err = rodo.readAllStandardError().toStdString();
    EXPECT_EQ(rodo.exitCode(), c.exitCode) << out << err;
    EXPECT_NE((out + err).find(c.says), std::string::npos) << out << err;
    // What stopped the import is told once.
    if (const auto at = err.find("Nic nie zapisano"); at != std::string::npos) {
      EXPECT_EQ(err.find("Nic nie zapisano", at + 1), std::string::npos) << err;
    }
    if (c.exitCode == 3) {
      EXPECT_NE(out.find("wiersz 31: Klucz „Czynność 5” powtarza się"), std::string::npos) << out;
    }
    EXPECT_EQ(count(c.table), c.stored);
  }
}

}  // namespace
}  // namespace rodo::test
