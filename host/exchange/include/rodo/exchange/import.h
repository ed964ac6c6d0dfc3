// Importing a register's records from a spreadsheet or CSV file: the file's
// columns matched to the register's, every row held to the rules of the
// register's form, a preview of what would be added and what is refused and
// why, and then, once confirmed, all accepted rows written in one
// transaction (all or nothing).
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "rodo/exchange/sheet.h"
#include "rodo/runtime/value.h"

class QWidget;

namespace rodo::data {
class Database;
}

namespace rodo::exchange {

// A column of the register's browser: the field it shows and its header
// (lines joined by "\r").
struct RegisterColumn {
  std::string field, header;
};

// What a form's save holds a record to (its answer to ZasadyPol).
struct FieldRule {
  std::string field;  // empty: a control that stores nothing
  std::string label;
  bool required = false;
  std::string message;        // when a required field is missing
  bool dateRequired = false;  // a date control that takes no empty entry
};
struct FormRules {
  // The form's class: each record is also held to what it checks and
  // computes (SprawdzRekord), by the form's own code.
  Value formClass;
  std::string table;
  std::string keyCondition;  // "NAZWA = {1}"; empty when none
  bool repeatableKey = false;
  std::vector<FieldRule> controls;  // control n is controls[n - 1]
};
// Asks the form's class (ZasadyPol); an Error when it answers no rules.
FormRules rulesOf(const Value& formClass);

struct RefusedRow {
  long long row;  // as the spreadsheet numbers it
  std::vector<std::string> reasons;
};

// A name a consent gives that no dictionary entry bears.
struct MissingEntry {
  std::string table;  // ZRODLO or ZGODA
  std::string what;   // "Źródło danych"
  std::string name;
  long long rows = 0;  // rows naming it
};

// What would be added, read from the file and checked; nothing is written.
struct ImportPlan {
  std::string table;
  FormRules rules;
  std::filesystem::path file;
  long long rowsRead = 0;  // data rows of the file (the header not counted)
  // The file's columns and the fields they fill ("Nazwa czynności → NAZWA").
  std::vector<std::string> matched;
  // Columns of the file that fill no field, with why.
  std::vector<std::string> ignored;
  // Required columns the file lacks: then nothing can be imported.
  std::vector<std::string> missingColumns;
  std::vector<MissingEntry> missingEntries;

  struct Row {
    long long row;
    std::vector<Value> fields;         // the table's fields in its order
    std::vector<std::string> reasons;  // empty: accepted (but see entries)
    std::vector<std::size_t> entries;  // missingEntries it names
    // Accepted, but equal in every field to a record of the register or to
    // an earlier accepted row of the file: why it is not added unless asked.
    std::string present;
    bool written(bool addMissing, bool addPresent) const {
      return reasons.empty() && (addMissing || entries.empty()) && (addPresent || present.empty());
    }
  };
  std::vector<Row> rows;

  // Rows that would be written: accepted, naming no missing entry unless
  // those are added, and not present already unless those are added too.
  long long toAdd(bool addMissing, bool addPresent = false) const;
  // Rows not written, with every reason: refused, a missing entry unless
  // added, already present unless added.
  std::vector<RefusedRow> refused(bool addMissing, bool addPresent = false) const;
  // Accepted rows that are present already.
  long long present() const;
};

// Reads the file (progress: how far) and checks every row against the
// rules and the database; writes nothing. A file that cannot be read is an
// Error; Cancelled when the progress said stop.
ImportPlan prepareImport(data::Database& db, const FormRules& rules, const std::vector<RegisterColumn>& columns,
                         const std::filesystem::path& file, const Progress& progress = {});

// Writes the plan's rows (and, with addMissing, the missing dictionary
// entries first) in one transaction, checking again inside it that no key
// is taken and every named entry stands: all or nothing. Answers the number
// of records added; an Error (nothing written) when a write fails or
// another user took a key or an entry meanwhile; Cancelled likewise.
// With addPresent, the rows present already are written as well.
long long commitImport(data::Database& db, const ImportPlan& plan, bool addMissing, bool addPresent,
                       const Progress& progress = {});
inline long long commitImport(data::Database& db, const ImportPlan& plan, bool addMissing,
                              const Progress& progress = {}) {
  return commitImport(db, plan, addMissing, false, progress);
}

// The preview as text, for the command line (and the dialog's summary).
std::string previewText(const ImportPlan& plan, bool addMissing, bool addPresent = false);

// How an import from a register's window ended: records added, and what to
// tell the user (empty when the user gave up before anything happened).
struct ImportOutcome {
  long long added = 0;
  std::string message;
};

// The whole import into a register from its window: the file dialog, the
// preview (refused rows, ignored columns, missing dictionary entries with
// the choice to add them), the confirmation, reading and writing under a
// progress dialog that can be cancelled. While a CommandLineImport lives,
// that is done instead, without windows.
ImportOutcome importInto(data::Database& db, const Value& formClass, const std::vector<RegisterColumn>& columns,
                         QWidget* parent);

// While an object of this class lives, importInto() imports the given file
// from the command line: the preview printed to `out`, the records written
// only when confirmed (`yes`, or "t" typed at the question when `ask`
// reads answers from a terminal). One at a time.
class CommandLineImport {
 public:
  struct Options {
    std::filesystem::path file;
    bool yes = false;
    bool addMissing = false;
    // Asks the question and answers the reply; empty: nobody to ask.
    std::function<bool(const std::string& question)> ask;
    // Rows present already in the register (or earlier in the file) added too.
    bool addPresent = false;
  };
  CommandLineImport(Options options, std::ostream& out);
  ~CommandLineImport();
  CommandLineImport(const CommandLineImport&) = delete;
  CommandLineImport& operator=(const CommandLineImport&) = delete;

  bool ran() const { return ran_; }
  // Records written; errors: nothing written because of them (the file,
  // refused rows with nothing left, a failed write).
  long long added() const { return added_; }
  // Rows not written because they were refused (present ones not counted).
  long long refused() const { return refused_; }
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }

 private:
  friend ImportOutcome importInto(data::Database&, const Value&, const std::vector<RegisterColumn>&, QWidget*);
  void run(data::Database& db, const FormRules& rules, const std::vector<RegisterColumn>& columns);
  Options options_;
  std::ostream& out_;
  bool ran_ = false, failed_ = false;
  long long added_ = 0, refused_ = 0;
  std::string error_;
};

}  // namespace rodo::exchange
